#pragma once

#include <QGuiApplication>

#include <memory>

// QFont needs a Qt application; kvctl has none, and no display. An offscreen one while the
// drawing lasts, or nothing where the program has its own.
std::unique_ptr<QGuiApplication> ApplicationForDrawing();
