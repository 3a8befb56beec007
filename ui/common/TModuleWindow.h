#pragma once

#include "core/TData.h"
#include "ui/common/LinkJob.h"
#include "ui/common/LinkPolling.h"

#include <QDialog>
#include <QElapsedTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QStatusBar;
class QTimer;
class QVBoxLayout;

// The frame of every window that talks to the module: the window's body above a status bar of
// one panel, the check of the link, an optional polling timer, and the window's jobs.
//
// The window never waits for the module: a tick, a handler's exchanges, each runs as one job on
// the link's thread (LinkJob.h) and what it shows comes back to the window's thread. While a
// handler's job runs, a second one does not start (StartJob is false) and no tick starts; a tick
// in flight when a handler starts its job runs first. A close asked for during a job stops its
// further requests and takes effect when the exchange that runs returns.
//
// A work runs on the link's thread and may outlive the derived window's members while the window
// is destroyed (the frame waits for it only in its own destructor): it uses copies of what it
// needs, and hands what it changed back in the closure it returns.
//
// The timer Timer1 starts the tick: TickJob, or Timer1Timer at once when there is no job for it.
// It never starts a tick while one runs, and a tick lasts until its result is shown. A window
// that polls every few milliseconds instead keeps its reading on the link's thread
// (StartLinkPolling), where only what changes is handed to the window.
class TModuleWindow : public QDialog {
    Q_OBJECT

public:
    TData *Data = nullptr; // not owned

    QStatusBar *StatusBar1;
    QTimer *Timer1 = nullptr; // only in the windows that poll

    QString StatusPanelText() const;
    bool TickRunning() const { return InTick; }
    // A tick or a handler's job runs or waits to be shown (the link polling is not counted).
    bool JobRunning() const { return InTick || HandlerJob || Jobs.Running() || TickJobs.Running(); }
    // The window's reading repeats on the link's thread.
    bool LinkPollingRunning() const { return LinkPolling.Running(); }
    TLinkPolling::TCounts LinkPollingCounts() const { return LinkPolling.Counts(); }

protected:
    TModuleWindow(const QString &caption, QWidget *parent);
    ~TModuleWindow() override;

    // The window's controls and buttons go here.
    QVBoxLayout *BodyLayout() const { return Body; }
    void SetStatus(const QString &text);
    // True, with the text " Připojení k modulu není inicializováno." shown, when there is no link.
    bool ReportMissingLink();
    // Creates Timer1, running from now on with the given interval.
    void StartPolling(int intervalMs);
    // For a tick that rests the timer while it runs: the next period starts when it resumes.
    void PausePolling();
    void ResumePolling();

    // A handler's exchanges as one job on the window's link; finished runs on the window's thread
    // after what the job shows. False, with nothing started, while another handler's job runs or
    // there is no link.
    bool StartJob(TLinkJobs::TWork work, std::function<void()> finished = {});
    // The same for the job that opens the link, on a thread of the window's own.
    bool StartJobAlone(TLinkJobs::TWork work, std::function<void()> finished = {});
    bool HandlerJobRunning() const { return HandlerJob; }
    // The running handler's job issues no further request; after runs once it has ended (at once
    // when none runs). A tick goes on: only the close stops it.
    void StopJobs(std::function<void()> after = {});
    // Runs after now, or once the handler's job that runs has ended.
    void AfterHandlerJob(std::function<void()> after);

    // The window's reading repeated on the link's thread until the window closes.
    bool StartLinkPolling(std::chrono::milliseconds interval, TLinkPolling::TPace pace,
                          TLinkPolling::TRead read);

    // Runs each time the window is shown, once its controls are in place.
    virtual void FormShow() {}
    virtual void Timer1Timer() {}
    // The tick as one job, when the window has one and the link is ready; otherwise the tick is
    // Timer1Timer, run at once.
    virtual std::optional<TLinkJobs::TWork> TickJob() { return std::nullopt; }

    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void RunTick();
    void EndTick();
    void HandlerJobEnded();
    void CloseIfIdle();

    QVBoxLayout *Body;
    QLabel *StatusPanel;
    bool InTick = false;
    bool HandlerJob = false;
    std::vector<std::function<void()>> AfterJobs;
    std::optional<int> CloseWhenIdle; // asked for during a job
    bool PollingStopped = true;
    std::uint64_t TicksRun = 0;
    bool PollingResumed = false; // during the running tick
    QElapsedTimer TickTook;
    TLinkJobs Jobs{this};     // the handlers'
    TLinkJobs TickJobs{this}; // stopped apart from them, by the close only
    TLinkPolling LinkPolling{this};
};
