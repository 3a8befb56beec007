#include "link/LinkBinding.h"

#include "link/DriverLibraries.h"
#include "link/LinkJournal.h"
#include "link/LinkWorker.h"
#include "platform/DynamicLibrary.h"
#include "platform/ExecutablePath.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

// The one library bound at a time, each entry point in the form of its kind; empty when unbound.
struct TBinding {
    TLibraryHandle Library = nullptr;
    bool Initialised = false; // Init succeeded, so the link is open until Done
    KvInitValueFn InitValue = nullptr;
    KvInitPlainFn InitPlain = nullptr;
    KvInitBlockFn InitBlock = nullptr;
    KvSetConfigFn SetConfig = nullptr;
    KvSetConfigModbusFn SetConfigModbus = nullptr;
    KvSendFn Send = nullptr;
    KvSendModbusFn SendModbus = nullptr;
    KvDoneFn Done = nullptr;
    KvErrorFn Error = nullptr;
};

TBinding Binding;
std::shared_mutex BindingMutex;
std::filesystem::path DriverFolderOverride;

TInitForm InitFormOfKind(std::uint8_t kind)
{
    return InterfaceKindDescription(kind)->InitForm;
}

bool IsValidKind(std::uint8_t kind)
{
    return kind < InterfaceKindCount;
}

std::string WindowsNameOfKind(std::int32_t kind)
{
    return std::string(DriverLibraryOfKind(static_cast<std::uint8_t>(kind))->WindowsName);
}

// Only absolute paths: a bare file name lets the loader search LD_LIBRARY_PATH, where "." or an
// empty entry is the current directory, and a relative folder is the current directory too.
TLibraryHandle LoadDriverLibrary(const TDriverLibrary &library)
{
    const std::string fileName(library.FileName);
    for (const std::filesystem::path &folder : {DriverFolder(), InstalledDriverFolder()})
        if (folder.is_absolute())
            if (TLibraryHandle handle = LoadDynamicLibrary((folder / fileName).string()))
                return handle;
    return nullptr;
}

template <typename Function>
bool Resolve(TLibraryHandle library, const std::string &prefix, const char *entry, Function &function)
{
    function = FindLibraryFunction<Function>(library, prefix + entry);
    return function != nullptr;
}

// Binds the kind's form of every entry point; Version and GetConfig are only required to exist.
bool BindEntryPoints(std::uint8_t kind, TLibraryHandle library, TBinding &binding)
{
    const std::string prefix = std::string(DriverLibraryOfKind(kind)->ExportPrefix) + "_";
    if (FindLibrarySymbol(library, prefix + "Version") == nullptr ||
        FindLibrarySymbol(library, prefix + "GetConfig") == nullptr)
        return false;
    bool initBound = false;
    switch (InitFormOfKind(kind)) {
    case TInitForm::Value:
        initBound = Resolve(library, prefix, "Init", binding.InitValue);
        break;
    case TInitForm::Plain:
        initBound = Resolve(library, prefix, "Init", binding.InitPlain);
        break;
    case TInitForm::Block:
        initBound = Resolve(library, prefix, "Init", binding.InitBlock);
        break;
    }
    if (!initBound)
        return false;
    if (UsesModbusFraming(kind)) {
        if (!Resolve(library, prefix, "SetConfig", binding.SetConfigModbus) ||
            !Resolve(library, prefix, "Send", binding.SendModbus))
            return false;
    } else if (!Resolve(library, prefix, "SetConfig", binding.SetConfig) ||
               !Resolve(library, prefix, "Send", binding.Send)) {
        return false;
    }
    return Resolve(library, prefix, "Done", binding.Done) && Resolve(library, prefix, "Error", binding.Error);
}

std::int32_t CallInit(std::uint8_t kind, std::int32_t &handle, const TDriverInitBlock &block)
{
    switch (InitFormOfKind(kind)) {
    case TInitForm::Value:
        return Binding.InitValue(&handle, static_cast<std::int32_t>(block[0]));
    case TInitForm::Plain:
        return Binding.InitPlain(&handle);
    case TInitForm::Block:
        return Binding.InitBlock(&handle, block.data());
    }
    return LinkNotBound;
}

std::int32_t SendModbus(std::int32_t handle, const std::int32_t *request, TReplyBuffer &reply,
                        std::int32_t &status, std::int32_t &error)
{
    constexpr int FirstDataEntry = 8;
    constexpr int StatusEntry = 7;
    constexpr int MaximumDataEntries = KV_REPLY_BUFFER_ENTRIES - FirstDataEntry;

    std::array<std::int32_t, KV_MODBUS_REQUEST_ENTRIES> workRequest{};
    std::copy_n(request, workRequest.size(), workRequest.begin());
    TReplyBuffer workReply{};
    std::int32_t unused = 0;
    std::int32_t driverError = 0;
    const std::int32_t result = Binding.SendModbus(handle, workRequest.data(), KV_MODBUS_REQUEST_ENTRIES,
                                                   workReply.data(), &unused, &driverError);
    status = 0;
    error = driverError;
    if (driverError != 0)
        return result;
    status = workReply[StatusEntry];
    // The count comes from the wire; a corrupt one must not reach past the work array.
    const std::int64_t byteCount = 256 * static_cast<std::int64_t>(workReply[2]) + workReply[3];
    const auto count = static_cast<int>(std::clamp<std::int64_t>(byteCount, 0, MaximumDataEntries));
    std::copy_n(workReply.begin() + FirstDataEntry, count, reply.begin());
    return result;
}

