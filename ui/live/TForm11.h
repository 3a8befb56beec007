#pragma once

#include "ui/live/WordMonitor.h"

class QPushButton;

// The 32 digital inputs, read with one request every 10 ms on the link's thread. The next reading
// comes 10 ms after the previous one ended, however slow the link.
class TForm11 : public TWordMonitor {
    Q_OBJECT

public:
    explicit TForm11(QWidget *parent = nullptr);

    QPushButton *Button1; // "Cancel"

    void Button1Click();
};
