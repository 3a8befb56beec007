/*
 * Runs exchanges against a fake driver with scripted error codes and compares what the link
 * journal counted and which frames it kept. OpenKind binds a link and puts its number in Handle,
 * AnswerWithErrors scripts the replies, and Exchange sends one request over that link; the results
 * are read back through JournalCounters and JournalFrames. The script is installed after OpenKind,
 * because opening ends with a reset of the fake driver. One test skips the driver and hands the
 * journal its reply times directly.
 */
#include "link/LinkJournal.h"
#include "link/LinkErrorString.h"
#include "link/ModuleRequest.h"
#include "tests/link/FakeLinkFixture.h"

#include <numeric>
#include <vector>

namespace {

using FakeDriver::Reply;

class LinkJournalTest : public FakeLinkFixture {
protected:
    // Returns the error code instead of checking it, since most scripts here contain failures. The
    // address, status and data bytes are fixed so that a recorded request frame can be compared
    // byte for byte.
    std::uint8_t Exchange(std::uint8_t command, std::uint8_t parameter = 0)
    {
        std::uint8_t status = 0x11, d1 = 1, d2 = 2, d3 = 3, d4 = 4, error = 0;
        TReplyBuffer buffer{};
        ModuleRequest(ikComPort, Handle, 7, command, parameter, status, d1, d2, d3, d4, error, buffer);
        return error;
    }

