#include "ui/config/TConfigDialog.h"

#include "ui/common/LinkReady.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

namespace {

QPushButton *NamedButton(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

void ProcessEventsAndSleep()
{
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

TConfigDialog::TConfigDialog(const QString &caption, std::vector<TConfigStep> steps, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Steps(std::move(steps)), Working(DefaultModuleConfig()), Pause(ProcessEventsAndSleep)
{
    setWindowTitle(caption);

    Button1 = NamedButton(QStringLiteral("Zapsat"), "Button1", this);
    Button2 = NamedButton(QStringLiteral("Přečíst"), "Button2", this);
    Button3 = NamedButton(QStringLiteral("Ok"), "Button3", this);
    Button4 = NamedButton(QStringLiteral("Cancel"), "Button4", this);
    // Enter in an edit box must not press "Zapsat" and write to the module.
    for (QPushButton *button : {Button1, Button2, Button3, Button4})
        button->setAutoDefault(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel = new QLabel(QStringLiteral(" "), StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel->setTextFormat(Qt::PlainText);
    StatusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->addWidget(StatusPanel, 1);

    Content = new QVBoxLayout;
    auto *buttonRow = new QHBoxLayout;
    for (QPushButton *button : {Button1, Button2, Button3, Button4}) {
        buttonRow->addWidget(button);
    }
    auto *body = new QVBoxLayout;
    body->addLayout(Content);
    body->addLayout(buttonRow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body);
    layout->addWidget(StatusBar1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    body->setContentsMargins(11, 11, 11, 6);

    connect(Button1, &QPushButton::clicked, this, &TConfigDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TConfigDialog::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TConfigDialog::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TConfigDialog::Button4Click);
}

void TConfigDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    if (const QScreen *shownOn = screen()) {
        move(shownOn->availableGeometry().center() - rect().center());
    }
    FormShow();
}

void TConfigDialog::done(int result)
{
    if (Busy) {
        return;
    }
    QDialog::done(result);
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

bool TConfigDialog::ReportMissingLink()
{
    if (LinkReady(Data)) {
        return false;
    }
    SetStatus(QStringLiteral(" Připojení k modulu není inicializováno."));
    return true;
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
    const TTransferUi ui{[this](const std::string &text) { SetStatus(QString::fromStdString(text)); }, Pause};
    transfer(ui);
    for (QPushButton *button : {Button1, Button2, Button3, Button4}) {
        button->setEnabled(true);
    }
    Busy = false;
}

void TConfigDialog::SetStatus(const QString &text)
{
    // The status bar does not grow with its text: widen the panel, and so the dialog, instead of
    // cutting a long message off.
    const int needed = StatusPanel->fontMetrics().horizontalAdvance(text) + 2 * StatusPanel->frameWidth() +
                       2 * StatusPanel->margin() + StatusPanel->indent() + 4;
    if (needed > StatusPanel->minimumWidth())
        StatusPanel->setMinimumWidth(needed);
    StatusPanel->setText(text);
    StatusPanel->repaint();
}

QString TConfigDialog::StatusPanelText() const
{
    return StatusPanel->text();
}

void TConfigDialog::SetTransferPause(std::function<void()> pause)
{
    Pause = std::move(pause);
}
