/*
 * Creates the text panels of a status bar and updates them, widening a panel before a longer text
 * is set.
 */
#include "ui/common/StatusPanel.h"

#include <QLabel>
#include <QStatusBar>

QLabel *AddStatusPanel(QStatusBar *bar, const QString &name, const QString &text, int minimumWidth,
                       int stretch)
{
    auto *panel = new QLabel(text, bar);
    panel->setObjectName(name);
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setMinimumWidth(minimumWidth);
    bar->addWidget(panel, stretch);
    return panel;
}

void ShowStatusText(QLabel *panel, const QString &text)
{
    // The windows that poll every 10 ms mostly repeat the text they show.
    if (text == panel->text())
        return;
    // A text 200 pixels wide with frame 1, margin 0 and the default indent of -1 needs 205.
    const int needed = panel->fontMetrics().horizontalAdvance(text) + 2 * panel->frameWidth() +
                       2 * panel->margin() + panel->indent() + 4;
    if (!panel->wordWrap() && needed > panel->minimumWidth())
        panel->setMinimumWidth(needed);
    panel->setText(text);
    // Paints now, without waiting for the event loop.
    panel->repaint();
}
