/*
 * Tests how a module window shares the link's thread between a repeating tick and the jobs its
 * handlers start, and how closing or destroying the window ends that work. A window subclass
 * supplies both kinds of work: on the link's thread they write to a locked log and atomic
 * counters, and the function each work returns updates plain counters on the window's side. The
 * tests wait with qWaitFor, which keeps the event loop running so that these functions can arrive,
 * and then judge the order from a copy of the log. Two further tests cover the first focus and the
 * message for a missing link.
 */
#include "tests/fakes/FakeModule.h"

#include "ui/common/TModuleWindow.h"
#include "ui/config/TForm12.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What the works did on the link's thread, in order.
class WorkLog {
public:
    void Add(const std::string &entry)
    {
        const std::lock_guard lock(Mutex);
        Entries.push_back(entry);
    }
    // Returns a snapshot by value, so a test can hold iterators into it while ticks go on
    // appending to the original.
    std::vector<std::string> Copy() const
    {
        const std::lock_guard lock(Mutex);
        return Entries;
    }

private:
    // Mutable so that the const Copy() can lock it too.
    mutable std::mutex Mutex;
    std::vector<std::string> Entries;
};

// A window whose tick is a job that rests the timer, as the analog monitor's does, and whose
// handler runs a job of a given length, as a calibration step with its settle pause does.
class JobWindow : public TModuleWindow {
public:
    JobWindow() : TModuleWindow(QStringLiteral("Test"), nullptr)
    {
        // A writing button before the first input control in tab order.
        BodyLayout()->addWidget(Write = new QPushButton(QStringLiteral("Zapsat"), this));
        BodyLayout()->addWidget(Input = new QLineEdit(this));
    }

    using TModuleWindow::AfterHandlerJob;
    using TModuleWindow::HandlerJobRunning;
    using TModuleWindow::ReportMissingLink;
    using TModuleWindow::StartJob;
    using TModuleWindow::StopJobs;

    // A handler's job of steps, each waiting stepMs on the link's thread, checking the stop first.
    bool StartSteps(int steps, std::chrono::milliseconds stepMs)
    {
        // The log is captured as a shared pointer, so it can be read after the window is gone. The
        // counters are reached through this, so the window has to outlive the running work.
        return StartJob([this, steps, stepMs, log = Log](const TLinkJob &job) -> std::function<void()> {
            log->Add("handler begins");
            // The stop is looked at between steps only; a step under way sleeps to its end. With
            // 100 steps of 20 ms a stop takes effect within about 20 ms instead of after 2 s.
            for (int k = 0; k < steps && !job.Stopped(); ++k) {
                // True only while a step sleeps. Ticks look at it to detect that they run inside a
                // job, and tests wait for it to know that a step is under way.
                InHandler = true;
                std::this_thread::sleep_for(stepMs);
                InHandler = false;
            }
            // The stop is asked for again after the loop, so one that arrives during the last step
            // is logged as well. The test with a single 300 ms step depends on this.
            log->Add(job.Stopped() ? "handler stopped" : "handler ends");
            return [this] { ++HandlersShown; };
        });
    }

    std::shared_ptr<WorkLog> Log = std::make_shared<WorkLog>();
    std::atomic<bool> InHandler = false;
    std::atomic<int> TickDepth = 0;
    std::atomic<int> DeepestTick = 0;
    std::atomic<int> TicksInsideAHandler = 0;
    // Length of a tick, as a number of 1 ms sleeps. The loop on the link's thread reads it at each
    // turn, hence atomic.
    std::atomic<int> TickMs = 5;
    std::atomic<int> TickWorks = 0;
    // These plain counters change only in the functions the works return, so they need no atomics,
    // unlike the ones above that the works themselves change.
    int TicksShown = 0;
    int TicksShownDuringAHandler = 0;
    int HandlersShown = 0;
    QPushButton *Write;
    QLineEdit *Input;

    // The window's tick as a reading on the link's thread, every intervalMs after the last ended.
    bool StartTicks(int intervalMs)
    {
        return StartLinkPolling(std::chrono::milliseconds(intervalMs), TLinkPolling::TPace::AfterReading,
                                [this, log = Log](const TLinkPolling::TStopped &stopped) -> std::function<void()> {
                                    // The increment yields the number of ticks inside the work,
                                    // this one included: 1 when it is alone, 2 if another had
                                    // entered and not yet left.
                                    const int depth = ++TickDepth;
                                    DeepestTick = std::max(DeepestTick.load(), depth);
                                    TicksInsideAHandler += InHandler ? 1 : 0;
                                    ++TickWorks;
                                    log->Add("tick");
                                    // Sleeping in 1 ms pieces lets a stop end the tick after the
                                    // current piece, so a tick of 200 ms need not be sat out.
                                    for (int k = 0; k < TickMs && !stopped(); ++k)
                                        std::this_thread::sleep_for(1ms);
                                    --TickDepth;
                                    return [this] {
                                        ++TicksShown;
                                        TicksShownDuringAHandler += HandlerJobRunning() ? 1 : 0;
                                    };
                                });
    }
};

