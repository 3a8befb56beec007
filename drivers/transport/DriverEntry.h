#pragma once

#include "drivers/transport/Link.h"

#include <cstdint>
#include <functional>
#include <memory>

// The entry points common to every driver library; each library's exports forward here.
// Null pointers and unknown handles give codes, never a crash.
namespace DriverEntry {

// 100 = version 1.00.
inline constexpr std::int32_t LibraryVersion = 100;
// SetConfig's fourth argument is the number of attempts per request.
inline constexpr std::int32_t MaxAttempts = 5;
inline constexpr std::int32_t MaxTimeoutMs = 60000;

using LinkOpener = std::function<std::int32_t(std::unique_ptr<Link> &)>;

// Opens a link and stores its handle; on failure the handle variable is 0.
std::int32_t Init(std::int32_t *handle, const LinkOpener &open);
std::int32_t SetConfig(std::int32_t handle, std::int32_t baud, std::int32_t timeoutMs, std::int32_t mode,
                       std::int32_t parity);
std::int32_t GetConfig(std::int32_t handle, std::int32_t *baud, std::int32_t *timeoutMs, std::int32_t *mode);
// request: 8 entries; D1..D4 go to reply entries 0..3.
std::int32_t Send(std::int32_t handle, const std::int32_t *request, std::int32_t *reply, std::int32_t *status,
                  std::int32_t *error);
// request: count (12) entries of the Modbus form; the 1024-entry reply array is filled with
// slave, 69, 0, 8 and the reply's eight bytes; unused (may be null) gets the status byte.
std::int32_t SendModbus(std::int32_t handle, const std::int32_t *request, std::int32_t count,
                        std::int32_t *reply, std::int32_t *unused, std::int32_t *error);
// Closes the link and sets the handle variable to 0.
std::int32_t Done(std::int32_t *handle);
std::int32_t Error(std::int32_t code, std::int32_t *text);

} // namespace DriverEntry
