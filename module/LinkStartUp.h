#pragma once

#include "core/TData.h"
#include "module/ModuleExchange.h"

#include <cstdint>
#include <string>

// Everything a link start needs: the kind and its Init block, the line settings and the module.
struct TLinkStart {
    std::uint8_t Kind;
    TDriverInitBlock InitBlock;
    std::int32_t Baud;
    std::int32_t TimeoutMs;
    std::int32_t DriverParity; // the driver's code: 0 none, 1 even, 2 odd
    std::uint8_t Address;
};

enum class TStartStep { Open, Configure, Identify };

struct TLinkStartResult {
    std::int32_t Code = 0;              // 0 = the link is open and the module identified
    std::string Text;                   // the text of Code (UTF-8)
    TStartStep Step = TStartStep::Open; // the step that gave Code
    std::int32_t Handle = 0;            // the open link on success; 0 after a failure
    std::string ModuleName;             // type name and version, UTF-8
};

struct TIdentity {
    std::uint8_t ErrorCode = 0;
    std::string Text; // the text of ErrorCode, asked after every exchange
    std::string ModuleName;
};

// Asks the module for its type name and version: "KV-430   v.1.05". The status byte of each
// reply goes out with the next request.
TIdentity IdentifyModule(const TModuleTarget &target);

// Opens and configures the link and identifies the module. A link that opened and then failed
// is closed again.
TLinkStartResult StartLink(const TLinkStart &start);
// The same without the identification, for a caller that talks to modules at other addresses.
TLinkStartResult OpenLink(const TLinkStart &start);

// The attempts per request that a link opened from start makes.
inline constexpr std::int32_t LinkStartAttempts = 2;
// Sets the link's attempts per request, its other settings as start gives them: one for a try
// that must cost its bus little, then LinkStartAttempts again. The driver's code.
std::int32_t SetLinkAttempts(const TLinkStart &start, std::int32_t handle, std::int32_t attempts);
