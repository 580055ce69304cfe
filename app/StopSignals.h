#pragma once

// SIGTERM (what service managers send) and SIGINT (Ctrl-C) ask the server to
// stop as the console's exit does: the handler only notes the signal and the
// main loop makes the stop. A second one while the server stops ends the
// process at once, for an operator who cannot wait.
void installStopSignals();

// The first stop signal received (its number), 0 while none came.
int requestedStopSignal();

// "SIGTERM" or "SIGINT" (the only signals noted).
const char* stopSignalName(int signal);
