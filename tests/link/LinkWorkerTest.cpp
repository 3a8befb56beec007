/*
 * Checks on which thread a link's driver is called and which link a call reaches when several are
 * open. Plain calls such as ModuleRequest run on the caller's thread, while work given to LinkPost
 * or LinkPostAt runs on the link's worker. The fake driver logs every call with its thread and
 * request, and AnswerWithD1 makes it echo D1, so each answer can be matched to its question. Links
 * are opened with LinkOpen rather than OpenKind, which would reset the log and lose the Init call.
 */
#include "tests/link/FakeLinkFixture.h"

#include "link/LinkWorker.h"
#include "link/ModuleRequest.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <vector>
#include <set>
#include <thread>

namespace {

class LinkWorkerTest : public FakeLinkFixture {
protected:
    // One exchange whose D1 comes back as the reply's D1.
    std::uint8_t Echo(std::uint8_t d1)
    {
        // AnswerWithD1 must be in force before this runs. ModuleRequest writes the reply over d1,
        // so the value returned is the driver's answer and not the argument.
        std::uint8_t status = 0, d2 = 0, d3 = 0, d4 = 0, errorCode = 0;
        TReplyBuffer reply;
        ModuleRequest(ikComPort, Handle, 1, 0, 0, status, d1, d2, d3, d4, errorCode, reply);
        EXPECT_EQ(errorCode, 0);
        return d1;
    }
};

// A set with a single id means that all calls logged so far came from one thread.
std::set<std::thread::id> ThreadsOfCalls()
{
    std::set<std::thread::id> threads;
    for (const FakeDriver::Call &call : FakeDriver::Calls())
        threads.insert(call.Thread);
    return threads;
}

void AnswerWithD1()
{
    FakeDriver::SetResponder([](const std::array<std::uint8_t, 8> &request) {
        FakeDriver::Reply reply;
        // Element 4 of a request is D1, after address, command, parameter and status.
        reply.Data[0] = request[4];
        return reply;
    });
}

TEST_F(LinkWorkerTest, APlainCallerCallsTheDriverOnItsOwnThreadAndTwoCallersGetTheirOwnAnswers)
{
    AnswerWithD1();
    ASSERT_EQ(LinkOpen(ikComPort, Handle, {}), 0);
    ASSERT_EQ(LinkSetConfig(ikComPort, Handle, 9600, 100, 2, 0), 0);
    for (std::uint8_t d1 : {4, 5})
        EXPECT_EQ(Echo(d1), d1);
    // Compared before the second thread starts, while the log holds only calls made from here.
    EXPECT_EQ(ThreadsOfCalls(), std::set<std::thread::id>{std::this_thread::get_id()})
        << "Init, SetConfig and Send without a hand-over";

    constexpr int Exchanges = 50;
    // Both threads add to it, hence atomic.
    std::atomic<int> mismatches = 0;
    std::thread other([&] {
        // This thread sends 100 to 149 and the main one 0 to 49. The ranges do not overlap, so an
        // answer handed to the wrong caller shows up as a mismatch.
        for (int k = 0; k < Exchanges; ++k)
            mismatches += Echo(static_cast<std::uint8_t>(100 + k)) != 100 + k;
    });
    for (int k = 0; k < Exchanges; ++k)
        mismatches += Echo(static_cast<std::uint8_t>(k)) != k;
    // Joined before the close, so that the link stays open for as long as the other thread uses
    // it.
    other.join();
    std::int32_t handle = Handle;
    ASSERT_EQ(LinkClose(ikComPort, handle), 0);
    EXPECT_EQ(mismatches, 0);
    // Fifty from each thread and the two single ones before them, 102 in all.
    EXPECT_EQ(FakeDriver::CallsOf("Send").size(), 2u * Exchanges + 2);
}

// Whoever opened the link: the work a window queues calls the driver on the link's worker, in
// the order it was queued, work queued for later after it; a plain caller calls on its own thread.
TEST_F(LinkWorkerTest, QueuedWorkCallsTheDriverOnTheLinksWorkerInItsOrder)
{
    AnswerWithD1();
    ASSERT_EQ(LinkOpen(ikComPort, Handle, {}), 0);
    std::promise<void> done;
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    // Queued before 8 and 9 but due 20 ms from now, so its place at the end comes from its time
    // and not from the order of posting.
    ASSERT_TRUE(LinkPostAt(ikComPort, Handle, later, [&] {
        EXPECT_EQ(Echo(12), 12);
        done.set_value();
    }));
    // d1 is captured by value, because the work may run after the loop variable has gone.
    for (std::uint8_t d1 : {8, 9})
        ASSERT_TRUE(LinkPost(ikComPort, Handle, [this, d1] { EXPECT_EQ(Echo(d1), d1); }));
    std::thread other([this] { EXPECT_EQ(Echo(10), 10); });
    // Read before the join, after which the thread object no longer has the id.
    const std::thread::id otherId = other.get_id();
    other.join();
    // Waits for the delayed work, the last to run, so that the link is not closed while work is
    // still queued.
    done.get_future().wait();
    std::int32_t handle = Handle;
    ASSERT_EQ(LinkClose(ikComPort, handle), 0);
    EXPECT_FALSE(LinkPost(ikComPort, handle, [] {})) << "no such link any more";

    const auto sends = FakeDriver::CallsOf("Send");
    ASSERT_EQ(sends.size(), 4u);
    std::map<int, std::thread::id> threadOfD1;
    std::vector<int> order;
    for (const FakeDriver::Call &send : sends) {
        threadOfD1[send.Request.at(4)] = send.Thread;
        order.push_back(send.Request.at(4));
    }
    const std::thread::id self = std::this_thread::get_id();
    EXPECT_EQ(FakeDriver::CallsOf("Init").at(0).Thread, self);
    EXPECT_NE(threadOfD1[8], self) << "the worker";
    EXPECT_EQ(threadOfD1[9], threadOfD1[8]);
    EXPECT_EQ(threadOfD1[12], threadOfD1[8]);
    EXPECT_EQ(threadOfD1[10], otherId) << "a plain caller";
    EXPECT_EQ(order.back(), 12) << "the work queued for later came last";
    // Only 8 and 9 have a fixed order between them. The 10 comes from a thread that does not pass
    // through the queue and may fall anywhere around them.
    EXPECT_LT(std::find(order.begin(), order.end(), 8), std::find(order.begin(), order.end(), 9));
    EXPECT_EQ(FakeDriver::CallsOf("Done").at(0).Thread, self);
}

// The last holder of a link may be its own worker: closed by the worker's own work, the link goes
// there and the thread ends by itself once that work returns.
TEST_F(LinkWorkerTest, ALinkClosedOnItsOwnWorkerEndsThere)
{
    AnswerWithD1();
    ASSERT_EQ(LinkOpen(ikComPort, Handle, {}), 0);
    std::promise<std::int32_t> afterClose;
    // The work closes through its own copy of the handle. The member Handle keeps the old number,
    // which the send below and the later LinkPost use to show that the link is gone.
    ASSERT_TRUE(LinkPost(ikComPort, Handle, [&, handle = Handle]() mutable {
        EXPECT_EQ(Echo(1), 1);
        EXPECT_EQ(LinkClose(ikComPort, handle), 0);
        TReplyBuffer reply;
        std::int32_t status = 0, error = 0;
        const std::int32_t request[KV_MODBUS_REQUEST_ENTRIES] = {};
        afterClose.set_value(LinkSend(ikComPort, Handle, request, reply, status, error));
    }));
    // Getting the value waits for the worker, so the checks after it see the link already closed.
    EXPECT_EQ(afterClose.get_future().get(), LinkNotBound);
    EXPECT_FALSE(LinkPost(ikComPort, Handle, [] {}));
    EXPECT_EQ(FakeDriver::CallsOf("Done").size(), 1u);
}

// Both drivers issue the same handle; each link keeps its own library, handle and calls.
TEST_F(LinkWorkerTest, TwoLinksOfTwoKindsAreOpenAtOnceAndEachReachesItsOwnDriver)
{
    AnswerWithD1();
    std::int32_t comHandle = 0;
    std::int32_t lanHandle = 0;
    ASSERT_EQ(LinkOpen(ikComPort, comHandle, {}), 0);
    ASSERT_EQ(LinkOpen(ikLanConverter, lanHandle, {}), 0);
    ASSERT_EQ(comHandle, lanHandle);
    // Clears the Init calls from the log; the responder is then set again for the exchanges that
    // follow.
    FakeDriver::Reset();
    AnswerWithD1();
    for (std::uint8_t k = 1; k <= 3; ++k) {
        for (const std::uint8_t kind : {ikComPort, ikLanConverter}) {
            // Kind and round together make each value unique, so an echo also shows which exchange
            // it belongs to.
            std::uint8_t status = 0, d1 = static_cast<std::uint8_t>(10 * kind + k), d2 = 0, d3 = 0, d4 = 0;
            std::uint8_t errorCode = 0;
            TReplyBuffer reply;
            // comHandle serves for both kinds, as the two numbers are equal: the kind alone must
            // lead to the right driver.
            ModuleRequest(kind, comHandle, 1, 0, 0, status, d1, d2, d3, d4, errorCode, reply);
            EXPECT_EQ(errorCode, 0);
            EXPECT_EQ(d1, 10 * kind + k);
        }
    }
    const auto sends = FakeDriver::CallsOf("Send");
    ASSERT_EQ(sends.size(), 6u);
    // The inner loop sends over the COM link first and the LAN link second, so even positions in
    // the log belong to the COM driver.
    for (std::size_t k = 0; k < sends.size(); ++k)
        EXPECT_EQ(sends[k].Prefix, k % 2 == 0 ? "KCOM310" : "KLX3310") << k;

    // One closes; the other goes on.
    ASSERT_EQ(LinkClose(ikComPort, comHandle), 0);
    EXPECT_FALSE(IsLoaded(FakeFile(FakeDriver::CompleteFolder(), ikComPort)));
    EXPECT_TRUE(IsLoaded(FakeFile(FakeDriver::CompleteFolder(), ikLanConverter)));
    std::uint8_t status = 0, d1 = 77, d2 = 0, d3 = 0, d4 = 0, errorCode = 0;
    TReplyBuffer reply;
    ModuleRequest(ikLanConverter, lanHandle, 1, 0, 0, status, d1, d2, d3, d4, errorCode, reply);
    EXPECT_EQ(d1, 77);
    ASSERT_EQ(LinkClose(ikLanConverter, lanHandle), 0);
    EXPECT_FALSE(IsLoaded(FakeFile(FakeDriver::CompleteFolder(), ikLanConverter)));
}

// Two links of one kind share its library, which stays until the last is closed.
TEST_F(LinkWorkerTest, TwoLinksOfOneKindShareItsLibrary)
{
    std::int32_t first = 0;
    std::int32_t second = 0;
    // Gives the two links different numbers. With the same number the second would take the place
    // of the first, as the next test shows.
    FakeDriver::SetIssuedHandle(1);
    ASSERT_EQ(LinkOpen(ikModbusCom, first, {}), 0);
    FakeDriver::SetIssuedHandle(2);
    ASSERT_EQ(LinkOpen(ikModbusCom, second, {}), 0);
    ASSERT_EQ(LinkClose(ikModbusCom, first), 0);
    EXPECT_TRUE(IsLoaded(FakeFile(FakeDriver::CompleteFolder(), ikModbusCom)));
    EXPECT_EQ(LinkSetConfig(ikModbusCom, 1, 9600, 100, 2, 0), LinkNotBound) << "the closed one";
    EXPECT_EQ(LinkSetConfig(ikModbusCom, second, 9600, 100, 2, 0), 0);
    ASSERT_EQ(LinkClose(ikModbusCom, second), 0);
    EXPECT_FALSE(IsLoaded(FakeFile(FakeDriver::CompleteFolder(), ikModbusCom)));
}

// A link its caller never closed: the driver issues its handle again, to the new link.
TEST_F(LinkWorkerTest, AHandleIssuedAgainBelongsToTheNewLinkAndTheLeftOverOneGoes)
{
    std::int32_t left = 0;
    ASSERT_EQ(LinkOpen(ikComPort, left, {}), 0);
    ASSERT_EQ(LinkOpen(ikComPort, Handle, {}), 0);
    // The rest of the test depends on this: one number that stands for two openings.
    ASSERT_EQ(Handle, left);
    AnswerWithD1();
    EXPECT_EQ(Echo(3), 3);
    ASSERT_EQ(LinkClose(ikComPort, Handle), 0);
    // The loader counts loads of a library, so a single close unloads it only if the load of the
    // replaced link was released as well.
    EXPECT_FALSE(IsLoaded(FakeFile(FakeDriver::CompleteFolder(), ikComPort))) << "both loads released";
    EXPECT_EQ(LinkClose(ikComPort, left), LinkNotBound) << "nothing left under the handle";
}

} // namespace
