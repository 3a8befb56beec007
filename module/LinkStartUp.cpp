#include "module/LinkStartUp.h"

#include "abi/Windows1250.h"
#include "link/LinkBinding.h"
#include "link/LinkErrorString.h"
#include "link/ModuleCatalogue.h"

TIdentity IdentifyModule(const TModuleTarget &target)
{
    TIdentity identity;
    std::uint8_t status = 0;
    std::string codes;
    for (int part = 0; part < IdentifyPart::Count; ++part) {
        const TModuleReply reply =
            RequestModule(target, Command::Identify, static_cast<std::uint8_t>(part), {}, status);
        // Code and text are stored before the test, so a failed exchange returns both with
        // ModuleName still empty, even if earlier parts had arrived.
        identity.ErrorCode = reply.ErrorCode;
        identity.Text = LinkErrorString(target.Kind, reply.ErrorCode);
        if (reply.ErrorCode != 0) {
            return identity;
        }
        // Carried into the next pass: part 0 goes out with status 0, part 1 with the status that
        // part 0 brought back.
        status = reply.Status;
        if (part == IdentifyPart::Version) {
            codes += " v.";
        }
        for (std::uint8_t character : reply.Data) {
            codes += static_cast<char>(character);
        }
    }
    // Converted once, after all parts are joined; until here codes holds the module's Windows-1250
    // bytes.
    identity.ModuleName = Windows1250ToUtf8(codes);
    return identity;
}

TLinkStartResult OpenLink(const TLinkStart &start)
{
    TLinkStartResult result;
    std::int32_t handle = 0;
    result.Code = LinkOpen(start.Kind, handle, start.InitBlock);
    result.Text = LinkErrorString(start.Kind, result.Code);
    if (result.Code != 0) {
        return result;
    }
    const std::int32_t configured = SetLinkAttempts(start, handle, LinkStartAttempts);
    result.Step = TStartStep::Configure;
    result.Text = LinkErrorString(start.Kind, configured);
    if (configured != 0) {
        result.Code = configured;
        LinkClose(start.Kind, handle);
    }
    result.Handle = handle;
    return result;
}

TLinkStartResult StartLink(const TLinkStart &start)
{
    TLinkStartResult result = OpenLink(start);
    // OpenLink has already closed a link it could not configure, so there is nothing to release
    // here.
    if (result.Code != 0) {
        return result;
    }
    TIdentity identity = IdentifyModule({start.Kind, result.Handle, start.Address});
    result.Step = TStartStep::Identify;
    result.Text = std::move(identity.Text);
    if (identity.ErrorCode != 0) {
        result.Code = identity.ErrorCode;
        LinkClose(start.Kind, result.Handle);
        return result;
    }
    result.ModuleName = std::move(identity.ModuleName);
    return result;
}

std::int32_t SetLinkAttempts(const TLinkStart &start, std::int32_t handle, std::int32_t attempts)
{
    return LinkSetConfig(start.Kind, handle, start.Baud, start.TimeoutMs, attempts, start.DriverParity);
}
