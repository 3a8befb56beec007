#pragma once

#include "module/AnalogMonitorTick.h"
#include "records/TrendBuffer.h"
#include "ui/common/TModuleWindow.h"

#include <array>
#include <atomic>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class TTrendWindow;

// Live values of the analog inputs, read every 400 ms while the window is open. The reading runs
// on the link's thread from the first tick of the timer on; the next one comes 400 ms after it
// ended. Every tick that shows something reaches the window, since the trend takes each one.
// Without a link the timer says so at the same rate.
class TForm3 : public TModuleWindow {
    Q_OBJECT

public:
    explicit TForm3(QWidget *parent = nullptr);

    QFrame *Panel1;
    QLabel *Label18, *Label19, *Label20, *Label21; // values of AIN0..AIN3, in Panel1
    QFrame *Panel2;
    QLabel *Label11, *Label12, *Label13, *Label14; // values of AIN4..AIN7, in Panel2
    QLabel *Label1, *Label2, *Label3, *Label4;     // "AIN0".."AIN3"
    QLabel *Label6, *Label7, *Label8, *Label10;    // "AIN4".."AIN7"
    QLabel *Label9, *Label5;                       // "Hodnota" over each column
    QPushButton *Button1;                          // "Cancel"
    QPushButton *TrendButton;                      // opens the trend beside the monitor

    // AIN0..AIN7 in input order.
    std::array<QLabel *, AnalogInputCount> ValueLabels() const;
    // As the last tick shown left it.
    const TAnalogMonitorState &MonitorState() const { return State; }
    // Every tick that read all values, for as long as the monitor is open.
    const TTrendBuffer &Trend() const { return TrendSamples; }
    // Null until the trend is first opened; it lives as long as the monitor.
    TTrendWindow *TrendWindow() const { return Trend_; }

    void Button1Click();
    void TrendButtonClick();

protected:
    void FormShow() override;
    void Timer1Timer() override;

private:
    void FormCreate();
    bool StartReading();
    void ShowTick(const TAnalogTickResult &result);
    void AddTrendSample(const TAnalogTickResult &result);

    TAnalogMonitorState State;
    TTrendBuffer TrendSamples;
    bool TrendGap = false; // a tick failed since the last sample
    TTrendWindow *Trend_ = nullptr;
};
