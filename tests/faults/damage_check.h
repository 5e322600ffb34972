// How the folder of a scene is judged after a command: every file the user had is as it was,
// unless it is the output that was asked for; nothing appears but that output; and an output
// is either whole (it decodes to the data, or is the data) or the user was told otherwise.
#pragma once

#include <string>

#include "fault_runs.h"
#include "fault_scene.h"

namespace tavrel::faults {

// `reported`: the command could tell the user (it was not killed), so every output must
// have been reported. `faulted`: an input that the fault itself changed (path below root).
void ExpectNoDamage(const Scene& scene, const Snapshot& before, const Outcome& outcome,
                    bool reported, const std::string& faulted = {});

}  // namespace tavrel::faults
