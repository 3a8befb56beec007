#include "ui/live/WordMonitor.h"

#include "ui/live/TBitLabelGrid.h"

#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace {

constexpr int PollingIntervalMs = 10;

} // namespace

TWordMonitor::TWordMonitor(const QString &caption, const std::array<QString, BitWordBits> &names,
                           TReadWord read, TLinkPolling::TPace pace, QWidget *parent)
    : TModuleWindow(caption, parent), Grid(new TBitLabelGrid(names, this)), Read(std::move(read)), Pace(pace)
{
    BodyLayout()->addWidget(Grid);
    BodyLayout()->addSpacing(8);
    StartPolling(PollingIntervalMs);
}

QLabel *TWordMonitor::Label(int number) const
{
    return Grid->Label(number);
}

void TWordMonitor::FormShow()
{
    if (Data == nullptr)
        return;
    ModuleAddress = Data->ModuleAddress;
    StartReading();
}

// The timer stays for a window without a link.
bool TWordMonitor::StartReading()
{
    if (!StartLinkPolling(std::chrono::milliseconds(PollingIntervalMs), Pace,
                          Polling_.Read([read = Read, target = Target()] { return read(target); },
                                        [this](const TWordRead &reading) { ShowReading(reading); })))
        return false;
    Timer1->stop();
    return true;
}

TModuleTarget TWordMonitor::Target() const
{
    return {Data->InterfaceKind, Data->LinkHandle, ModuleAddress};
}

void TWordMonitor::Timer1Timer()
{
    if (Data == nullptr || ReportMissingLink())
        return;
    // The reading runs on the link's thread; without such a link the request fails at once and
    // says why.
    if (!StartReading())
        ShowReading(Read(Target()));
}

void TWordMonitor::ShowReading(const TWordRead &read)
{
    if (read.Good)
        Grid->ShowWord(read.Word);
    SetStatus(QString::fromStdString(read.StatusText));
}
