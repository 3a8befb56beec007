#pragma once

// Ctrl-C ends a stream or a scan cleanly, with the link closed.
void CatchInterrupt();
bool Interrupted();
