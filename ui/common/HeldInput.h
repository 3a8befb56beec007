#pragma once

#include <functional>

class QWidget;

// The user's input while the window's thread waits for an exchange: none of it is handled inside
// the running handler, as when the exchange blocked the thread. A short wait leaves it in the
// window system's queue. A long one takes it from there and keeps it, in its order, until events
// are handled outside a wait again, where it is delivered as it came, so no handler starts in the
// middle of another. Meanwhile the window's close box and its stop controls work at once: a close
// reaches the window, and a press on a stop control calls its stop; the press itself is delivered
// later with the rest, so the control's ordinary handler runs then.

// Brackets every wait of the window's thread; only outside them is the input kept delivered.
void EnterHeldInputWait();
void LeaveHeldInputWait();

// From the start of a long wait to its end.
void StartHoldingInput();
void EndOfLongWait();

// stop runs when control is pressed with the left button during a long wait, while it is
// enabled; for as long as control exists.
void StopOnPressDuringLongWait(QWidget *control, std::function<void()> stop);
