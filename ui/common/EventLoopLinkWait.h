#pragma once

#include <chrono>

// A window's thread waits for the link worker, and for the pauses of a procedure, in a local
// event loop: its windows repaint, move, answer assistive technology and run their timers
// meanwhile. Keyboard and mouse input waits until the exchange returns, as it did when the
// exchange blocked the thread, so no handler starts in the middle of another; the windows that
// let pending events run between their exchanges still take it there (HeldInput.h).
//
// After BusyCursorDelay of one wait the busy cursor shows until the wait ends: from then on it is
// a long wait, and a window closed during it, or whose stop control is pressed, issues no further
// request.
inline constexpr std::chrono::milliseconds BusyCursorDelay{300};

bool LongLinkWaitRunning();

// For the calling thread, which must be the application's thread.
void WaitForLinkInEventLoop();

// Lets the given time pass in the same way.
void PauseInEventLoop(std::chrono::milliseconds duration);
// True while this thread waits for an exchange or a pause, also inside events handled meanwhile:
// no tick starts then, so none runs inside the handler that waits.
bool WaitingInEventLoop();
