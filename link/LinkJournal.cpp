/*
 * Keeps a process-wide journal of driver exchanges: a ring of the latest frames, counters for the
 * process and counters for each kind and handle. JournalExchange records the request, the reply
 * and both sets of counters under one lock, and the readers return copies taken under that lock,
 * so they see whole exchanges. JournalReset has to come first for a kind and handle, or their
 * exchanges reach only the process counters and the frames. A flag of the calling thread keeps
 * probes out of the recent timeouts.
 */
#include "link/LinkJournal.h"

#include "abi/DriverCode.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <mutex>

namespace {

// Counters with the window of recent timeouts they are drawn from.
struct TCounting {
    TLinkCounters Counters;
    // Used as a ring with one bit for each exchange, set for a timeout; RecentNext is the slot
    // overwritten next, the oldest once the window is full.
    std::bitset<RecentWindow> RecentTimeouts;
    std::size_t RecentNext = 0;

    void Reset(std::uint8_t kind)
    {
        *this = {};
        Counters.Kind = kind;
    }

    void Count(std::uint8_t errorCode, std::chrono::microseconds replyTime, bool probing);
};

struct TJournal {
    // Guards the other members. Add and Count do not take it; their caller holds it.
    std::mutex Lock;
    TCounting Process;
    std::map<std::pair<std::uint8_t, std::int32_t>, TCounting> Links; // a driver reuses its handles
    std::array<TJournalFrame, JournalFrameCapacity> Frames{};
    std::size_t Next = 0;  // where the next frame goes
    std::size_t Count = 0; // frames held
    std::uint64_t Revision = 0;

    // Once full, the oldest frame is overwritten: the 201st goes to slot 0 and Count stays 200.
    void Add(TJournalFrame frame)
    {
        Frames[Next] = std::move(frame);
        Next = (Next + 1) % Frames.size();
        Count = std::min(Count + 1, Frames.size());
    }
};

TJournal &Journal()
{
    static TJournal journal;
    return journal;
}

void TCounting::Count(std::uint8_t errorCode, std::chrono::microseconds replyTime, bool probing)
{
    const bool timeout = errorCode == DriverCode::Timeout;
    const bool refused = IsModuleRefusal(errorCode);
    ++Counters.Exchanges;
    Counters.Timeouts += timeout;
    Counters.ChecksumErrors += errorCode == DriverCode::ChecksumError;
    Counters.Refusals += refused;
    Counters.OtherErrors += errorCode != 0 && !timeout && errorCode != DriverCode::ChecksumError && !refused;
    // A refusal is an answer too, so its time counts; the wait of a timeout would distort the
    // mean.
    if (errorCode == 0 || refused) {
        ++Counters.Replies;
        Counters.TotalReplyTime += replyTime;
        Counters.WorstReplyTime = std::max(Counters.WorstReplyTime, replyTime);
        // Bounds are inclusive: 5 ms stops at class 2, 7 ms at class 3, and 1500 ms passes them
        // all into class 10.
        std::size_t k = 0;
        while (k < ReplyTimeBoundsMs.size() && replyTime > std::chrono::milliseconds(ReplyTimeBoundsMs[k]))
            ++k;
        ++Counters.RepliesByTime[k];
    }
    if (!probing) {
        // A good exchange clears its slot, so an old timeout drops out after ten further exchanges
        // that were no probe.
        RecentTimeouts[RecentNext] = timeout;
        RecentNext = (RecentNext + 1) % RecentWindow;
        Counters.RecentTimeouts = static_cast<std::uint32_t>(RecentTimeouts.count());
    }
}

// Kept per thread, so a search on one thread does not hide the timeouts of another.
thread_local bool Probing = false;

} // namespace

// The earlier value is remembered so that the end of a nested guard leaves the outer one in force.
TJournalProbing::TJournalProbing() : outer_(Probing)
{
    Probing = true;
}

TJournalProbing::~TJournalProbing()
{
    Probing = outer_;
}

std::optional<std::chrono::microseconds> TLinkCounters::MeanReplyTime() const
{
    if (Replies == 0)
        return std::nullopt;
    return TotalReplyTime / static_cast<std::int64_t>(Replies);
}

bool TLinkCounters::TimeoutsPileUp() const
{
    return RecentTimeouts >= RecentTimeoutsToWarn;
}

void JournalReset(std::uint8_t kind, std::int32_t handle)
{
    TJournal &journal = Journal();
    const std::lock_guard lock(journal.Lock);
    // Opening any link restarts the process counters and the frames, while the counters of other
    // links go on. Revision is raised, not zeroed, so a reader notices the change.
    journal.Process.Reset(kind);
    journal.Links[{kind, handle}].Reset(kind);
    journal.Next = journal.Count = 0;
    ++journal.Revision;
}

void JournalExchange(std::uint8_t kind, std::int32_t handle, const std::array<std::uint8_t, 8> &request,
                     std::uint8_t errorCode, std::uint8_t status, const std::array<std::uint8_t, 4> &data,
                     std::chrono::system_clock::time_point sent, std::chrono::microseconds replyTime,
                     std::string errorText)
{
    TJournalFrame requestFrame{sent, TFrameDirection::Request, request, 8};
    TJournalFrame replyFrame{sent + replyTime, TFrameDirection::Reply, {},       0,
                             errorCode,        std::move(errorText),   replyTime};
    // A refused exchange also keeps a reply frame without bytes, though it counts among the
    // replies.
    if (errorCode == 0) {
        replyFrame.Bytes = {status, data[0], data[1], data[2], data[3]};
        replyFrame.ByteCount = 5;
    }

    TJournal &journal = Journal();
    const std::lock_guard lock(journal.Lock);
    journal.Process.Count(errorCode, replyTime, Probing);
    // Looked up with find, since indexing would create counters for a link never opened.
    const auto link = journal.Links.find({kind, handle});
    if (link != journal.Links.end())
        link->second.Count(errorCode, replyTime, Probing);
    // Added under one lock, so a request and its reply stay neighbours in the ring.
    journal.Add(std::move(requestFrame));
    journal.Add(std::move(replyFrame));
    ++journal.Revision;
}

TLinkCounters JournalCounters()
{
    TJournal &journal = Journal();
    const std::lock_guard lock(journal.Lock);
    return journal.Process.Counters;
}

TLinkCounters JournalCounters(std::uint8_t kind, std::int32_t handle)
{
    TJournal &journal = Journal();
    const std::lock_guard lock(journal.Lock);
    const auto link = journal.Links.find({kind, handle});
    if (link == journal.Links.end()) {
        TLinkCounters none;
        none.Kind = kind;
        return none;
    }
    return link->second.Counters;
}

std::vector<TJournalFrame> JournalFrames()
{
    TJournal &journal = Journal();
    const std::lock_guard lock(journal.Lock);
    std::vector<TJournalFrame> frames;
    frames.reserve(journal.Count);
    // The slot of the oldest frame: with 3 held and Next 3 it is 0, with a full ring and Next 5 it
    // is 5. Adding the size first keeps the unsigned difference from wrapping.
    const std::size_t first = (journal.Next + journal.Frames.size() - journal.Count) % journal.Frames.size();
    for (std::size_t i = 0; i < journal.Count; ++i)
        frames.push_back(journal.Frames[(first + i) % journal.Frames.size()]);
    return frames;
}

std::uint64_t JournalRevision()
{
    TJournal &journal = Journal();
    const std::lock_guard lock(journal.Lock);
    return journal.Revision;
}
