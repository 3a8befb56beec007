/*
 * Keeps one process-wide record of driver calls together with the scripted answers to them. Tests
 * set results, replies and texts through the setters; the fake libraries log each call and fetch
 * the matching answer. Since everything sits in a single object, a script or log entry stays until
 * Reset replaces that object.
 */
#include "tests/fakes/FakeDriverState.h"

#include "platform/TextEncoding.h"

#include <deque>
#include <map>

namespace FakeDriver {
namespace {

struct State {
    std::vector<Call> Log;
    std::deque<Reply> QueuedReplies;
    Responder Answer;
    std::map<std::int32_t, std::string> ErrorTexts;
    std::int32_t InitResult = 0;
    std::int32_t IssuedHandle = 1;
    std::int32_t SetConfigResult = 0;
    std::int32_t DoneResult = 0;
};

// The static local is built on first use, so it is ready whichever library or test calls first.
State &TheState()
{
    static State state;
    return state;
}

} // namespace

void Reset()
{
    // Assigning a fresh State also drops queued replies and the responder, and sets the issued
    // handle back to 1.
    TheState() = State{};
}

void SetInitResult(std::int32_t result)
{
    TheState().InitResult = result;
}

void SetIssuedHandle(std::int32_t handle)
{
    TheState().IssuedHandle = handle;
}

void SetSetConfigResult(std::int32_t result)
{
    TheState().SetConfigResult = result;
}

void SetDoneResult(std::int32_t result)
{
    TheState().DoneResult = result;
}

void QueueReply(const Reply &reply)
{
    TheState().QueuedReplies.push_back(reply);
}

void SetResponder(Responder responder)
{
    TheState().Answer = std::move(responder);
}

void SetErrorText(std::int32_t code, const std::string &utf8Text)
{
    TheState().ErrorTexts[code] = utf8Text;
}

// Refers to the live log, which grows with later calls and is emptied by Reset; CallsOf returns
// copies that stay as they were.
const std::vector<Call> &Calls()
{
    return TheState().Log;
}

std::vector<Call> CallsOf(const std::string &entry)
{
    std::vector<Call> calls;
    for (const Call &call : TheState().Log)
        if (call.Entry == entry)
            calls.push_back(call);
    return calls;
}

void Record(Call call)
{
    // Stamped here, on the calling thread, replacing whatever the caller left in the field.
    call.Thread = std::this_thread::get_id();
    TheState().Log.push_back(std::move(call));
}

Reply NextReply(const std::array<std::uint8_t, 8> &request)
{
    State &state = TheState();
    // A queued reply is used up by one Send and hides the responder for that exchange, so a
    // responder that counts requests does not see it.
    if (!state.QueuedReplies.empty()) {
        Reply reply = state.QueuedReplies.front();
        state.QueuedReplies.pop_front();
        return reply;
    }
    if (state.Answer)
        return state.Answer(request);
    return Reply{};
}

std::int32_t InitResult()
{
    return TheState().InitResult;
}

std::int32_t IssuedHandle()
{
    return TheState().IssuedHandle;
}

std::int32_t SetConfigResult()
{
    return TheState().SetConfigResult;
}

std::int32_t DoneResult()
{
    return TheState().DoneResult;
}

std::string ErrorText(std::int32_t code)
{
    // Looks the code up with find, since operator[] would insert an empty text and defeat the
    // default.
    const auto &texts = TheState().ErrorTexts;
    if (auto found = texts.find(code); found != texts.end())
        return found->second;
    return "chyba " + std::to_string(code);
}

std::string ErrorTextCp1250(std::int32_t code)
{
    return Utf8ToCp1250(ErrorText(code));
}

} // namespace FakeDriver
