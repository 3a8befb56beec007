#pragma once

#include "core/InterfaceKinds.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The serial device an interface uses, as its driver will open it: the line of the mapping file
// beside the kind's driver library, or else the kind's own rule.
struct TInterfaceDevice {
    std::string Path;
    std::string Key;               // the line of the mapping file that chooses it ("COM1", "USB")
    std::filesystem::path MapFile; // where the tool writes such a line
};

// Nothing for a kind without a serial device of its own (the LAN converter).
std::optional<TInterfaceDevice> InterfaceDeviceOf(std::uint8_t kind, const TInterfaceParameters &parameters);

// True when two interfaces reach the same device, so that a link on one must be closed before a
// link on the other opens: the same serial device (kinds 0 and 5 share the COM ports), or the
// same LAN converter.
bool SameInterfaceDevice(std::uint8_t kind, const TInterfaceParameters &parameters, std::uint8_t otherKind,
                         const TInterfaceParameters &otherParameters);
