#include "native/capture/capture_summary.h"

#include <cstdio>

#include "driver/driver.h"
#include "inside/trace.h"

namespace native {

const char* startUpEnd(const std::vector<emu::Event>& log) {
    for (const emu::Event& e : log) {
        if (e.op == emu::Op::MouseReset && e.value == 0) return "no mouse driver";
        if (e.op == emu::Op::DisplayCombination && !isVga(inside::displayCombinationOf(e))) return "no VGA";
    }
    return "refused argument";
}

namespace {

// "dos:" lines: each program the emulated DOS ran, or why none was.
void printExecutions(const CaptureOutcome& o, const emu::MachineState& machine) {
    if (o.stopped && !o.inFinalWait) {
        std::printf("dos: nothing run (the exit sequence did not begin)\n");
    } else if (machine.executions.empty()) {
        std::printf("dos: nothing run (COMSPEC not set)\n");
    }
    for (const emu::Execution& x : machine.executions) {
        std::string what = x.program + (x.commandTail.empty() ? "" : " \"" + x.commandTail + "\"");
        if (x.depth == 0) what += " (length byte " + std::to_string(x.lengthByte) + ")";
        if (x.depth > 0) what += ", run by the interpreter";
        if (x.ran) std::printf("dos: ran %s, return code %d\n", what.c_str(), x.exitCode);
        else std::printf("dos: could not run %s, error %u\n", what.c_str(), unsigned{x.error});
    }
}

}  // namespace

bool printSummary(const CaptureOutcome& o, const emu::MachineState& machine) {
    if (o.stoppedAfterLines >= 0)
        std::printf("ended: stopped in frame %d after %d lines\n", o.framesWritten, o.stoppedAfterLines);
    else if (o.stopped && !o.inFinalWait) std::printf("ended: stopped after %d frames\n", o.framesWritten);
    else std::printf("ended: %s\n", o.ended.c_str());
    printExecutions(o, machine);
    if (o.inFinalWait) std::printf("final key: none by frame %d, the frame limit\n", o.framesWritten);
    else if (!o.stopped) std::printf("final key: in frame %d\n", o.finalKeyFrame);
    if (!o.stopped) std::printf("exit code: %d\n", o.exitCode);
    std::printf("frames written: %d\n", o.framesWritten);
    std::printf("pictures written: %d\n", o.picturesWritten);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

}  // namespace native