// Connects the fake link before the window gets its data, since a window without a link refuses to
// start jobs. Each test gets a fresh window that is already shown.
class TModuleWindowJobs : public FakeLinkTest {
protected:
    void SetUp() override
    {
        FakeLinkTest::SetUp();
        Connect();
        Window.Data = &Data;
        Window.show();
    }

    void TearDown() override
    {
        // The close is completed only once the running work has returned, so the window's
        // disappearance is awaited before the base class takes its part down. If the test has
        // closed the window already, the wait ends at once.
        Window.reject();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Window.isVisible(); }, 5000));
        FakeLinkTest::TearDown();
    }

    JobWindow Window;
};

TEST_F(TModuleWindowJobs, ATickNeverOverlapsAnotherAndNeverRunsInsideAHandlersJob)
{
    ASSERT_TRUE(Window.StartTicks(1));
    // Waiting for three shown ticks makes sure the polling is really going before the handler's
    // job is put in its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window.TicksShown >= 3; }, 5000));
    // The handler's job: five steps of 100 ms, as long as the calibration's settle pause.
    ASSERT_TRUE(Window.StartSteps(5, 100ms));
    EXPECT_FALSE(Window.StartSteps(1, 1ms)) << "no second handler's job meanwhile";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window.HandlersShown == 1; }, 5000));
    // One copy serves all the iterators below; each call of Copy() returns a different vector.
    const std::vector<std::string> log = Window.Log->Copy();
    const auto begins = std::find(log.begin(), log.end(), "handler begins");
    ASSERT_NE(begins, log.end());
    ASSERT_NE(begins + 1, log.end());
    // Ticks of about 5 ms with 1 ms between them would fit dozens of times into the 500 ms job, so
    // one that broke in would stand between the two entries.
    EXPECT_EQ(*(begins + 1), "handler ends") << "no tick between the handler's steps";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window.TicksShown >= 10; }, 5000)) << "the ticks go on";
    EXPECT_EQ(Window.DeepestTick, 1);
    EXPECT_EQ(Window.TicksInsideAHandler, 0);
    EXPECT_LE(Window.TicksShownDuringAHandler, 1) << "only the reading in flight when the job was queued";
}

TEST_F(TModuleWindowJobs, ATickInFlightWhenAHandlerStartsRunsFirst)
{
    // A tick of 50 ms leaves time to start the handler's job while that tick is still running.
    Window.TickMs = 50;
    ASSERT_TRUE(Window.StartTicks(1));
    // A depth of 1 means that the first tick has entered its work and not left it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window.TickDepth == 1; }, 5000));
    ASSERT_TRUE(Window.StartSteps(1, 1ms));
    bool afterRan = false;
    Window.AfterHandlerJob([&] { afterRan = true; });
    EXPECT_FALSE(afterRan) << "after the handler's job only";
    ASSERT_TRUE(QTest::qWaitFor([&] { return afterRan; }, 5000));
    const std::vector<std::string> log = Window.Log->Copy();
    const auto handler = std::find(log.begin(), log.end(), "handler begins");
    ASSERT_NE(handler, log.end());
    ASSERT_NE(handler, log.begin());
    EXPECT_EQ(*(handler - 1), "tick");
    // The position after it exists: the function given to AfterHandlerJob has run, so the job has
    // already written its last entry.
    EXPECT_EQ(*(handler + 1), "handler ends") << "no tick inside it";
}

// "Zrušit": the handler's job asks for no further step; the ticks go on.
TEST_F(TModuleWindowJobs, AStoppedHandlersJobEndsAfterItsStepAndTheTicksGoOn)
{
    ASSERT_TRUE(Window.StartTicks(1));
    ASSERT_TRUE(Window.StartSteps(100, 20ms));
    // Stopping only once a step is under way makes this a stop in the middle, with most of the 100
    // steps still ahead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window.InHandler.load(); }, 5000));
    bool stopped = false;
    Window.StopJobs([&] { stopped = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, 5000));
    EXPECT_FALSE(Window.HandlerJobRunning());
    const std::vector<std::string> log = Window.Log->Copy();
    EXPECT_NE(std::find(log.begin(), log.end(), "handler stopped"), log.end());
    EXPECT_EQ(Window.HandlersShown, 1) << "what the stopped job shows still comes back";
    // The count at this moment is the baseline; three more shown ticks prove that the stop ended
    // the handler's job and not the polling.
    const int shown = Window.TicksShown;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window.TicksShown > shown + 2; }, 5000)) << "the ticks go on";
    EXPECT_TRUE(Window.StartSteps(1, 1ms)) << "the next handler's job runs";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window.HandlersShown == 2; }, 5000));
}

