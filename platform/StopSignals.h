// SIGINT, SIGTERM and SIGHUP end playback the way Esc does: the handler only raises a flag that
// the key loop reads, so the card is shut down and the terminal restored on the normal path.
#pragma once

namespace gf1 {

void installStopSignals();
bool stopRequested();
int stopSignal(); // the signal that asked, 0 if none

} // namespace gf1
