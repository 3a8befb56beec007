#pragma once

// The calibration windows' presses and ticks as the tests drive them: each to the end of the job
// or the reading it starts, so that afterwards only the live reading is at the module, every
// 500 ms.

#include "ui/common/TModuleWindow.h"

#include <QCoreApplication>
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

// One tick of the timer, to its end: with a link, it starts the live reading on the link's thread
// at once, and returns once that reading is shown.
inline void Tick(TModuleWindow &window)
{
    window.Timer1->stop();
    QMetaObject::invokeMethod(window.Timer1, "timeout");
    WaitForJobs(window);
    if (!window.LinkPollingRunning()) {
        window.Timer1->start();
        return;
    }
    // The reading is counted once what it shows is on its way to the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.LinkPollingCounts().Readings > 0; }, JobWaitMs));
    QCoreApplication::sendPostedEvents(&window);
}
