/*
 * Holds the one state that the tests and the fake driver libraries share. Tests script results,
 * replies and error texts with the setters; the libraries fetch them with the getters and log what
 * they were asked through Record. Access goes through one mutex and values are copied in and out,
 * so no caller keeps a reference into the state. The responder alone runs outside the lock.
 */
#include "tests/fakes/FakeDriverState.h"

#include "abi/Windows1250.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace FakeDriver {
namespace {

// The initial values here are also what Reset goes back to.
struct State {
    std::vector<Call> Log;
    std::deque<Reply> QueuedReplies;
    std::shared_ptr<Responder> Answer; // shared, so that a responder keeps its own state
    std::map<std::int32_t, std::string> ErrorTexts;
    std::int32_t InitResult = 0;
    std::int32_t IssuedHandle = 1;
    std::int32_t SetConfigResult = 0;
    std::int32_t DoneResult = 0;
};

// Call only with the lock held; the reference must not be used after it is released.
State &TheState()
{
    static State state;
    return state;
}

// The driver is called on a link's thread while the test scripts and reads on its own.
std::mutex &StateMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Keep the result in a named variable: a discarded one unlocks at once. The mutex is not
// recursive, so a function holding it must not call another one here that locks.
std::unique_lock<std::mutex> Locked()
{
    return std::unique_lock(StateMutex());
}

} // namespace

void Reset()
{
    const auto lock = Locked();
    TheState() = State{};
}

void SetInitResult(std::int32_t result)
{
    const auto lock = Locked();
    TheState().InitResult = result;
}

void SetIssuedHandle(std::int32_t handle)
{
    const auto lock = Locked();
    TheState().IssuedHandle = handle;
}

void SetSetConfigResult(std::int32_t result)
{
    const auto lock = Locked();
    TheState().SetConfigResult = result;
}

void SetDoneResult(std::int32_t result)
{
    const auto lock = Locked();
    TheState().DoneResult = result;
}

void QueueReply(const Reply &reply)
{
    const auto lock = Locked();
    TheState().QueuedReplies.push_back(reply);
}

void SetResponder(Responder responder)
{
    const auto lock = Locked();
    // An empty function is stored as null, so that NextReply falls through to the zero reply
    // instead of calling it.
    TheState().Answer = responder ? std::make_shared<Responder>(std::move(responder)) : nullptr;
}

void SetErrorText(std::int32_t code, const std::string &utf8Text)
{
    const auto lock = Locked();
    TheState().ErrorTexts[code] = utf8Text;
}

std::vector<Call> Calls()
{
    const auto lock = Locked();
    return TheState().Log;
}

std::vector<Call> CallsOf(const std::string &entry)
{
    const auto lock = Locked();
    std::vector<Call> calls;
    for (const Call &call : TheState().Log)
        if (call.Entry == entry)
            calls.push_back(call);
    return calls;
}

void Record(Call call)
{
    // Set here, on the calling thread, whatever the caller left in the field.
    call.Thread = std::this_thread::get_id();
    const auto lock = Locked();
    TheState().Log.push_back(std::move(call));
}

// The responder runs unlocked: it may take long, and script or look at the log meanwhile.
Reply NextReply(const std::array<std::uint8_t, 8> &request)
{
    std::shared_ptr<Responder> answer;
    {
        const auto lock = Locked();
        State &state = TheState();
        // Copied and removed under one lock, so a queued reply serves a single request.
        if (!state.QueuedReplies.empty()) {
            Reply reply = state.QueuedReplies.front();
            state.QueuedReplies.pop_front();
            return reply;
        }
        // This copy keeps the responder alive if Reset or SetResponder replaces it while it runs.
        answer = state.Answer;
    }
    if (answer)
        return (*answer)(request);
    return Reply{};
}

std::int32_t InitResult()
{
    const auto lock = Locked();
    return TheState().InitResult;
}

std::int32_t IssuedHandle()
{
    const auto lock = Locked();
    return TheState().IssuedHandle;
}

std::int32_t SetConfigResult()
{
    const auto lock = Locked();
    return TheState().SetConfigResult;
}

std::int32_t DoneResult()
{
    const auto lock = Locked();
    return TheState().DoneResult;
}

std::string ErrorText(std::int32_t code)
{
    const auto lock = Locked();
    const auto &texts = TheState().ErrorTexts;
    // A code with no scripted text still gives a recognisable one: 4 gives "chyba 4".
    if (auto found = texts.find(code); found != texts.end())
        return found->second;
    return "chyba " + std::to_string(code);
}

std::string ErrorTextCp1250(std::int32_t code)
{
    // No lock here, since ErrorText takes it.
    return Utf8ToWindows1250(ErrorText(code));
}

} // namespace FakeDriver
