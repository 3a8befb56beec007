#pragma once

class QWidget;

// Puts the keyboard focus on the window's first input control in tab order, never on a push
// button: a button may write to the module, and Space would press it at once.
void FocusFirstInput(QWidget *window);
