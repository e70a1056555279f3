// The light engine's inside view, its steps and its speed. The frames are
// numbered as the capture tool numbers them (native/script/frame_numbering.h)
// and, while the view is shown, the machine logs and a FrameWatch is moved
// on and the log cleared where the capture tool does both (each key poll,
// each retrace of the final key wait), so that the page's picture of a
// frame is the capture's `--inside` picture of it, byte for byte. While it
// is hidden nothing of this runs: no log, no watch, no picture.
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inside/frame_watch.h"
#include "inside/inside.h"
#include "inside/line_probe.h"
#include "inside/live_picture.h"
#include "inside/picture_parts.h"
#include "native/script/frame_numbering.h"
#include "wasm/exports.h"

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

// The picture's RGBA form, bytes in the order of a canvas's ImageData, and
// what the machine had done when it was drawn: it is drawn again only when
// the program has run since or the form changed.
struct Stamp {
    uint64_t begins, logSize, retraces, lines;
    int form;
    bool operator==(const Stamp&) const = default;
};
std::optional<Stamp> drawnAt;
std::unique_ptr<inside::LivePicture> live;  // while shown: it keeps a copy of video memory
std::vector<uint32_t> pixels;
std::vector<int32_t> areas;
std::string words;

Stamp stampNow(const emu::Machine& m) {
    return {begins, m.log.size(), m.frames, inside::linesDrawn, shownForm};
}

inside::MemoryForm memoryForm() { return shownForm == 2 ? inside::MemoryForm::Planes : inside::MemoryForm::Screen; }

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
        live = std::make_unique<inside::LivePicture>();
    } else if (watch) {
        watch.reset();
        m.logging = false;
        m.clearLog();
        m.log.shrink_to_fit();
        live.reset();
        std::vector<uint32_t>().swap(pixels);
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

// The picture's pixels of `area`, in RGBA.
void copyArea(const emu::RgbImage& image, const inside::Area& area) {
    for (int y = area.y; y < area.y + area.h; ++y) {
        const size_t row = static_cast<size_t>(y) * image.width;
        const auto* from = reinterpret_cast<const unsigned char*>(&image.pixels[row + area.x]);
        uint32_t* to = &pixels[row + area.x];
        int n = area.w;
        // Four pixels at a time: three words of RGB bytes, four of RGBA.
        for (; n >= 4; n -= 4, from += 12, to += 4) {
            uint32_t w[3];
            std::memcpy(w, from, sizeof w);
            to[0] = 0xFF000000u | (w[0] & 0xFFFFFFu);
            to[1] = 0xFF000000u | w[0] >> 24 | (w[1] & 0xFFFFu) << 8;
            to[2] = 0xFF000000u | w[1] >> 16 | (w[2] & 0xFFu) << 16;
            to[3] = 0xFF000000u | w[2] >> 8;
        }
        for (; n > 0; --n, from += 3, ++to) to[0] = 0xFF000000u | uint32_t{from[2]} << 16 | uint32_t{from[1]} << 8 | from[0];
    }
}

}  // namespace

// 1 when zol_inside_pixels holds a new picture of the moment the program is
// at, drawn again where it changed: zol_inside_area_count areas (which may
// overlap) of four numbers at zol_inside_areas, x, y, width and height; 0
// when the view is hidden or nothing changed since the last one.
ZOL_EXPORT(zol_inside_draw) int zolInsideDraw() {
    const emu::Machine& m = emu::machine();
    if (!watch) return 0;
    const Stamp now = stampNow(m);
    if (drawnAt && *drawnAt == now) return 0;
    drawnAt = now;
    const emu::RgbImage& image = live->update(m, memoryForm(), watch->moment(m));
    pixels.resize(image.pixels.size());
    areas.clear();
    for (const inside::Area& area : live->changed()) {
        copyArea(image, area);
        areas.insert(areas.end(), {area.x, area.y, area.w, area.h});
    }
    return areas.empty() ? 0 : 1;
}

ZOL_EXPORT(zol_inside_areas) const int32_t* zolInsideAreas() { return areas.data(); }
ZOL_EXPORT(zol_inside_area_count) int zolInsideAreaCount() { return static_cast<int>(areas.size() / 4); }
ZOL_EXPORT(zol_inside_pixels) const uint32_t* zolInsidePixels() { return pixels.data(); }
ZOL_EXPORT(zol_inside_width) int zolInsideWidth() { return inside::width; }
ZOL_EXPORT(zol_inside_height) int zolInsideHeight() { return inside::height; }

// The picture's words, a line each in the order it draws them: the memory's
// heading, the frame's counts and the registers, the last accesses under
// their heading. Valid until the next call; its length is
// zol_inside_words_size.
ZOL_EXPORT(zol_inside_words) const char* zolInsideWords() {
    words.clear();
    if (watch) {
        const emu::Machine& m = emu::machine();
        for (const inside::TextLine& line : inside::pictureText(m, memoryForm(), watch->moment(m), inside::bytesInUse(m)))
            words += line.text + '\n';
    }
    return words.c_str();
}

ZOL_EXPORT(zol_inside_words_size) size_t zolInsideWordsSize() { return words.size(); }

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
