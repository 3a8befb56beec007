#include "ui/live/TForm15.h"

#include "module/StatusBits.h"
#include "ui/common/WidgetNaming.h"
#include "ui/live/TBitLabelGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

constexpr int PollingIntervalMs = 10;

std::array<QString, BitWordBits> StatusBitNames()
{
    std::array<QString, BitWordBits> names;
    for (int k = 0; k < BitWordBits; ++k)
        names[static_cast<std::size_t>(k)] = QString::fromStdString(StatusBitName(k));
    return names;
}

} // namespace

TForm15::TForm15(QWidget *parent) : TModuleWindow(tr("Status registr"), parent)
{
    setObjectName(QStringLiteral("Form15"));
    Grid = new TBitLabelGrid(StatusBitNames(), this);
    Button1 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button1");
    Button2 = Named(new QPushButton(tr("Vynulovat"), this), "Button2");
    // Neither Enter nor the first focus may clear the register by accident.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    setTabOrder(Button1, Button2);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button1);
    BodyLayout()->addWidget(Grid);
    BodyLayout()->addSpacing(8);
    BodyLayout()->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TForm15::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm15::Button2Click);
    StartPolling(PollingIntervalMs);
}

QLabel *TForm15::Label(int number) const
{
    return Grid->Label(number);
}

void TForm15::FormShow()
{
    if (Data == nullptr)
        return;
    ModuleAddress = Data->ModuleAddress;
    StartReading();
}

// The timer stays for a window without a link.
bool TForm15::StartReading()
{
    if (!StartLinkPolling(std::chrono::milliseconds(PollingIntervalMs), TLinkPolling::TPace::Period,
                          Polling.Read([target = Target()] { return ReadStatusRegister(target); },
                                       [this](const TWordRead &read) { ShowReading(read); })))
        return false;
    Timer1->stop();
    return true;
}

TModuleTarget TForm15::Target() const
{
    return {Data->InterfaceKind, Data->LinkHandle, ModuleAddress};
}

void TForm15::Button1Click()
{
    reject();
}

void TForm15::Timer1Timer()
{
    if (Data == nullptr || ReportMissingLink())
        return;
    // The reading runs on the link's thread; without such a link the request fails at once and
    // says why.
    if (!StartReading())
        ShowReading(ReadStatusRegister(Target()));
}

void TForm15::ShowReading(const TWordRead &read)
{
    if (read.Good)
        Grid->ShowWord(read.Word);
    SetStatus(QString::fromStdString(read.StatusText));
}

void TForm15::Button2Click()
{
    if (Data == nullptr || ReportMissingLink())
        return;
    // Asked for on the link's thread, so that the reading after the failure shows whatever it reads.
    StartJob([this, target = Target(), polling = Polling](const TLinkJob &) -> std::function<void()> {
        const std::optional<std::string> failure = ClearStatusRegister(target);
        if (!failure)
            return nullptr;
        polling.ShowNextReading();
        return [this, text = *failure] { SetStatus(QString::fromStdString(text)); };
    });
}
