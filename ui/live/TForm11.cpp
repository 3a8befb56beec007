#include "ui/live/TForm11.h"

#include "ui/common/WidgetNaming.h"
#include "ui/live/TBitLabelGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

constexpr int PollingIntervalMs = 10;

std::array<QString, BitWordBits> InputNames()
{
    std::array<QString, BitWordBits> names;
    for (int k = 0; k < BitWordBits; ++k)
        names[static_cast<std::size_t>(k)] = QStringLiteral("DIN%1").arg(k);
    return names;
}

} // namespace

TForm11::TForm11(QWidget *parent) : TModuleWindow(tr("Okamžité hodnoty digitálních vstupů"), parent)
{
    setObjectName(QStringLiteral("Form11"));
    Grid = new TBitLabelGrid(InputNames(), this);
    Button1 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button1");
    Button1->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    BodyLayout()->addWidget(Grid);
    BodyLayout()->addSpacing(8);
    BodyLayout()->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TForm11::Button1Click);
    StartPolling(PollingIntervalMs);
}

QLabel *TForm11::Label(int number) const
{
    return Grid->Label(number);
}

void TForm11::FormShow()
{
    if (Data == nullptr)
        return;
    ModuleAddress = Data->ModuleAddress;
    StartReading();
}

// The timer stays for a window without a link.
bool TForm11::StartReading()
{
    if (!StartLinkPolling(std::chrono::milliseconds(PollingIntervalMs), TLinkPolling::TPace::AfterReading,
                          Polling.Read([target = Target()] { return ReadDigitalInputs(target); },
                                       [this](const TWordRead &read) { ShowReading(read); })))
        return false;
    Timer1->stop();
    return true;
}

TModuleTarget TForm11::Target() const
{
    return {Data->InterfaceKind, Data->LinkHandle, ModuleAddress};
}

void TForm11::Button1Click()
{
    reject();
}

void TForm11::Timer1Timer()
{
    if (Data == nullptr || ReportMissingLink())
        return;
    // The reading runs on the link's thread; without such a link the request fails at once and
    // says why.
    if (!StartReading())
        ShowReading(ReadDigitalInputs(Target()));
}

void TForm11::ShowReading(const TWordRead &read)
{
    if (read.Good)
        Grid->ShowWord(read.Word);
    SetStatus(QString::fromStdString(read.StatusText));
}
