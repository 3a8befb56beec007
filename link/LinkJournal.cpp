#include "link/LinkJournal.h"

#include "abi/DriverCode.h"

#include <algorithm>
#include <bitset>
#include <mutex>

namespace {

struct TJournal {
    std::mutex Lock;
    TLinkCounters Counters;
    std::array<TJournalFrame, JournalFrameCapacity> Frames{};
    std::size_t Next = 0;  // where the next frame goes
    std::size_t Count = 0; // frames held
    std::bitset<RecentWindow> RecentTimeouts;
    std::size_t RecentNext = 0;
    std::uint64_t Revision = 0;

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

thread_local bool Probing = false;

} // namespace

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

void JournalReset(std::uint8_t kind)
{
    TJournal &journal = Journal();
    const std::lock_guard lock(journal.Lock);
    journal.Counters = {};
    journal.Counters.Kind = kind;
    journal.Next = journal.Count = journal.RecentNext = 0;
    journal.RecentTimeouts.reset();
    ++journal.Revision;
}

void JournalExchange(const std::array<std::uint8_t, 8> &request, std::uint8_t errorCode, std::uint8_t status,
                     const std::array<std::uint8_t, 4> &data, std::chrono::system_clock::time_point sent,
                     std::chrono::microseconds replyTime, std::string errorText)
{
    const bool timeout = errorCode == DriverCode::Timeout;
    const bool refused = IsModuleRefusal(errorCode);
    const bool answered = errorCode == 0 || refused;

    TJournalFrame requestFrame{sent, TFrameDirection::Request, request, 8};
    TJournalFrame replyFrame{sent + replyTime, TFrameDirection::Reply, {},       0,
                             errorCode,        std::move(errorText),   replyTime};
    if (errorCode == 0) {
        replyFrame.Bytes = {status, data[0], data[1], data[2], data[3]};
        replyFrame.ByteCount = 5;
    }

    TJournal &journal = Journal();
    const std::lock_guard lock(journal.Lock);
    TLinkCounters &counters = journal.Counters;
    ++counters.Exchanges;
    counters.Timeouts += timeout;
    counters.ChecksumErrors += errorCode == DriverCode::ChecksumError;
    counters.Refusals += refused;
    counters.OtherErrors += errorCode != 0 && !timeout && errorCode != DriverCode::ChecksumError && !refused;
    if (answered) {
        ++counters.Replies;
        counters.TotalReplyTime += replyTime;
        counters.WorstReplyTime = std::max(counters.WorstReplyTime, replyTime);
        std::size_t k = 0;
        while (k < ReplyTimeBoundsMs.size() && replyTime > std::chrono::milliseconds(ReplyTimeBoundsMs[k]))
            ++k;
        ++counters.RepliesByTime[k];
    }
    if (!Probing) {
        journal.RecentTimeouts[journal.RecentNext] = timeout;
        journal.RecentNext = (journal.RecentNext + 1) % RecentWindow;
        counters.RecentTimeouts = static_cast<std::uint32_t>(journal.RecentTimeouts.count());
    }
    journal.Add(std::move(requestFrame));
    journal.Add(std::move(replyFrame));
    ++journal.Revision;
}

TLinkCounters JournalCounters()
{
    TJournal &journal = Journal();
    const std::lock_guard lock(journal.Lock);
    return journal.Counters;
}

std::vector<TJournalFrame> JournalFrames()
{
    TJournal &journal = Journal();
    const std::lock_guard lock(journal.Lock);
    std::vector<TJournalFrame> frames;
    frames.reserve(journal.Count);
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
