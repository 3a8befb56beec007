#pragma once

// Scripting and call log of the fake driver libraries. The state lives in a shared library of
// its own that the tests link, so it outlives the unloading of a fake driver by LinkClose.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace FakeDriver {

struct Call {
    std::string Prefix; // export prefix of the variant, e.g. "KCOM310"
    std::string Entry;  // "Version", "Init", "SetConfig", "GetConfig", "Send", "Done", "Error"
    // Scalar arguments in order. Init: 1 when the handle pointer is non-null, then entry 0 by value
    // (kinds 0, 1, 5) or the 16 block entries (kinds 4, 6). Send: the handle, and for the Modbus
    // form the count. Done: the value of the handle variable.
    std::vector<std::int64_t> Args;
    std::vector<std::int32_t> Request; // Send: the request entries (8, or 12 for Modbus)
    std::string InitText;              // Init of kind 4: the text that block entry 0 points to
    std::thread::id Thread;            // that made the call
};

struct Reply {
    std::int32_t Result = 0;
    std::int32_t Error = 0;
    std::int32_t Status = 0;
    std::array<std::int32_t, 4> Data{};
    std::int32_t ModbusByteCount = 8; // Modbus form: byte count placed in entries 2 and 3
};

// Entries 12..1023 of the Modbus reply work array hold their own index, so a test can see how
// far the binding copied.
inline constexpr std::int32_t FirstModbusFillerEntry = 12;

// The request's eight bytes (address, command, parameter, status, D1..D4), whatever the form.
using Responder = std::function<Reply(const std::array<std::uint8_t, 8> &request)>;

void Reset(); // clears the log and every script; Send then answers Result 0 with zeros
void SetInitResult(std::int32_t result);
void SetIssuedHandle(std::int32_t handle); // stored by Init into the handle variable (default 1)
void SetSetConfigResult(std::int32_t result);
void SetDoneResult(std::int32_t result); // Done also sets the handle variable to 0
void QueueReply(const Reply &reply);     // used by Send before the responder, first in first out
void SetResponder(Responder responder);  // answers Send when no queued reply is left
void SetErrorText(std::int32_t code, const std::string &utf8Text); // default "chyba <code>"

std::vector<Call> Calls(); // a copy: the log grows on a link's thread
std::vector<Call> CallsOf(const std::string &entry);

// Used by the fake libraries themselves.
void Record(Call call);
Reply NextReply(const std::array<std::uint8_t, 8> &request);
std::int32_t InitResult();
std::int32_t IssuedHandle();
std::int32_t SetConfigResult();
std::int32_t DoneResult();
std::string ErrorText(std::int32_t code);
std::string ErrorTextCp1250(std::int32_t code); // as the driver hands it over

} // namespace FakeDriver
