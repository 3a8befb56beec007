#pragma once

#include "core/TData.h"
#include "ui/common/LinkJob.h"

#include <QDialog>
#include <QElapsedTimer>

#include <cstdint>
#include <optional>

class QLabel;
class QStatusBar;
class QTimer;
class QVBoxLayout;

// The frame of every window that talks to the module: the window's body above a status bar of
// one panel, the check of the link, and an optional polling timer.
//
// The window's exchanges are waited for in a local event loop (EventLoopLinkWait.h), so it
// repaints and answers while a module is silent.
//
// The timer Timer1 calls Timer1Timer. It never fires inside a running tick, even when the tick
// lets pending events run, nor while an exchange or a pause is waited for, and it stops before
// the window closes. A close asked for during a tick takes effect when the tick returns, so the
// window is never destroyed inside a tick. A close asked for during a long wait for an exchange,
// or a press on a stop control then, also means that the running handler issues no further
// request (StopRequested); any other lets the tick finish.
//
// A window whose tick is one job (TickJob) runs it on the link's worker: the tick lasts until
// its result is shown, the timer skips meanwhile, and a close asked for then takes effect when
// the job's exchange returns.
class TModuleWindow : public QDialog {
    Q_OBJECT

public:
    TData *Data = nullptr; // not owned

    QStatusBar *StatusBar1;
    QTimer *Timer1 = nullptr; // only in the windows that poll

    QString StatusPanelText() const;
    bool TickRunning() const { return InTick; }
    bool StopRequested() const { return StopAsked; }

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

    // A press on control during a long wait asks the running handler to stop; the control's own
    // handler runs once the wait is over, after the running one.
    void StopOnPress(QWidget *control);
    // For a handler that asks StopRequested: a stop asked for during an earlier one is spent.
    void ForgetStopRequest() { StopAsked = false; }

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

    QVBoxLayout *Body;
    QLabel *StatusPanel;
    bool InTick = false;
    std::optional<int> CloseAfterTick;
    bool StopAsked = false;
    std::uint64_t TicksRun = 0;
    bool PollingResumed = false; // during the running tick
    QElapsedTimer TickTook;
    TLinkJobs Jobs{this};
};
