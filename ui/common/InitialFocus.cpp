/*
 * Moves keyboard focus to a window's first usable input that is not a push button, or leaves it
 * alone if there is none.
 */
#include "ui/common/InitialFocus.h"

#include <QPushButton>
#include <QWidget>

void FocusFirstInput(QWidget *window)
{
    // The focus chain is a ring, so coming back to the window ends the search.
    for (QWidget *widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain()) {
        const bool input =
            (widget->focusPolicy() & Qt::TabFocus) != 0 && qobject_cast<QPushButton *>(widget) == nullptr;
        // isVisibleTo can hold even before the window itself is shown.
        if (input && widget->isEnabled() && widget->isVisibleTo(window)) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
