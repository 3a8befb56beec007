#pragma once

#include "module/ModuleExchange.h"
#include "module/WordExchange.h"
#include "ui/common/TModuleWindow.h"
#include "ui/live/WordPolling.h"

#include <cstdint>

class QLabel;
class QPushButton;
class TBitLabelGrid;

// The module's 32-bit status register, read every 10 ms on the link's thread, and its clearing.
// The period runs on during a reading; when an exchange outlasts it, one reading follows at once
// and the missed periods are dropped. Without a link the timer says so at the same rate.
class TForm15 : public TModuleWindow {
    Q_OBJECT

public:
    explicit TForm15(QWidget *parent = nullptr);

    QLabel *Label(int number) const; // Label1..Label32 bit names, Label33..Label64 values
    QPushButton *Button1;            // "Cancel"
    QPushButton *Button2;            // "Vynulovat"
    std::uint8_t ModuleAddress = 0;  // taken from the data record when the window is shown

    void Button1Click();
    void Button2Click();
    void Timer1Timer() override;

protected:
    void FormShow() override;

private:
    TModuleTarget Target() const;
    bool StartReading();
    void ShowReading(const TWordRead &read);

    TBitLabelGrid *Grid;
    TWordPolling Polling;
};
