#pragma once

#include <QString>

class QLabel;
class QStatusBar;

// A sunken panel of a status bar, at least minimumWidth wide.
QLabel *AddStatusPanel(QStatusBar *bar, const QString &name, const QString &text, int minimumWidth = 0,
                       int stretch = 0);

// Shows the text at once; the same text again repaints nothing. The status bar does not grow
// with its text: the panel, and so the window, widens instead of cutting a long message off;
// a panel that wraps its text keeps its width.
void ShowStatusText(QLabel *panel, const QString &text);
