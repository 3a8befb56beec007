#pragma once

#include "ui/live/WordMonitor.h"

class QPushButton;

// The module's 32-bit status register, read every 10 ms on the link's thread, and its clearing.
// The period runs on during a reading; when an exchange outlasts it, one reading follows at once
// and the missed periods are dropped.
class TForm15 : public TWordMonitor {
    Q_OBJECT

public:
    explicit TForm15(QWidget *parent = nullptr);

    QPushButton *Button1; // "Cancel"
    QPushButton *Button2; // "Vynulovat"

    void Button1Click();
    void Button2Click();
};
