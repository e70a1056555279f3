// The inside view's account of the frame on its way: the trace's registers
// as they were when it began, and the lines drawn and retraces begun since.
// The window, the capture tool and the page each keep one and move it on
// where a frame begins (the program's key poll, or a retrace of the final
// key wait), just before they clear the access log; so their pictures of
// the same moment of the same frame are the same, byte for byte.
#pragma once

#include <cstdint>

#include "inside/inside.h"
#include "inside/trace.h"
#include "platform/emu/emu.h"

namespace inside {

class FrameWatch {
public:
    // From the machine as it is now, with an empty log: frame `frame`.
    explicit FrameWatch(const emu::Machine& m, int frame = 0);

    // Frame `frame` begins: the log so far, the last frame's, is followed
    // (the caller clears it after this).
    void begin(const emu::Machine& m, int frame);

    int frame() const { return frame_; }
    // The registers as the frame began, and the retraces begun before it.
    const TraceDecoder& startOfFrame() const { return start_; }
    uint64_t retracesAtStart() const { return retracesAtStart_; }
    // Lines drawn in this frame so far.
    int linesDrawn() const;

    // The frame so far: its number, lines, retraces, the program's hidden
    // page, the log's counts and its last accesses as the trace writes them.
    Moment moment(const emu::Machine& m) const;
    emu::RgbImage picture(const emu::Machine& m, MemoryForm form) const { return inside::picture(m, form, moment(m)); }

private:
    TraceDecoder start_;  // the registers as the frame began
    int frame_ = 0;
    uint64_t linesAtStart_ = 0;
    uint64_t retracesAtStart_ = 0;
};

}  // namespace inside
