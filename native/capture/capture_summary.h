// What zol3d-capture says of a run on standard output: how the logo ended,
// what the emulated DOS ran, the final key, the exit code, and what was
// written.
#pragma once

#include <string>
#include <vector>

#include "platform/emu/emu.h"

namespace native {

// What a run came to, as the run (capture_run.h) notes it.
struct CaptureOutcome {
    int framesWritten = 0;  // rows of frames.tsv
    int picturesWritten = 0;
    std::string ended;         // how the logo ended, once the exit sequence began
    bool stopped = false;      // at the frame limit, or by a stop command
    int stoppedAfterLines = -1;  // by a stop command: the lines its frame had then
    bool inFinalWait = false;  // stopped there in the final key wait
    int finalKeyFrame = 0;     // the frame whose retrace brought the final key
    int exitCode = -1;
};

// How the logo ended when it did before its first key poll, read from the
// log of the start-up: the argument, the mouse and the VGA checks come in
// that order, each ending it at once.
const char* startUpEnd(const std::vector<emu::Event>& log);

// The summary's lines; false when standard output could not take them.
bool printSummary(const CaptureOutcome& outcome, const emu::MachineState& machine);

}  // namespace native
