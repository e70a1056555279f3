#include "inside/frame_watch.h"

#include "driver/probe.h"
#include "inside/line_probe.h"

namespace inside {

FrameWatch::FrameWatch(const emu::Machine& m, int frame)
    : start_(m), frame_(frame), linesAtStart_(inside::linesDrawn), retracesAtStart_(m.frames) {}

void FrameWatch::begin(const emu::Machine& m, int frame) {
    for (const emu::Event& e : emu::foldPolls(m.log)) start_.follow(e);
    frame_ = frame;
    linesAtStart_ = inside::linesDrawn;
    retracesAtStart_ = m.frames;
}

int FrameWatch::linesDrawn() const { return static_cast<int>(inside::linesDrawn - linesAtStart_); }

Moment FrameWatch::moment(const emu::Machine& m) const {
    const ProgramState program = readProgramState();
    Moment moment;
    moment.frame = frame_;
    moment.linesDrawn = linesDrawn();
    moment.retraces = m.frames - retracesAtStart_;
    moment.hidden = HiddenPage{program.doubleBuffered, program.hiddenPageOffset, program.maxRows};
    moment.counts = emu::countAccesses(m.log);
    // The last accesses, described by a copy of the registers as the frame
    // began moved through the ones before them.
    const std::vector<emu::Event> events = emu::foldPolls(m.log);
    const size_t first = events.size() > traceLines ? events.size() - traceLines : 0;
    TraceDecoder decoder = start_;
    for (size_t i = 0; i < first; ++i) decoder.follow(events[i]);
    const PageLayout layout{program.bytesPerLine, program.pageBytes};
    for (size_t i = first; i < events.size(); ++i) moment.trace.push_back(decoder.describe(events[i], layout, m));
    return moment;
}

}  // namespace inside
