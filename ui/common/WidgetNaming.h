#pragma once

#include <QString>

// Gives a control its form name, by which tests and tools find it.
template <class Widget> Widget *Named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
