#pragma once

// The calibration windows' presses and ticks as the tests drive them: each to the end of the job
// it starts, so that afterwards the test's thread is again the only one at the module.

#include "ui/common/TModuleWindow.h"

#include <QMetaObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

inline constexpr int JobWaitMs = 10000;

inline void WaitForJobs(const TModuleWindow &window)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.JobRunning(); }, JobWaitMs));
}

inline void Press(const TModuleWindow &window, QPushButton *button)
{
    button->click();
    WaitForJobs(window);
}

// One tick of the timer, to its end; the timer then starts its period again.
inline void Tick(TModuleWindow &window)
{
    window.Timer1->stop();
    QMetaObject::invokeMethod(window.Timer1, "timeout");
    WaitForJobs(window);
    window.Timer1->start();
}
