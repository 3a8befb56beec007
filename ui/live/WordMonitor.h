#pragma once

#include "module/ModuleExchange.h"
#include "module/WordExchange.h"
#include "ui/common/TModuleWindow.h"
#include "ui/live/WordPolling.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class TBitLabelGrid;

// A window that watches a 32-bit word of the module every 10 ms: its bits beside their names,
// read on the link's thread at the window's pace, a reading handed to the window only when it
// shows something new. Without a link the timer says so at the same rate. The window's buttons
// go below the bits.
class TWordMonitor : public TModuleWindow {
    Q_OBJECT

public:
    using TReadWord = std::function<TWordRead(const TModuleTarget &target)>;

    QLabel *Label(int number) const; // Label1..Label32 names, Label33..Label64 values
    std::uint8_t ModuleAddress = 0;  // taken from the data record when the window is shown

    void Timer1Timer() override;

protected:
    TWordMonitor(const QString &caption, const std::array<QString, BitWordBits> &names, TReadWord read,
                 TLinkPolling::TPace pace, QWidget *parent);

    void FormShow() override;
    TModuleTarget Target() const;
    // A window that shows something of its own has the next reading shown whatever it is.
    TWordPolling &Polling() { return Polling_; }

private:
    bool StartReading();
    void ShowReading(const TWordRead &read);

    TBitLabelGrid *Grid;
    TReadWord Read;
    TLinkPolling::TPace Pace;
    TWordPolling Polling_;
};