    // The responder keeps its own position in the list, so a new call starts a new script from its
    // first code. Past the end every exchange succeeds: {0, 4} gives 0, 4, 0, 0 and so on, and an
    // empty list means success throughout.
    void AnswerWithErrors(std::vector<std::int32_t> errors)
    {
        FakeDriver::SetResponder([errors = std::move(errors), next = std::size_t{0}](const auto &) mutable {
            Reply reply;
            reply.Error = reply.Result = next < errors.size() ? errors[next++] : 0;
            reply.Status = 0x20;
            reply.Data = {0xA1, 0xB2, 0xC3, 0xD4};
            return reply;
        });
    }
};

TEST_F(LinkJournalTest, CountsEachKindOfOutcomeSinceTheLinkOpened)
{
    ASSERT_EQ(OpenKind(ikComPort), 0);
    // Ten codes, each landing in one group: 4 twice is two timeouts, 5 a checksum error, 17, 18,
    // 19 and 21 four refusals, 6 one other error, and 0 twice a good reply. The replies are
    // therefore 2 + 4 = 6.
    AnswerWithErrors({0, 4, 5, 17, 18, 19, 21, 6, 4, 0});
    for (int i = 0; i < 10; ++i)
        Exchange(100);

    const TLinkCounters counters = JournalCounters();
    EXPECT_EQ(counters.Kind, ikComPort);
    EXPECT_EQ(counters.Exchanges, 10u);
    EXPECT_EQ(counters.Timeouts, 2u);
    EXPECT_EQ(counters.ChecksumErrors, 1u);
    EXPECT_EQ(counters.Refusals, 4u) << "17, 18, 19 and 21: the module answered no";
    EXPECT_EQ(counters.OtherErrors, 1u);
    EXPECT_EQ(counters.Replies, 6u) << "the good ones and the refusals";
    ASSERT_TRUE(counters.MeanReplyTime().has_value());
    // Reply times are really measured here, so only their relation can be checked, not their
    // values.
    EXPECT_GE(counters.WorstReplyTime, *counters.MeanReplyTime());
    EXPECT_EQ(counters.RecentTimeouts, 2u);
    EXPECT_FALSE(counters.TimeoutsPileUp());

    // A new link starts from nothing.
    std::int32_t handle = Handle;
    LinkClose(ikComPort, handle);
    // Taken after the close, so that the difference found below comes from the opening alone.
    const std::uint64_t before = JournalRevision();
    ASSERT_EQ(OpenKind(ikModbusCom), 0);
    EXPECT_NE(JournalRevision(), before);
    EXPECT_EQ(JournalCounters().Exchanges, 0u);
    EXPECT_EQ(JournalCounters().Kind, ikModbusCom);
    EXPECT_TRUE(JournalFrames().empty());
    // With no reply counted there is nothing to average, and the mean is absent rather than zero.
    EXPECT_FALSE(JournalCounters().MeanReplyTime().has_value());
}

TEST_F(LinkJournalTest, ClassesTheRepliesByTheirTime)
{
    using namespace std::chrono_literals;
    // The exchanges are written into the journal by hand, because exact reply times are needed to
    // hit the edges of the classes.
    JournalReset(ikComPort, 1);
    const auto now = std::chrono::system_clock::now();
    for (const std::chrono::microseconds time : {500us, 1000us, 1001us, 20000us, 2000000us})
        JournalExchange(ikComPort, 1, {}, 0, 0, {}, now, time, {});
    JournalExchange(ikComPort, 1, {}, 4, 0, {}, now, 3s, {}); // a timeout is no reply
    const auto &classes = JournalCounters().RepliesByTime;
    EXPECT_EQ(JournalCounters(ikComPort, 1).RepliesByTime, classes);
    // The upper edge belongs to the class: 500 and 1000 us fall in the first one, 1001 us already
    // in the second.
    EXPECT_EQ(classes[0], 2u); // up to 1 ms
    EXPECT_EQ(classes[1], 1u);
    EXPECT_EQ(classes[4], 1u); // up to 20 ms
    EXPECT_EQ(classes.back(), 1u);
    // Each reply falls in exactly one class: 2 + 1 + 1 + 1 = 5, and the 3 s timeout is in neither
    // sum.
    EXPECT_EQ(std::accumulate(classes.begin(), classes.end(), std::uint64_t{0}), JournalCounters().Replies);
}

// Two links open at once (the gateway's buses): each counts its own exchanges, the process all
// of them since the last open, and a link opened again under its handle starts from nothing.
TEST_F(LinkJournalTest, EachOpenLinkHasItsOwnCounters)
{
    ASSERT_EQ(OpenKind(ikComPort), 0);
    const std::int32_t com = Handle;
    AnswerWithErrors({0, 4, 0});
    for (int i = 0; i < 3; ++i)
        Exchange(100);
    std::int32_t modbus = 0;
    // Opened with LinkOpen and a local handle, because OpenKind would overwrite Handle, which
    // Exchange still needs for the first link.
    ASSERT_EQ(LinkOpen(ikModbusCom, modbus, {}), 0);
    std::uint8_t status = 0, d1 = 0, d2 = 0, d3 = 0, d4 = 0, error = 0;
    TReplyBuffer buffer{};
    AnswerWithErrors({5});
    ModuleRequest(ikModbusCom, modbus, 7, 100, 0, status, d1, d2, d3, d4, error, buffer);
    // Each script is replaced just before the exchange it is meant for, as both links draw their
    // answers from the same responder.
    AnswerWithErrors({4});
    Exchange(100);

    const TLinkCounters ofCom = JournalCounters(ikComPort, com);
    EXPECT_EQ(ofCom.Kind, ikComPort);
    // Three exchanges before the second link was opened and one after it; the timeouts are the
    // second and the fourth of them.
    EXPECT_EQ(ofCom.Exchanges, 4u);
    EXPECT_EQ(ofCom.Timeouts, 2u);
    EXPECT_EQ(ofCom.ChecksumErrors, 0u);
    EXPECT_EQ(ofCom.RecentTimeouts, 2u);
    const TLinkCounters ofModbus = JournalCounters(ikModbusCom, modbus);
    EXPECT_EQ(ofModbus.Kind, ikModbusCom);
    EXPECT_EQ(ofModbus.Exchanges, 1u);
    EXPECT_EQ(ofModbus.ChecksumErrors, 1u);
    EXPECT_EQ(ofModbus.Timeouts, 0u);
    // The opening of the second link restarted the process's count, which then took one exchange
    // on each link.
    EXPECT_EQ(JournalCounters().Exchanges, 2u) << "the process's since the last open";
    EXPECT_EQ(JournalCounters(ikLanConverter, 9).Exchanges, 0u) << "never opened";

    std::int32_t closed = com;
    LinkClose(ikComPort, closed);
    std::int32_t again = 0;
    ASSERT_EQ(LinkOpen(ikComPort, again, {}), 0);
    EXPECT_EQ(JournalCounters(ikComPort, again).Exchanges, 0u);
    EXPECT_EQ(JournalCounters(ikModbusCom, modbus).Exchanges, 1u) << "the other link's stay";
    LinkClose(ikModbusCom, modbus);
    // TearDown closes whatever is open under Handle, so it must name the link that was opened
    // again.
    Handle = again;
}

TEST_F(LinkJournalTest, FramesHoldTheMessagesBothWays)
{
    ASSERT_EQ(OpenKind(ikComPort), 0);
    AnswerWithErrors({0, 4});
    Exchange(200, 1);
    Exchange(0, 16);

    // Each exchange leaves two frames, request then reply, so frames 0 and 1 belong to the first
    // exchange and 2 and 3 to the second.
    const auto frames = JournalFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].Direction, TFrameDirection::Request);
    // The request in its order of sending: address, command, parameter, status, then D1 to D4.
    // Bytes may hold more than the message, so only the first ByteCount of them are compared.
    EXPECT_EQ(std::vector(frames[0].Bytes.begin(), frames[0].Bytes.begin() + frames[0].ByteCount),
              (std::vector<std::uint8_t>{7, 200, 1, 0x11, 1, 2, 3, 4}));
    EXPECT_EQ(frames[1].Direction, TFrameDirection::Reply);
    EXPECT_EQ(std::vector(frames[1].Bytes.begin(), frames[1].Bytes.begin() + frames[1].ByteCount),
              (std::vector<std::uint8_t>{0x20, 0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_EQ(frames[1].ErrorCode, 0);
    EXPECT_GE(frames[1].Time, frames[0].Time);
    // A timeout still gets its reply frame, empty but carrying the error code, so the pairing of
    // frames holds for failed exchanges too.
    EXPECT_EQ(frames[3].ByteCount, 0) << "no reply came";
    EXPECT_EQ(frames[3].ErrorCode, 4);
}

// The text is taken from the driver that gave the code, when it gave it: once the link is closed
// no driver is bound to ask.
TEST_F(LinkJournalTest, AFrameKeepsTheTextOfItsErrorAfterTheLinkClosed)
{
    ASSERT_EQ(OpenKind(ikComPort), 0);
    AnswerWithErrors({0, 4});
    Exchange(200);
    Exchange(200);
    // Fetched while the driver is bound. The check after the close shows that asking again gives
    // something else, so a match in the frame proves that the text was stored with it.
    const std::string text = LinkErrorString(ikComPort, 4);
    ASSERT_FALSE(text.empty());
    std::int32_t handle = Handle;
    LinkClose(ikComPort, handle);
    ASSERT_NE(LinkErrorString(ikComPort, 4), text) << "nothing bound answers for the code any more";

    const auto frames = JournalFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[1].ErrorText, "") << "a good reply has no error";
    EXPECT_EQ(frames[3].ErrorText, text);
}

// A bus search asks addresses where no module may be: its silence is counted and kept, but is
// not the module's trouble.
TEST_F(LinkJournalTest, ProbesDoNotMakeTimeoutsPileUp)
{
    ASSERT_EQ(OpenKind(ikComPort), 0);
    // Enough timeouts for a whole window of probes and the two ordinary exchanges after it; with a
    // shorter script the last two would succeed.
    AnswerWithErrors(std::vector<std::int32_t>(RecentWindow + 2, 4));
    {
        // Probing lasts as long as this object lives, so the inner block must end before the
        // ordinary exchanges start.
        const TJournalProbing probing;
        for (std::size_t i = 0; i < RecentWindow; ++i)
            Exchange(200);
    }
    TLinkCounters counters = JournalCounters();
    EXPECT_EQ(counters.Timeouts, RecentWindow);
    EXPECT_EQ(counters.RecentTimeouts, 0u);
    EXPECT_FALSE(counters.TimeoutsPileUp());
    EXPECT_EQ(JournalFrames().size(), 2 * RecentWindow) << "the probes' frames are kept";

    Exchange(200);
    Exchange(200);
    counters = JournalCounters();
    EXPECT_EQ(counters.RecentTimeouts, 2u) << "outside the probing, silence counts again";
}

TEST_F(LinkJournalTest, KeepsTheLastFramesAndWarnsWhenTimeoutsPileUp)
{
    ASSERT_EQ(OpenKind(ikComPort), 0);
    AnswerWithErrors({});
    // Thirty exchanges more than fit at two frames each, so the 60 oldest frames are pushed out
    // and the request with parameter 30 becomes the first one kept.
    const std::size_t exchanges = JournalFrameCapacity / 2 + 30;
    for (std::size_t i = 0; i < exchanges; ++i)
        Exchange(100, static_cast<std::uint8_t>(i));
    auto frames = JournalFrames();
    ASSERT_EQ(frames.size(), JournalFrameCapacity);
    EXPECT_EQ(frames.front().Bytes[2], 30) << "the oldest kept is the request of exchange 30";
    EXPECT_EQ(frames.back().Direction, TFrameDirection::Reply);

    // Three timeouts among the last ten warn; they age out as good exchanges follow.
    AnswerWithErrors({4, 0, 4, 0, 4});
    for (int i = 0; i < 5; ++i)
        Exchange(100);
    EXPECT_TRUE(JournalCounters().TimeoutsPileUp());
    AnswerWithErrors({});
    // With a window of ten these are eight good exchanges. The window then still reaches back over
    // the last two of the five before, 0 and 4, which leaves one timeout.
    for (std::size_t i = 0; i < RecentWindow - 2; ++i)
        Exchange(100);
    EXPECT_EQ(JournalCounters().RecentTimeouts, 1u);
    EXPECT_FALSE(JournalCounters().TimeoutsPileUp());
}

} // namespace
