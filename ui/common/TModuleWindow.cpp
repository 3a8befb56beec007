/*
 * Base of the module dialogs: it lays out the body and status bar, runs ticks by timer or on the
 * link's thread, and lets one handler job run at a time. Closing is a request that may have to
 * wait: done records the result and stops the sources of work, and the end of the job or of the
 * polling tries the close again. Until then no new handler job starts.
 */
#include "ui/common/TModuleWindow.h"

#include "module/LinkReady.h"
#include "ui/common/InitialFocus.h"
#include "ui/common/StatusPanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

TModuleWindow::TModuleWindow(const QString &caption, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(caption);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel = AddStatusPanel(StatusBar1, QStringLiteral("StatusPanel0"), QStringLiteral(" "), 0, 1);

    Body = new QVBoxLayout;
    Body->setContentsMargins(11, 11, 11, 6);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(Body);
    layout->addWidget(StatusBar1);
    // The window follows its layout's size hint, so a status panel that widens makes the window
    // wider.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TModuleWindow::~TModuleWindow()
{
    if (Timer1 != nullptr)
        Timer1->stop();
}

QString TModuleWindow::StatusPanelText() const
{
    return StatusPanel->text();
}

void TModuleWindow::SetStatus(const QString &text)
{
    ShowStatusText(StatusPanel, text);
}

bool TModuleWindow::ReportMissingLink()
{
    if (LinkReady(Data))
        return false;
    SetStatus(QCoreApplication::translate("LinkReady", MissingLinkText));
    return true;
}

void TModuleWindow::StartPolling(int intervalMs)
{
    if (Timer1 == nullptr) {
        Timer1 = new QTimer(this);
        Timer1->setObjectName(QStringLiteral("Timer1"));
        connect(Timer1, &QTimer::timeout, this, &TModuleWindow::RunTick);
    }
    Timer1->start(intervalMs);
}

// Needs an earlier StartPolling, which creates the timer; ResumePolling then goes on with the same
// interval.
void TModuleWindow::PausePolling()
{
    Timer1->stop();
}

void TModuleWindow::ResumePolling()
{
    if (CloseWhenIdle)
        return;
    Timer1->start();
}

bool TModuleWindow::StartJob(TLinkJobs::TWork work, std::function<void()> finished)
{
    if (HandlerJob || CloseWhenIdle || !LinkReady(Data))
        return false;
    // finished comes back as a queued call, so it cannot run before HandlerJob is set here. The
    // flag is still set while finished runs, so a follow-up job has to go through AfterHandlerJob.
    HandlerJob = Jobs.Start(Data->InterfaceKind, Data->LinkHandle, std::move(work),
                            [this, finished = std::move(finished)] {
                                if (finished)
                                    finished();
                                HandlerJobEnded();
                            });
    return HandlerJob;
}

bool TModuleWindow::StartJobAlone(TLinkJobs::TWork work, std::function<void()> finished)
{
    // No LinkReady test, unlike StartJob: this work may be what opens the link.
    if (HandlerJob || CloseWhenIdle)
        return false;
    HandlerJob = true;
    Jobs.StartAlone(std::move(work), [this, finished = std::move(finished)] {
        if (finished)
            finished();
        HandlerJobEnded();
    });
    return true;
}

void TModuleWindow::HandlerJobEnded()
{
    HandlerJob = false;
    // The list is emptied first: if a callback starts a job, whatever is registered from then on
    // waits for that job.
    for (const std::function<void()> &after : std::exchange(AfterJobs, {}))
        after();
    CloseIfIdle();
}

void TModuleWindow::AfterHandlerJob(std::function<void()> after)
{
    if (!HandlerJob) {
        after();
        return;
    }
    AfterJobs.push_back(std::move(after));
}

void TModuleWindow::StopJobs(std::function<void()> after)
{
    Jobs.Stop();
    if (after)
        AfterHandlerJob(std::move(after));
}

bool TModuleWindow::StartLinkPolling(std::chrono::milliseconds interval, TLinkPolling::TPace pace,
                                     TLinkPolling::TRead read)
{
    if (!LinkReady(Data))
        return false;
    // Stays false until the callback in done reports the end of polling, which holds back the
    // close.
    PollingStopped =
        !LinkPolling.Start(Data->InterfaceKind, Data->LinkHandle, interval, pace, std::move(read));
    return !PollingStopped;
}

void TModuleWindow::RunTick()
{
    // A tick that falls into a handler job is dropped, not made up for; the timer simply fires
    // again.
    if (!HandlerJob)
        Timer1Timer();
}

void TModuleWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, as after minimizing, and must not center or
    // initialize the window again.
    if (event->spontaneous())
        return;
    // On an available area of 1920 by 1040 at the origin, a window of 400 by 300 goes to 760, 370.
    if (const QScreen *shownOn = screen())
        move(shownOn->availableGeometry().center() - rect().center());
    FormShow();
    FocusFirstInput(this);
}

// During a job the close waits for the exchange that runs; the job asks for no further one.
void TModuleWindow::done(int result)
{
    if (Timer1 != nullptr)
        Timer1->stop();
    // A further close while one is waiting only replaces the result.
    const bool closing = CloseWhenIdle.has_value();
    CloseWhenIdle = result;
    if (closing)
        return;
    Jobs.Stop();
    // With no reading running, the callback comes at once and may already close the window; the
    // call below then finds CloseWhenIdle empty and does nothing.
    LinkPolling.Stop([this] {
        PollingStopped = true;
        CloseIfIdle();
    });
    CloseIfIdle();
}

void TModuleWindow::CloseIfIdle()
{
    if (!CloseWhenIdle || JobRunning() || !PollingStopped)
        return;
    const int result = *CloseWhenIdle;
    // Cleared before the dialog closes, so a window shown again can start jobs and be closed anew.
    CloseWhenIdle.reset();
    QDialog::done(result);
}
