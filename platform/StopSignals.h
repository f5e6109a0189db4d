// SIGINT, SIGTERM and SIGHUP end playback the way Esc does: the handler only raises a flag that
// the key loop reads, so the card is shut down and the terminal restored on the normal path.
// One that was ignored when the program started is left ignored.
#pragma once

namespace gf1 {

void installStopSignals();
bool stopRequested();
int stopSignal(); // the signal that asked, 0 if none
// Once everything is put back: ends the process by the signal that asked, as its default action
// would have, so that the parent sees the signal itself (a shell loop then stops at the first
// Ctrl-C) rather than an exit status. Returns only when none asked.
void endByStopSignal();

} // namespace gf1
