/*
 * Runs the module settings dialogs around one working copy of the record. FormShow fills the copy
 * from Data and has the derived window display it; the write button collects the controls into it
 * and sends it, and the read button replaces it with what came back. Both transfers go through
 * RunTransfer, which hands copies to the link's thread and takes results back on the window's
 * thread. Only Ok stores the copy in Data, so the two button transfers leave Data's record as it
 * was.
 */
#include "ui/config/TConfigDialog.h"

#include "ui/common/WidgetNaming.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <thread>
#include <utility>

namespace {

void SleepBetweenExchanges()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

TConfigDialog::TConfigDialog(const QString &caption, std::vector<TConfigStep> steps, QWidget *parent)
    : TModuleWindow(caption, parent), Steps(std::move(steps)), Working(DefaultModuleConfig()),
      Pause(SleepBetweenExchanges)
{
    Button1 = Named(new QPushButton(tr("Zapsat"), this), "Button1");
    Button2 = Named(new QPushButton(tr("Přečíst"), this), "Button2");
    Button3 = Named(new QPushButton(QStringLiteral("Ok"), this), "Button3");
    Button4 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button4");
    // Enter in an edit box must not press "Zapsat" and write to the module.
    for (QPushButton *button : {Button1, Button2, Button3, Button4})
        button->setAutoDefault(false);

    // Derived constructors add their controls through ContentLayout, so the layout has to exist by
    // the time this constructor ends.
    Content = new QVBoxLayout;
    auto *buttonRow = new QHBoxLayout;
    for (QPushButton *button : {Button1, Button2, Button3, Button4}) {
        buttonRow->addWidget(button);
    }
    BodyLayout()->addLayout(Content);
    BodyLayout()->addLayout(buttonRow);

    connect(Button1, &QPushButton::clicked, this, &TConfigDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TConfigDialog::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TConfigDialog::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TConfigDialog::Button4Click);
}

void TConfigDialog::FormShow()
{
    // Each show starts again from the stored record, dropping edits left from an earlier cancel.
    // Without Data the copy keeps its present values, at first the defaults.
    if (Data != nullptr) {
        Working = Data->ModuleConfig;
    }
    // Adapting may empty and refill the controls, which loses their selections, so the values are
    // displayed after it.
    AdaptToModule();
    ZapisOkno(Working);
    SetStatus(QStringLiteral(" "));
}

void TConfigDialog::Button1Click()
{
    // The running job is tested first, so that a missing link is not reported over the status
    // lines of a transfer.
    if (HandlerJobRunning() || ReportMissingLink()) {
        return;
    }
    if (PrectiOkno(Working)) {
        ZapisData();
    }
}

void TConfigDialog::Button2Click()
{
    if (HandlerJobRunning() || ReportMissingLink()) {
        return;
    }
    PrectiData();
}

void TConfigDialog::Button3Click()
{
    if (HandlerJobRunning()) {
        return;
    }
    if (PrectiOkno(Working) && Data != nullptr) {
        Data->ModuleConfig = Working;
    }
    accept();
}

void TConfigDialog::Button4Click()
{
    // No test for a running job is needed: the frame holds the close back until the exchange
    // returns.
    reject();
}

void TConfigDialog::PrectiData()
{
    RunTransfer([](const TData &link, std::span<const TConfigStep> steps, TModuleConfig &config,
                   const TTransferUi &ui) { ReadConfiguration(&link, steps, config, ui); },
                true);
}

void TConfigDialog::ZapisData()
{
    RunTransfer([](const TData &link, std::span<const TConfigStep> steps, TModuleConfig &config,
                   const TTransferUi &ui) { WriteConfiguration(&link, steps, config, ui); },
                false);
}

void TConfigDialog::RunTransfer(TTransfer transfer, bool showRecord)
{
    if (Data == nullptr)
        return;
    // The work has copies of all it uses: the window's state stays the window's thread's.
    auto work = [this, transfer = std::move(transfer), link = *Data, steps = Steps, config = Working,
                 pause = Pause, showRecord](const TLinkJob &job) mutable -> std::function<void()> {
        // The callbacks refer to job directly because they are used only while the work runs. The
        // status text is copied, as its display happens later on the window's thread.
        const TTransferUi ui{[this, &job](const std::string &text) {
                                 job.Show([this, text = QString::fromStdString(text)] { SetStatus(text); });
                             },
                             pause, [&job] { return job.Stopped(); }};
        transfer(link, steps, config, ui);
        if (!showRecord)
            return {};
        // Runs on the window's thread, the only one that may touch Working and the controls. It
        // owns its copy of config, since the work's own may be gone by then.
        return [this, config] {
            Working = config;
            ZapisOkno(Working);
        };
    };
    // The buttons are disabled only once the job has started; after a refused start no finished
    // callback would come to enable them again.
    if (StartJob(std::move(work), [this] { EnableButtons(true); }))
        EnableButtons(false);
}

void TConfigDialog::EnableButtons(bool enabled)
{
    for (QPushButton *button : {Button1, Button2, Button3, Button4}) {
        button->setEnabled(enabled);
    }
}

void TConfigDialog::SetTransferPause(std::function<void()> pause)
{
    Pause = std::move(pause);
}
