#pragma once

#include "module/BitWord.h"
#include "ui/common/TModuleWindow.h"

#include <array>
#include <cstdint>

class QCheckBox;
class QPushButton;

// Writes all 32 digital outputs with one request per press of "Zapsat": a ticked box switches
// its output on, a clear one off. The window never reads the outputs back.
class TForm9 : public TModuleWindow {
    Q_OBJECT

public:
    explicit TForm9(QWidget *parent = nullptr);

    QCheckBox *CheckBox(int number) const; // 1..32, CheckBox1 is DOUT0
    QPushButton *Button1;                  // "Zapsat"
    QPushButton *Button2;                  // "Cancel"
    std::uint8_t ModuleAddress = 0;        // taken from the data record when the window is shown

    void Button1Click();
    void Button2Click();

protected:
    void FormShow() override;

private:
    std::array<QCheckBox *, BitWordBits> CheckBoxes{};
};