// The binding is changed only on the link worker; the texts of codes may be asked from any thread.
std::int32_t OpenOnWorker(std::uint8_t kind, std::int32_t &handle, TDriverInitBlock block)
{
    // A library whose Init failed holds no link and is released once the new library is loaded,
    // so re-opening the same library keeps it in memory. An open link is never pulled from under
    // its driver: the caller closes it first.
    const std::unique_lock lock(BindingMutex);
    const TBinding previous = Binding;
    Binding = TBinding{};
    TLibraryHandle library = nullptr;
    if (IsValidKind(kind))
        library = LoadDriverLibrary(*DriverLibraryOfKind(kind));
    if (!previous.Initialised)
        UnloadDynamicLibrary(previous.Library);
    if (!IsValidKind(kind))
        return LinkNotBound;
    if (library == nullptr)
        return LinkLibraryNotLoadable + kind;
    TBinding binding;
    binding.Library = library;
    if (!BindEntryPoints(kind, library, binding)) {
        UnloadDynamicLibrary(library);
        return LinkLibraryIncomplete + kind;
    }
    Binding = binding;
    const std::int32_t result = CallInit(kind, handle, block);
    Binding.Initialised = result == 0;
    if (Binding.Initialised)
        JournalReset(kind);
    return result;
}

std::int32_t CloseOnWorker(std::uint8_t kind, std::int32_t &handle)
{
    const std::unique_lock lock(BindingMutex);
    if (!IsValidKind(kind) || Binding.Done == nullptr)
        return LinkNotBound;
    const std::int32_t result = Binding.Done(&handle);
    UnloadDynamicLibrary(Binding.Library);
    Binding = TBinding{};
    return result;
}

template <typename Call> std::int32_t OnLinkWorker(const Call &call)
{
    std::int32_t result = 0;
    RunOnLinkWorker([&] { result = call(); });
    return result;
}

} // namespace

std::int32_t LinkOpen(std::uint8_t kind, std::int32_t &handle, TDriverInitBlock block)
{
    return OnLinkWorker([&] { return OpenOnWorker(kind, handle, block); });
}

std::int32_t LinkSetConfig(std::uint8_t kind, std::int32_t handle, std::int32_t baud, std::int32_t timeoutMs,
                           std::int32_t mode, std::int32_t parity)
{
    if (!IsValidKind(kind))
        return LinkNotBound;
    return OnLinkWorker([&] {
        const std::shared_lock lock(BindingMutex);
        if (UsesModbusFraming(kind))
            return Binding.SetConfigModbus ? Binding.SetConfigModbus(handle, baud, timeoutMs, mode, parity)
                                           : LinkNotBound;
        return Binding.SetConfig ? Binding.SetConfig(handle, baud, timeoutMs, mode) : LinkNotBound;
    });
}

std::int32_t LinkSend(std::uint8_t kind, std::int32_t handle, const std::int32_t *request,
                      TReplyBuffer &reply, std::int32_t &status, std::int32_t &error)
{
    if (!IsValidKind(kind))
        return LinkNotBound;
    return OnLinkWorker([&] {
        const std::shared_lock lock(BindingMutex);
        if (UsesModbusFraming(kind))
            return Binding.SendModbus ? SendModbus(handle, request, reply, status, error) : LinkNotBound;
        return Binding.Send ? Binding.Send(handle, request, reply.data(), &status, &error) : LinkNotBound;
    });
}

std::int32_t LinkClose(std::uint8_t kind, std::int32_t &handle)
{
    const std::int32_t result = OnLinkWorker([&] { return CloseOnWorker(kind, handle); });
    EndLinkWorker();
    return result;
}

// Error only looks up a text, so it is asked on the caller's thread: a text must not wait behind
// an exchange with a silent module.
std::int32_t LinkErrorText(std::uint8_t kind, std::int32_t code, TTextBuffer &text)
{
    if (code < LinkLibraryNotLoadable) {
        const std::shared_lock lock(BindingMutex);
        if (!IsValidKind(kind) || Binding.Error == nullptr)
            return LinkNotBound;
        return Binding.Error(code, text.data());
    }
    // The text names the library of the code, whatever kind is asked.
    if (code < LinkLibraryNotLoadable + InterfaceKindCount)
        return TextToBuffer(LibraryNotLoadableText + WindowsNameOfKind(code - LinkLibraryNotLoadable), text);
    if (code >= LinkLibraryIncomplete && code < LinkLibraryIncomplete + InterfaceKindCount)
        return TextToBuffer(LibraryIncompleteText + WindowsNameOfKind(code - LinkLibraryIncomplete), text);
    return TextToBuffer(KV_TRANSLATE_NOOP("DriverText", "neznámý chybový kód"), text);
}

std::filesystem::path DriverFolder()
{
    return DriverFolderOverride.empty() ? ExecutableFolder() : DriverFolderOverride;
}

std::filesystem::path InstalledDriverFolder()
{
    return KV_INSTALLED_DRIVER_FOLDER;
}

std::filesystem::path DriverLibraryFolder(std::uint8_t kind)
{
    if (!IsValidKind(kind))
        return {};
    const std::string fileName(DriverLibraryOfKind(kind)->FileName);
    for (const std::filesystem::path &folder : {DriverFolder(), InstalledDriverFolder()}) {
        std::error_code error;
        if (folder.is_absolute() && std::filesystem::exists(folder / fileName, error))
            return folder;
    }
    return {};
}

void SetDriverFolder(const std::filesystem::path &folder)
{
    DriverFolderOverride = folder;
}