TEST_F(TModuleWindowJobs, ACloseDuringATickTakesEffectWhenItReturns)
{
    Window.TickMs = 200;
    ASSERT_TRUE(Window.StartTicks(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window.TickDepth == 1; }, 5000));
    Window.reject();
    EXPECT_TRUE(Window.isVisible()) << "the tick is still running";
    EXPECT_FALSE(Window.StartSteps(1, 1ms)) << "no job starts while closing";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window.isVisible(); }, 5000));
    EXPECT_EQ(Window.result(), QDialog::Rejected);
    EXPECT_FALSE(Window.LinkPollingRunning());
    // 30 ms is many times the 1 ms interval, so polling that was still alive would have begun a
    // second tick by now.
    QTest::qWait(30);
    EXPECT_EQ(Window.TickWorks, 1) << "no tick after the close";
}

TEST_F(TModuleWindowJobs, ACloseDuringAHandlersJobStopsItsFurtherSteps)
{
    ASSERT_TRUE(Window.StartSteps(100, 20ms));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window.InHandler.load(); }, 5000));
    Window.reject();
    EXPECT_TRUE(Window.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window.isVisible(); }, 5000));
    const std::vector<std::string> log = Window.Log->Copy();
    EXPECT_NE(std::find(log.begin(), log.end(), "handler stopped"), log.end());
}

// CPU time used by the calling thread alone, in milliseconds: 2 s and 500000000 ns give 2500. A
// blocked thread adds next to nothing to it, which tells waiting from spinning.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// As when the application quits during a long wait and its windows go: the window's end stops its
// job and waits for it to return without spinning; nothing comes back to it.
class TModuleWindowEnd : public FakeLinkTest {};

TEST_F(TModuleWindowEnd, AWindowDestroyedDuringAJobWaitsForItWithoutSpinning)
{
    Connect();
    // Held by pointer so that the test chooses the moment of destruction.
    auto window = std::make_unique<JobWindow>();
    window->Data = &Data;
    window->show();
    ASSERT_TRUE(window->StartSteps(1, 300ms));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->InHandler.load(); }, 5000));
    const std::shared_ptr<WorkLog> log = window->Log;
    const auto began = std::chrono::steady_clock::now();
    const double cpuBefore = ThreadCpuMs();
    window.reset();
    const double cpuMs = ThreadCpuMs() - cpuBefore;
    // The step lasts 300 ms; the lower bound of 200 ms allows for the time between seeing the step
    // begin and starting the clock.
    EXPECT_GE(std::chrono::steady_clock::now() - began, 200ms) << "the end waited for the job";
    EXPECT_LT(cpuMs, 50.0) << "and did not spin meanwhile";
    // Runs the event loop once more, so that anything still queued for the destroyed window would
    // show itself here.
    QTest::qWait(20);
    EXPECT_EQ(log->Copy().back(), "handler stopped") << "asked for no further step";
}

TEST(TModuleWindow, OpensWithTheFocusOnTheFirstInputNeverOnAButton)
{
    JobWindow window;
    window.show();
    EXPECT_EQ(window.focusWidget(), window.Input);

    TForm12 address;
    address.show();
    EXPECT_EQ(address.focusWidget(), address.Edit1) << "Space must not press \"Zapsat\"";
}

TEST(TModuleWindow, SaysWhenThereIsNoLink)
{
    JobWindow window;
    TData data{};
    SetDataDefaults(&data);
    // Both ways of having no link: no data at all, and data at its defaults without a connection.
    for (TData *shown : {static_cast<TData *>(nullptr), &data}) {
        window.Data = shown;
        EXPECT_TRUE(window.ReportMissingLink());
        EXPECT_EQ(window.StatusPanelText(), QStringLiteral(" Připojení k modulu není inicializováno."));
        EXPECT_FALSE(window.StartSteps(1, 1ms)) << "no job without a link";
    }
    // The window still points to this data from the last turn of the loop, so changing the fields
    // is enough for it to see a link.
    data.Connected = true;
    data.LinkHandle = 3;
    EXPECT_FALSE(window.ReportMissingLink());
}

} // namespace
