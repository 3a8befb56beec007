#pragma once

// Ctrl-C ends a stream or a scan cleanly, with the link closed; elsewhere it ends the program.
void CatchInterrupt();
bool Interrupted();
