/*
 * Loads the driver library of one kind, binds the entry points that kind needs and passes the
 * link's calls on to them under a mutex. Bind has to succeed before a link exists, and Init has to
 * return 0 before SetConfig or Send reach the driver; otherwise they answer LinkNotBound, as they
 * do again after Done. The kind decides which function pointers are filled, so the calls branch on
 * the same tests as the binding. Kinds with Modbus framing send through SendModbus, which moves
 * their reply data to the start of the caller's buffer.
 */
#include "link/Link.h"

#include "link/DriverLibraries.h"

#include <algorithm>
#include <string>

namespace {

// The description is dereferenced unchecked, so the kind must lie in the table; Bind turns other
// kinds away before a link exists.
TInitForm InitFormOfKind(std::uint8_t kind)
{
    return InterfaceKindDescription(kind)->InitForm;
}

// Only absolute paths: a bare file name lets the loader search LD_LIBRARY_PATH, where "." or an
// empty entry is the current directory, and a relative folder is the current directory too.
TLibraryHandle LoadDriverLibrary(const TDriverLibrary &library)
{
    const std::string fileName(library.FileName);
    // The order gives DriverFolder precedence; a file that is missing or fails to load there only
    // leads on to the installed folder.
    for (const std::filesystem::path &folder : {DriverFolder(), InstalledDriverFolder()})
        if (folder.is_absolute())
            if (TLibraryHandle handle = LoadDynamicLibrary((folder / fileName).string()))
                return handle;
    return nullptr;
}

// The pointer type comes from the member passed in, so choosing the member chooses the signature.
// On failure the member is left null.
template <typename Function>
bool Resolve(TLibraryHandle library, const std::string &prefix, const char *entry, Function &function)
{
    function = FindLibraryFunction<Function>(library, prefix + entry);
    return function != nullptr;
}

} // namespace

std::unique_ptr<TLink> TLink::Bind(std::uint8_t kind, std::int32_t &code)
{
    if (kind >= InterfaceKindCount) {
        code = LinkNotBound;
        return nullptr;
    }
    TLibraryHandle library = LoadDriverLibrary(*DriverLibraryOfKind(kind));
    if (library == nullptr) {
        // Adding the kind lets LinkErrorText name the library later: kind 2 gives 102, from which
        // it subtracts 100 again.
        code = LinkLibraryNotLoadable + kind;
        return nullptr;
    }
    // The link owns the library from here on, so the early return below unloads it through the
    // destructor.
    std::unique_ptr<TLink> link(new TLink(kind, library));
    if (!link->BindEntryPoints()) {
        code = LinkLibraryIncomplete + kind;
        return nullptr;
    }
    code = 0;
    return link;
}

TLink::TLink(std::uint8_t kind, TLibraryHandle library) : Kind_(kind), Library(library) {}

// The worker ends before its library goes.
TLink::~TLink()
{
    // Members are destroyed only after this body, so without the explicit reset the worker could
    // still run driver code already unloaded.
    Worker.reset();
    UnloadDynamicLibrary(Library);
}

// Binds the kind's form of every entry point; Version and GetConfig are only required to exist.
bool TLink::BindEntryPoints()
{
    const std::string prefix = std::string(DriverLibraryOfKind(Kind_)->ExportPrefix) + "_";
    if (FindLibrarySymbol(Library, prefix + "Version") == nullptr ||
        FindLibrarySymbol(Library, prefix + "GetConfig") == nullptr)
        return false;
    bool initBound = false;
    switch (InitFormOfKind(Kind_)) {
    case TInitForm::Value:
        initBound = Resolve(Library, prefix, "Init", InitValue);
        break;
    case TInitForm::Plain:
        initBound = Resolve(Library, prefix, "Init", InitPlain);
        break;
    case TInitForm::Block:
        initBound = Resolve(Library, prefix, "Init", InitBlock);
        break;
    }
    if (!initBound)
        return false;
    // Both framings export the same two names with different parameters, hence separate pointers;
    // the pair not chosen stays null and must not be called.
    if (UsesModbusFraming(Kind_)) {
        if (!Resolve(Library, prefix, "SetConfig", SetConfigModbus) ||
            !Resolve(Library, prefix, "Send", SendModbus_))
            return false;
    } else if (!Resolve(Library, prefix, "SetConfig", SetConfig_) ||
               !Resolve(Library, prefix, "Send", Send_)) {
        return false;
    }
    return Resolve(Library, prefix, "Done", Done_) && Resolve(Library, prefix, "Error", Error);
}

// Whichever thread calls, the calls of the link run one at a time, each whole on that thread.
template <typename Call> std::int32_t TLink::OneAtATime(const Call &call)
{
    // The mutex is not recursive: what runs inside call must not enter another locking method.
    // CallInit and SendModbus therefore take no lock themselves.
    const std::lock_guard lock(CallMutex);
    return call();
}

