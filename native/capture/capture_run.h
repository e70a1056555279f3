// One run of zol3d-capture: the program on the emulated PC with the virtual
// clock, fed the script's mouse and keys frame by frame, its frames turned
// into frames.tsv's rows, pictures, the trace and the animation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "inside/frame_watch.h"
#include "native/capture/animation.h"
#include "native/capture/capture_options.h"
#include "native/capture/capture_outputs.h"
#include "native/capture/capture_summary.h"
#include "inside/trace.h"
#include "native/script/frame_numbering.h"
#include "native/script/script_reader.h"
#include "platform/emu/emu.h"

namespace native {

// A run into outputs already opened: the hooks that turn its frames into
// rows, pictures, the trace and the animation, and what the summary says
// of it.
class Capture {
public:
    Capture(const CaptureOptions& options, ScriptSchedule script, CaptureOutputs& outputs)
        : options_(options), script_(std::move(script)), out_(outputs), trace_(outputs.trace.stream()) {}

    // Runs the program to its end or the frame limit on a machine of its
    // own session: the virtual clock, every access logged, ZOL.COM for the
    // emulated DOS to run; false, with failure(), when an output could not
    // be written. The machine is left as the run left it, for the summary.
    bool run();
    const CaptureOutcome& outcome() const { return outcome_; }
    const std::string& failure() const { return failure_; }

private:
    void start();
    void finish();
    void onKeyPoll(emu::Machine& m);
    void finalKeyWait(emu::Machine& m);
    void apply(emu::Machine& m, int frame, bool beforePoll);
    void type(emu::Machine& m, const ScriptCommand& key);
    void writeFrame(emu::Machine& m, int frame, bool last);
    void writePictures(const emu::Picture& picture, int frame);
    void traceGroup(const emu::Machine& m, const std::string& header);
    void beginFrame(emu::Machine& m, int frame);
    void stopInFrame(emu::Machine& m);
    void onLineDrawn(emu::Machine& m);

    const CaptureOptions& options_;
    ScriptSchedule script_;
    CaptureOutputs& out_;
    inside::TraceWriter trace_;
    AnimationWriter animation_;
    FrameNumbering frames_;
    std::optional<inside::FrameWatch> watch_;  // the frame on its way, for the inside view
    std::vector<ScriptCommand> heldKeys_;      // the keys of the logo's last frame after the one that ends it
    int stopFrame_ = 0;                         // a stop command's frame and lines: there the run stops
    int stopLines_ = -1;
    CaptureOutcome outcome_;
    std::string failure_;
};

}  // namespace native
