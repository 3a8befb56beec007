#pragma once

#include "core/TData.h"
#include "ui/common/LinkJob.h"
#include "ui/common/LinkPolling.h"

#include <QDialog>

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
// The window never waits for the module: a handler's exchanges run as one job on the link's
// thread (LinkJob.h), the window's tick as a reading repeated there (LinkPolling.h), and what
// they show comes back to the window's thread. While a handler's job runs, a second one does not
// start (StartJob is false); the readings and the handlers' jobs take turns on the link's queue,
// so no reading runs inside a job. A close asked for during a job or a reading stops its further
// requests and takes effect when the exchange that runs returns.
//
// A work runs on the link's thread and may outlive the derived window's members while the window
// is destroyed (the frame waits for it only in its own destructor): it uses copies of what it
// needs, and hands what it changed back in the closure it returns.
//
// The timer Timer1 calls Timer1Timer, which starts the window's reading (StartLinkPolling) once
// the link is ready and otherwise says there is none, at the timer's rate.
class TModuleWindow : public QDialog {
    Q_OBJECT

public:
    TData *Data = nullptr; // not owned

    QStatusBar *StatusBar1;
    QTimer *Timer1 = nullptr; // only in the windows that poll

    QString StatusPanelText() const;
    // A handler's job runs or waits to be shown (the readings are not counted).
    bool JobRunning() const { return HandlerJob || Jobs.Running(); }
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
    // Never while a handler's job runs; it asks nothing of the module itself but starts the
    // window's reading on the link's thread, or says there is no link.
    virtual void Timer1Timer() {}

    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void RunTick();
    void HandlerJobEnded();
    void CloseIfIdle();

    QVBoxLayout *Body;
    QLabel *StatusPanel;
    bool HandlerJob = false;
    std::vector<std::function<void()>> AfterJobs;
    std::optional<int> CloseWhenIdle; // asked for during a job
    bool PollingStopped = true;
    TLinkJobs Jobs{this};
    TLinkPolling LinkPolling{this};
};
