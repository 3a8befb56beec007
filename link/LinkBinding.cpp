#include "link/LinkBinding.h"

#include "link/DriverLibraries.h"
#include "link/Link.h"
#include "link/LinkJournal.h"
#include "platform/ExecutablePath.h"

#include <algorithm>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The open links, found by kind and handle: the drivers of two kinds may issue the same handle.
std::shared_mutex LinksMutex;
std::vector<std::shared_ptr<TLink>> OpenLinks;
// A library whose Init failed holds no link but gives the text of Init's code; it is released at
// the next open, once the new library is loaded, so re-opening the same library keeps it in memory.
std::shared_ptr<TLink> FailedLink;
std::filesystem::path DriverFolderOverride;

bool IsValidKind(std::uint8_t kind)
{
    return kind < InterfaceKindCount;
}

std::string WindowsNameOfKind(std::int32_t kind)
{
    return std::string(DriverLibraryOfKind(static_cast<std::uint8_t>(kind))->WindowsName);
}

std::shared_ptr<TLink> FindLink(std::uint8_t kind, std::int32_t handle)
{
    const std::shared_lock lock(LinksMutex);
    for (const std::shared_ptr<TLink> &link : OpenLinks)
        if (link->Kind() == kind && link->Handle() == handle)
            return link;
    return nullptr;
}

// Any library of the kind will do for a text: an open link's, or the one whose Init failed.
std::shared_ptr<TLink> LinkOfKind(std::uint8_t kind)
{
    const std::shared_lock lock(LinksMutex);
    for (const std::shared_ptr<TLink> &link : OpenLinks)
        if (link->Kind() == kind)
            return link;
    if (FailedLink && FailedLink->Kind() == kind)
        return FailedLink;
    return nullptr;
}

std::shared_ptr<TLink> TakeFailedLink()
{
    const std::unique_lock lock(LinksMutex);
    return std::move(FailedLink);
}

} // namespace

std::int32_t LinkOpen(std::uint8_t kind, std::int32_t &handle, TDriverInitBlock block)
{
    std::int32_t code = 0;
    std::shared_ptr<TLink> link = TLink::Bind(kind, code);
    TakeFailedLink();
    if (!link)
        return code;
    const std::int32_t result = link->Init(handle, block);
    std::shared_ptr<TLink> leftOver; // goes once the list is unlocked
    const std::unique_lock lock(LinksMutex);
    if (result != 0) {
        leftOver = std::exchange(FailedLink, std::move(link));
        return result;
    }
    JournalReset(kind, link->Handle());
    // A driver never issues the handle of a link it holds open: an entry under the same kind and
    // handle is one its caller never closed, and the handle is the new link's now.
    const auto same = std::find_if(OpenLinks.begin(), OpenLinks.end(), [&](const auto &open) {
        return open->Kind() == kind && open->Handle() == link->Handle();
    });
    if (same != OpenLinks.end()) {
        leftOver = std::move(*same);
        *same = std::move(link);
    } else {
        OpenLinks.push_back(std::move(link));
    }
    return result;
}

std::int32_t LinkSetConfig(std::uint8_t kind, std::int32_t handle, std::int32_t baud, std::int32_t timeoutMs,
                           std::int32_t mode, std::int32_t parity)
{
    const std::shared_ptr<TLink> link = FindLink(kind, handle);
    return link ? link->SetConfig(baud, timeoutMs, mode, parity) : LinkNotBound;
}

std::int32_t LinkSend(std::uint8_t kind, std::int32_t handle, const std::int32_t *request,
                      TReplyBuffer &reply, std::int32_t &status, std::int32_t &error)
{
    const std::shared_ptr<TLink> link = FindLink(kind, handle);
    return link ? link->Send(request, reply, status, error) : LinkNotBound;
}

bool LinkPost(std::uint8_t kind, std::int32_t handle, std::function<void()> work)
{
    const std::shared_ptr<TLink> link = FindLink(kind, handle);
    if (!link)
        return false;
    link->Post(std::move(work));
    return true;
}

bool LinkPostAt(std::uint8_t kind, std::int32_t handle, std::chrono::steady_clock::time_point when,
                std::function<void()> work)
{
    const std::shared_ptr<TLink> link = FindLink(kind, handle);
    if (!link)
        return false;
    link->PostAt(when, std::move(work));
    return true;
}

// The library goes with the last holder of the link: a call of another thread that found it
// before it was taken from the list ends first.
std::int32_t LinkClose(std::uint8_t kind, std::int32_t &handle)
{
    std::shared_ptr<TLink> link;
    {
        const std::unique_lock lock(LinksMutex);
        const auto found = std::find_if(OpenLinks.begin(), OpenLinks.end(), [&](const auto &open) {
            return open->Kind() == kind && open->Handle() == handle;
        });
        if (found == OpenLinks.end()) {
            if (FailedLink && FailedLink->Kind() == kind)
                FailedLink.reset();
            return LinkNotBound;
        }
        link = std::move(*found);
        OpenLinks.erase(found);
    }
    return link->Done(handle);
}

std::int32_t LinkErrorText(std::uint8_t kind, std::int32_t code, TTextBuffer &text)
{
    if (code < LinkLibraryNotLoadable) {
        const std::shared_ptr<TLink> link = IsValidKind(kind) ? LinkOfKind(kind) : nullptr;
        return link ? link->ErrorText(code, text) : LinkNotBound;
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
