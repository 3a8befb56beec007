#pragma once

// Waiting for a configuration dialog's transfer, which runs on the link's thread.

#include "ui/common/TModuleWindow.h"

#include <QMetaObject>
#include <QPushButton>
#include <QTest>

#include <utility>

inline constexpr int TransferWaitMs = 10000;

// True once the window's job, if any, has ended and shown what it gives back.
inline bool JobEnded(const TModuleWindow &window)
{
    return QTest::qWaitFor([&] { return !window.JobRunning(); }, TransferWaitMs);
}

// A press of the button and the wait for the transfer it started.
inline bool ClickAndWait(const TModuleWindow &window, QPushButton *button)
{
    button->click();
    return JobEnded(window);
}

// For a transfer's pause, which runs on the link's thread: runs look on the window's thread once
// what the transfer showed before it has arrived there, and returns when look has.
template <typename Look> void AtTheWindow(QObject &window, Look look)
{
    QMetaObject::invokeMethod(&window, std::move(look), Qt::BlockingQueuedConnection);
}
