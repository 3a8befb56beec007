#pragma once

#include "core/TData.h"
#include "link/LinkBinding.h"
#include "link/LinkWorker.h"
#include "link/TextBuffer.h"
#include "platform/DynamicLibrary.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// One link: its driver library, the driver's handle and the thread that calls the driver. The
// library is loaded for each link (the loader counts the loads), so several links may be open at
// once, of one kind or of several. Whoever calls the driver calls it on its own thread: a plain
// caller, or the link's worker, where a window queues its operations (started at the first). The
// calls of a link never overlap and keep their order.
class TLink {
public:
    // The kind's library loaded and its entry points bound; null with the code when it cannot be.
    static std::unique_ptr<TLink> Bind(std::uint8_t kind, std::int32_t &code);
    ~TLink();
    TLink(const TLink &) = delete;
    TLink &operator=(const TLink &) = delete;

    std::uint8_t Kind() const { return Kind_; }
    // The driver's handle once Init succeeded, until Done.
    std::int32_t Handle() const { return Handle_; }
    bool Open() const { return Open_; }

    std::int32_t Init(std::int32_t &handle, const TDriverInitBlock &block);
    std::int32_t SetConfig(std::int32_t baud, std::int32_t timeoutMs, std::int32_t mode, std::int32_t parity);
    std::int32_t Send(const std::int32_t *request, TReplyBuffer &reply, std::int32_t &status,
                      std::int32_t &error);
    std::int32_t Done(std::int32_t &handle);
    // Queues work on the link's worker and returns at once.
    void Post(std::function<void()> work);
    void PostAt(TLinkWorker::TClock::time_point when, std::function<void()> work);
    // Only a text lookup in the driver, so it runs on the caller's thread: a text must not wait
    // behind an exchange with a silent module.
    std::int32_t ErrorText(std::int32_t code, TTextBuffer &text) const;

private:
    TLink(std::uint8_t kind, TLibraryHandle library);
    bool BindEntryPoints();
    std::int32_t CallInit(std::int32_t &handle, const TDriverInitBlock &block);
    std::int32_t SendModbus(const std::int32_t *request, TReplyBuffer &reply, std::int32_t &status,
                            std::int32_t &error);
    template <typename Call> std::int32_t OneAtATime(const Call &call);
    TLinkWorker &WorkerOfLink();

    std::uint8_t Kind_;
    TLibraryHandle Library;
    std::int32_t Handle_ = 0;
    bool Open_ = false;
    KvInitValueFn InitValue = nullptr;
    KvInitPlainFn InitPlain = nullptr;
    KvInitBlockFn InitBlock = nullptr;
    KvSetConfigFn SetConfig_ = nullptr;
    KvSetConfigModbusFn SetConfigModbus = nullptr;
    KvSendFn Send_ = nullptr;
    KvSendModbusFn SendModbus_ = nullptr;
    KvDoneFn Done_ = nullptr;
    KvErrorFn Error = nullptr;
    std::mutex CallMutex; // the calls of several threads, one at a time
    std::mutex WorkerMutex;
    std::unique_ptr<TLinkWorker> Worker; // once a window queued work
};
