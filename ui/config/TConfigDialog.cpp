#include "ui/config/TConfigDialog.h"

#include "ui/common/WidgetNaming.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace {

void ProcessEventsAndSleep()
{
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

TConfigDialog::TConfigDialog(const QString &caption, std::vector<TConfigStep> steps, QWidget *parent)
    : TModuleWindow(caption, parent), Steps(std::move(steps)), Working(DefaultModuleConfig()),
      Pause(ProcessEventsAndSleep)
{
    Button1 = Named(new QPushButton(tr("Zapsat"), this), "Button1");
    Button2 = Named(new QPushButton(tr("Přečíst"), this), "Button2");
    Button3 = Named(new QPushButton(QStringLiteral("Ok"), this), "Button3");
    Button4 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button4");
    // Enter in an edit box must not press "Zapsat" and write to the module.
    for (QPushButton *button : {Button1, Button2, Button3, Button4})
        button->setAutoDefault(false);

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

void TConfigDialog::done(int result)
{
    if (Busy) {
        CloseAfterTransfer = result;
        return;
    }
    TModuleWindow::done(result);
}

void TConfigDialog::FormShow()
{
    if (Data != nullptr) {
        Working = Data->ModuleConfig;
    }
    AdaptToModule();
    ZapisOkno(Working);
    SetStatus(QStringLiteral(" "));
}

void TConfigDialog::Button1Click()
{
    if (Busy || ReportMissingLink()) {
        return;
    }
    if (PrectiOkno(Working)) {
        ZapisData(Working);
    }
}

void TConfigDialog::Button2Click()
{
    if (Busy || ReportMissingLink()) {
        return;
    }
    PrectiData(Working);
    ZapisOkno(Working);
}

void TConfigDialog::Button3Click()
{
    if (Busy) {
        return;
    }
    if (PrectiOkno(Working) && Data != nullptr) {
        Data->ModuleConfig = Working;
    }
    accept();
}

void TConfigDialog::Button4Click()
{
    reject();
}

void TConfigDialog::PrectiData(TModuleConfig &config)
{
    RunTransfer([&](const TTransferUi &ui) { ReadConfiguration(Data, Steps, config, ui); });
}

void TConfigDialog::ZapisData(TModuleConfig &config)
{
    RunTransfer([&](const TTransferUi &ui) { WriteConfiguration(Data, Steps, config, ui); });
}

void TConfigDialog::RunTransfer(const std::function<void(const TTransferUi &)> &transfer)
{
    if (Busy) {
        return;
    }
    Busy = true;
    for (QPushButton *button : {Button1, Button2, Button3, Button4}) {
        button->setEnabled(false);
    }
    const TTransferUi ui{[this](const std::string &text) { SetStatus(QString::fromStdString(text)); }, Pause,
                         [this] { return CloseAfterTransfer.has_value(); }};
    transfer(ui);
    for (QPushButton *button : {Button1, Button2, Button3, Button4}) {
        button->setEnabled(true);
    }
    Busy = false;
    if (const std::optional<int> close = std::exchange(CloseAfterTransfer, std::nullopt))
        done(*close);
}

void TConfigDialog::SetTransferPause(std::function<void()> pause)
{
    Pause = std::move(pause);
}
