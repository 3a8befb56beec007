#pragma once

#include "abi/TranslationMark.h"
#include "core/TData.h"
#include "link/TextBuffer.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

using TReplyBuffer = std::array<std::int32_t, KV_REPLY_BUFFER_ENTRIES>;

// Result codes of the binding itself; the driver's own codes 0..99 pass through.
inline constexpr std::int32_t LinkNotBound = 10;
inline constexpr std::int32_t LinkLibraryNotLoadable = 100; // + kind
inline constexpr std::int32_t LinkLibraryIncomplete = 110;  // + kind

// Several links may be open at once, of one kind or of several; a link is named by its kind and
// the handle its driver issued.
std::int32_t LinkOpen(std::uint8_t kind, std::int32_t &handle, TDriverInitBlock block);
std::int32_t LinkSetConfig(std::uint8_t kind, std::int32_t handle, std::int32_t baud, std::int32_t timeoutMs,
                           std::int32_t mode, std::int32_t parity);
std::int32_t LinkSend(std::uint8_t kind, std::int32_t handle, const std::int32_t *request,
                      TReplyBuffer &reply, std::int32_t &status, std::int32_t &error);
std::int32_t LinkClose(std::uint8_t kind, std::int32_t &handle);
// Queues work on the link's worker, where it calls the functions above itself; false, with
// nothing queued, when there is no such link. PostAt queues it for the given time.
bool LinkPost(std::uint8_t kind, std::int32_t handle, std::function<void()> work);
bool LinkPostAt(std::uint8_t kind, std::int32_t handle, std::chrono::steady_clock::time_point when,
                std::function<void()> work);
std::int32_t LinkErrorText(std::uint8_t kind, std::int32_t code, TTextBuffer &text);
// The texts LinkErrorText gives for the library codes, followed by the library's name.
inline constexpr const char *LibraryNotLoadableText =
    KV_TRANSLATE_NOOP("DriverText", "chyba inicializace knihovny ");
inline constexpr const char *LibraryIncompleteText = KV_TRANSLATE_NOOP("DriverText", "chybná knihovna ");

// Folder searched first for the driver libraries; the executable's folder unless a test sets
// another one. An empty folder restores the default.
std::filesystem::path DriverFolder();
// Searched second: the package's library folder, e.g. /usr/lib/x86_64-linux-gnu/ostracfg.
std::filesystem::path InstalledDriverFolder();
void SetDriverFolder(const std::filesystem::path &folder);
// The folder the kind's library is loaded from (the first of the two above holding it), where its
// mapping file lies; empty when neither holds it.
std::filesystem::path DriverLibraryFolder(std::uint8_t kind);
