// The light engine's inside view, its steps and its speed. The frames are
// numbered as the capture tool numbers them (native/script/frame_numbering.h)
// and, while the view is shown, the machine logs and a FrameWatch is moved
// on and the log cleared where the capture tool does both (each key poll,
// each retrace of the final key wait), so that the state it gives the
// view's drawing module (inside_state.h, inside_draw.cpp) makes the
// capture's `--inside` picture of the frame, byte for byte. While it is
// hidden nothing of this runs: no log, no watch, no state.
//
// A step runs the program to its next frame boundary, to the return of its
// next drawLine, or to its next port write or store, and holds it there:
// the engine's import `hold` unwinds the program's stack as a sleep does,
// and only the engine's next step or its resume rewinds it. A frame
// boundary's hold comes before the frame begins, so that what the view
// shows is the frame just ended, as the capture writes it, and input given
// while it is held is the next frame's, as a script's for that frame.

#include "wasm/inside_view.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver/probe.h"
#include "inside/frame_watch.h"
#include "inside/line_probe.h"
#include "native/script/frame_numbering.h"
#include "wasm/exports.h"
#include "wasm/inside_state.h"

extern "C" {
// Holds the program where it is until the engine's next step or resume.
ZOL_IMPORT(hold) void hostHold();
}

namespace {

enum class Step : int {
    None = 0,    // the program runs freely
    Frame = 1,   // to the next frame boundary
    Line = 2,    // to the return of the next drawLine
    Access = 3,  // to the next port write or store (or fill)
};

// The form shown (0: none), the watch that follows the frames while it is,
// and the frame on its way as the picture numbers it.
int shownForm = 0;
std::optional<inside::FrameWatch> watch;
native::FrameNumbering numbering;
int frame = 0;
uint64_t begins = 0;

// The step asked for, ended by its hold.
Step step = Step::None;

// The emulated PC's pace: 1/slowdown of real time.
unsigned slowdown = 1;

// What the machine had done when the drawing module was last given the
// state (zol_inside_changed): it is drawn again only when the program has
// run since or the form changed. The state's block (inside_state.h), and
// the count of the times the view was shown afresh.
struct Stamp {
    uint64_t begins, logSize, retraces, lines;
    int form;
    bool operator==(const Stamp&) const = default;
};
std::optional<Stamp> drawnAt;
std::string state;  // the block's bytes (a string: its code is in the module already)
uint32_t generation = 0;

Stamp stampNow(const emu::Machine& m) {
    return {begins, m.log.size(), m.frames, inside::linesDrawn, shownForm};
}

// The hooks of the steps that reach into the program's run: set when such a
// step is asked for, taken off when the program goes on from a hold. Never
// changed while the program is held inside one of them: its rewind calls it
// again.
void setStepHooks(emu::Machine& m);
void dropStepHooks(emu::Machine& m);

// The step's end: the program held here; then it goes on.
void holdHere() {
    step = Step::None;
    hostHold();
    dropStepHooks(emu::machine());
}

void lineDrawn() {
    if (step == Step::Line) holdHere();
}

void accessed() {
    if (step == Step::Access) holdHere();
}

void setStepHooks(emu::Machine& m) {
    if (step == Step::Line && !inside::onLineDrawn) inside::onLineDrawn = lineDrawn;
    if (step == Step::Access && !m.onAccess) m.onAccess = accessed;
}

void dropStepHooks(emu::Machine& m) {
    if (step != Step::Line) inside::onLineDrawn = nullptr;
    if (step != Step::Access) m.onAccess = nullptr;
}

// A frame boundary: a step of a frame ends here; so does any step in the
// final key wait, whose frames draw no line and make no access.
void holdAtBoundary(bool anyStep) {
    if (step == Step::Frame || (anyStep && step != Step::None)) holdHere();
}

// Frame f begins: the watch follows the last frame's log, which is cleared.
void beginFrame(emu::Machine& m, int f) {
    frame = f;
    ++begins;
    if (watch) watch->begin(m, f);
    m.clearLog();
}

// Shown (again, or in another form), the next picture is drawn whole.
void showOn(emu::Machine& m) {
    if (shownForm != 0) {
        if (!watch) {
            m.logging = true;
            m.clearLog();
            watch.emplace(m, frame);
        }
        ++generation;
    } else if (watch) {
        watch.reset();
        m.logging = false;
        m.clearLog();
        m.log.shrink_to_fit();
        std::string().swap(state);
    }
    drawnAt.reset();
}

bool running = false;  // a session has started

}  // namespace

namespace wasm {

// Each run has an instance of the module of its own: this comes once, with
// the view, the step and the speed asked for before it.
void sessionStarted(emu::Machine& m) {
    running = true;
    m.slowdown = slowdown;
    setStepHooks(m);
    showOn(m);
}

void keyPoll(emu::Machine& m) {
    const int poll = numbering.poll();
    holdAtBoundary(false);
    beginFrame(m, poll);
}

void finalKeyWait(emu::Machine& m) {
    beginFrame(m, numbering.startFinalWait());
    for (int f = frame;; f = numbering.nextWaitFrame()) {
        m.runToNextRetrace();
        holdAtBoundary(true);
        const bool key = !m.keys.empty();
        beginFrame(m, f + 1);
        if (key) return;
    }
}

}  // namespace wasm

// The inside view shown (1: video memory as the logical screen, 2: the
// planes side by side) or hidden (0).
ZOL_EXPORT(zol_inside_show) void zolInsideShow(int form) {
    shownForm = form == 1 || form == 2 ? form : 0;
    if (running) showOn(emu::machine());
}