TLinkWorker &TLink::WorkerOfLink()
{
    // A mutex apart from CallMutex, so queueing work does not wait for a running exchange.
    const std::lock_guard lock(WorkerMutex);
    if (!Worker)
        Worker = std::make_unique<TLinkWorker>();
    return *Worker;
}

void TLink::Post(std::function<void()> work)
{
    WorkerOfLink().Post(std::move(work));
}

void TLink::PostAt(TLinkWorker::TClock::time_point when, std::function<void()> work)
{
    WorkerOfLink().PostAt(when, std::move(work));
}

std::int32_t TLink::CallInit(std::int32_t &handle, const TDriverInitBlock &block)
{
    // Only the block form gets the whole block; the value form takes its first entry and the plain
    // form ignores it.
    switch (InitFormOfKind(Kind_)) {
    case TInitForm::Value:
        return InitValue(&handle, static_cast<std::int32_t>(block[0]));
    case TInitForm::Plain:
        return InitPlain(&handle);
    case TInitForm::Block:
        return InitBlock(&handle, block.data());
    }
    return LinkNotBound;
}

std::int32_t TLink::Init(std::int32_t &handle, const TDriverInitBlock &block)
{
    return OneAtATime([&] {
        const std::int32_t result = CallInit(handle, block);
        Open_ = result == 0;
        // Copied even when Init failed; Open_ is what keeps such a handle from being used.
        Handle_ = handle;
        return result;
    });
}

std::int32_t TLink::SetConfig(std::int32_t baud, std::int32_t timeoutMs, std::int32_t mode,
                              std::int32_t parity)
{
    return OneAtATime([&] {
        // Tested under the lock, so a Done on another thread cannot come between the test and the
        // driver call.
        if (!Open_)
            return LinkNotBound;
        if (UsesModbusFraming(Kind_))
            return SetConfigModbus(Handle_, baud, timeoutMs, mode, parity);
        return SetConfig_(Handle_, baud, timeoutMs, mode);
    });
}

std::int32_t TLink::Send(const std::int32_t *request, TReplyBuffer &reply, std::int32_t &status,
                         std::int32_t &error)
{
    return OneAtATime([&] {
        if (!Open_)
            return LinkNotBound;
        if (UsesModbusFraming(Kind_))
            return SendModbus(request, reply, status, error);
        return Send_(Handle_, request, reply.data(), &status, &error);
    });
}

std::int32_t TLink::SendModbus(const std::int32_t *request, TReplyBuffer &reply, std::int32_t &status,
                               std::int32_t &error)
{
    constexpr int FirstDataEntry = 8;
    constexpr int StatusEntry = 7;
    constexpr int MaximumDataEntries = KV_REPLY_BUFFER_ENTRIES - FirstDataEntry;

    // The request must hold at least KV_MODBUS_REQUEST_ENTRIES entries, since that many are
    // copied.
    std::array<std::int32_t, KV_MODBUS_REQUEST_ENTRIES> workRequest{};
    std::copy_n(request, workRequest.size(), workRequest.begin());
    TReplyBuffer workReply{};
    std::int32_t unused = 0;
    std::int32_t driverError = 0;
    const std::int32_t result = SendModbus_(Handle_, workRequest.data(), KV_MODBUS_REQUEST_ENTRIES,
                                            workReply.data(), &unused, &driverError);
    // Both outputs are set before the early return; the caller's reply stays untouched on a driver
    // error.
    status = 0;
    error = driverError;
    if (driverError != 0)
        return result;
    status = workReply[StatusEntry];
    // The count comes from the wire; a corrupt one must not reach past the work array.
    const std::int64_t byteCount = 256 * static_cast<std::int64_t>(workReply[2]) + workReply[3];
    // Entries 2 and 3 are the high and low part of the count: 1 and 4 make 260, then limited to
    // the room after entry 8. A negative count copies nothing.
    const auto count = static_cast<int>(std::clamp<std::int64_t>(byteCount, 0, MaximumDataEntries));
    std::copy_n(workReply.begin() + FirstDataEntry, count, reply.begin());
    return result;
}

std::int32_t TLink::Done(std::int32_t &handle)
{
    return OneAtATime([&] {
        // Cleared before the driver answers, so even a failing Done ends the exchanges.
        Open_ = false;
        return Done_(&handle);
    });
}

// Tests neither Open_ nor the lock, so a link whose Init failed can still give its text.
std::int32_t TLink::ErrorText(std::int32_t code, TTextBuffer &text) const
{
    return Error(code, text.data());
}
