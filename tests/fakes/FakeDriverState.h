#pragma once

// Scripting and call log of the fake driver libraries. The state lives in a shared library of
// its own that the tests link, so it outlives the unloading of a fake driver by LinkClose.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace FakeDriver {

struct Call {
    std::string Prefix;             // export prefix of the variant, e.g. "KCOM310"
    std::string Entry;              // "Init", "SetConfig", "Send", "Done", "Error"
    std::vector<std::int64_t> Args; // scalar arguments in order; Init block entries for kinds 4 and 6
    std::vector<std::int32_t> Request; // Send: the request entries (8, or 12 for Modbus)
};

struct Reply {
    std::int32_t Result = 0;
    std::int32_t Error = 0;
    std::int32_t Status = 0;
    std::array<std::int32_t, 4> Data{};
    std::int32_t ModbusByteCount = 8; // Modbus form: byte count placed in entries 2 and 3
};

// The request's eight bytes (address, command, parameter, status, D1..D4), whatever the form.
using Responder = std::function<Reply(const std::array<std::uint8_t, 8> &request)>;

void Reset(); // clears the log and every script; Send then answers Result 0 with zeros
void SetInitResult(std::int32_t result);
void SetIssuedHandle(std::int32_t handle); // stored by Init into the handle variable (default 1)
void SetSetConfigResult(std::int32_t result);
void SetDoneResult(std::int32_t result);
void QueueReply(const Reply &reply);    // used by Send before the responder, first in first out
void SetResponder(Responder responder); // answers Send when no queued reply is left
void SetErrorText(std::int32_t code, const std::string &utf8Text); // default "chyba <code>"

const std::vector<Call> &Calls();
std::vector<Call> CallsOf(const std::string &entry);

// Used by the fake libraries themselves.
void Record(Call call);
Reply NextReply(const std::array<std::uint8_t, 8> &request);
std::int32_t InitResult();
std::int32_t IssuedHandle();
std::int32_t SetConfigResult();
std::int32_t DoneResult();
std::string ErrorText(std::int32_t code);

} // namespace FakeDriver