namespace {

void put(const void* bytes, size_t n) {
    state.append(static_cast<const char*>(bytes), n);
}

void putText(const std::string& text) {
    const auto n = static_cast<uint32_t>(text.size());
    put(&n, sizeof n);
    put(text.data(), text.size());
}

// The state the picture of the moment is drawn from, as the capture tool's
// FrameWatch::moment takes it: the frame's counts, the program's pages, the
// last accesses (polls folded) with the registers just before the first of
// them and the DOS calls they name, the adapter's registers and memory.
void writeState(const emu::Machine& m) {
    const ProgramState program = readProgramState();
    wasm::InsideState s{};
    s.form = shownForm;
    s.generation = generation;
    s.frame = watch->frame();
    s.linesDrawn = watch->linesDrawn();
    s.retraces = m.frames - watch->retracesAtStart();
    const emu::AccessCounts counts = emu::countAccesses(m.log);
    s.portWrites = counts.portWrites;
    s.stores = counts.stores;
    s.fills = counts.fills;
    s.hiddenPresent = program.doubleBuffered ? 1 : 0;
    s.hiddenOffset = program.hiddenPageOffset;
    s.hiddenLines = program.maxRows;
    s.bytesPerLine = program.bytesPerLine;
    s.pageBytes = program.pageBytes;
    s.latchedStartAddress = m.latchedStartAddress;
    s.cursorRow = m.cursorRow;
    s.cursorColumn = m.cursorColumn;
    s.executions = static_cast<uint32_t>(m.executions.size());
    s.writes = static_cast<uint32_t>(m.writes.size());
    const std::vector<emu::Event> events = emu::foldPolls(m.log);
    const size_t first = events.size() > wasm::insideEvents ? events.size() - wasm::insideEvents : 0;
    inside::TraceDecoder decoder = watch->startOfFrame();
    for (size_t i = 0; i < first; ++i) decoder.follow(events[i]);
    s.eventCount = static_cast<uint32_t>(events.size() - first);
    for (uint32_t i = 0; i < s.eventCount; ++i) s.events[i] = events[first + i];
    s.registers = m;
    s.decoder = decoder.registers();

    state.resize(sizeof s);
    for (uint32_t i = 0; i < s.eventCount; ++i) {
        const emu::Event& e = s.events[i];
        if (e.op == emu::Op::Execute && e.value < m.executions.size()) {
            const emu::Execution& x = m.executions[e.value];
            put(&i, sizeof i);
            putText(x.program);
            putText(x.commandTail);
            put(&x.lengthByte, 1);
            const int32_t depth = x.depth, exitCode = x.exitCode;
            const uint8_t ran = x.ran ? 1 : 0;
            put(&depth, sizeof depth);
            put(&ran, 1);
            put(&x.error, sizeof x.error);
            put(&exitCode, sizeof exitCode);
        } else if (e.op == emu::Op::Write && e.value < m.writes.size()) {
            put(&i, sizeof i);
            putText(m.writes[e.value]);
        }
    }
    s.tailBytes = static_cast<uint32_t>(state.size() - sizeof s);
    const size_t planesAt = wasm::planesAt(s.tailBytes);
    s.size = static_cast<uint32_t>(planesAt + wasm::planeBytes);
    state.resize(s.size);
    std::memcpy(state.data(), &s, sizeof s);
    for (int p = 0; p < 4; ++p) std::memcpy(&state[planesAt + 65536 * static_cast<size_t>(p)], m.planes[p].data(), 65536);
}

}  // namespace

// 1 when the program has run (or the view was shown afresh, or in another
// form) since the last call that gave 1: the drawing module has a new
// picture to draw; 0 when nothing changed or the view is hidden.
ZOL_EXPORT(zol_inside_changed) int zolInsideChanged() {
    if (!watch) return 0;
    const Stamp now = stampNow(emu::machine());
    if (drawnAt && *drawnAt == now) return 0;
    drawnAt = now;
    return 1;
}

// The state the inside picture and its words are drawn from, as it is now
// (inside_state.h): its block at zol_inside_state, zol_inside_state_size
// bytes, valid until the program runs again; null while the view is hidden.
ZOL_EXPORT(zol_inside_state) const char* zolInsideState() {
    if (!watch) return nullptr;
    writeState(emu::machine());
    return state.data();
}

ZOL_EXPORT(zol_inside_state_size) size_t zolInsideStateSize() { return state.size(); }

// The frame on its way, as the picture and the capture tool number it.
ZOL_EXPORT(zol_frame) int zolFrame() { return frame; }

// Where the program is to be held next (0: nowhere, it runs freely; 1 the
// next frame boundary; 2 the return of the next drawLine; 3 the next port
// write or store). Called while the program is not running.
ZOL_EXPORT(zol_step) void zolStep(int kind) {
    step = kind >= 1 && kind <= 3 ? static_cast<Step>(kind) : Step::None;
    if (running) setStepHooks(emu::machine());
}

// The emulated PC at 1/n of real time (1 to 64), from now on.
ZOL_EXPORT(zol_speed) void zolSpeed(int n) {
    slowdown = n < 1 ? 1u : n > 64 ? 64u : static_cast<unsigned>(n);
    if (!running) return;
    emu::machine().slowdown = slowdown;
    emu::machine().restartWallClock();
}

// The real-time clock follows the wall clock afresh: after a pause and
// steps, which are no time of the program's.
ZOL_EXPORT(zol_restart_clock) void zolRestartClock() {
    if (running) emu::machine().restartWallClock();
}
