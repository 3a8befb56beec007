#pragma once

#include "ui/common/TModuleWindow.h"
#include "ui/live/WordPolling.h"

#include <cstdint>

class QLabel;
class QPushButton;
class TBitLabelGrid;

// The 32 digital inputs, read with one request every 10 ms on the link's thread. The next reading
// comes 10 ms after the previous one ended, however slow the link. Without a link the timer says
// so at the same rate.
class TForm11 : public TModuleWindow {
    Q_OBJECT

public:
    explicit TForm11(QWidget *parent = nullptr);

    QLabel *Label(int number) const; // Label1..Label32 names, Label33..Label64 values
    QPushButton *Button1;            // "Cancel"
    std::uint8_t ModuleAddress = 0;  // taken from the data record when the window is shown

    void Button1Click();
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
