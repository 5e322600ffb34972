// SIGINT and SIGTERM during a run act as Cancel: the run under way ends at once, keeping and
// logging what it did, no further file is started, and the process then ends with
// 128 + the signal's number, as shells expect. A second signal ends the process at once.
#pragma once

namespace tavrel::cli {

void InstallStopSignals();
// The signal that asked to stop, or 0.
int StopSignal();
// For a Progress: whether a stop was asked for.
bool StopRequested();

}  // namespace tavrel::cli
