#include "native/capture/capture_run.h"

#include <malloc.h>

#include <algorithm>

#include "driver/probe.h"
#include "inside/line_probe.h"
#include "native/capture/frame_table.h"
#include "inside/memory_picture.h"
#include "note/zolcom.h"
#include "platform/emu/session.h"

namespace native {

namespace {

// Thrown from the frame hooks at the frame limit.
struct CaptureDone {};
// Thrown from the hook when a frame cannot be written.
struct CaptureFailed {
    std::string message;
};

// NAME-NNNN.EXTENSION: a picture's name in DIR.
std::string pictureName(const char* name, int frame, const char* extension) {
    char file[48];
    std::snprintf(file, sizeof file, "%s-%04d.%s", name, frame, extension);
    return file;
}

// The pages as the program laid them out, for the trace.
inside::PageLayout pageLayout() {
    const ProgramState program = readProgramState();
    return inside::PageLayout{program.bytesPerLine, program.pageBytes};
}

// The trace's header of a frame: the program's state it was drawn with.
std::string frameHeader(int frame) {
    const ProgramState p = readProgramState();
    char text[160];
    std::snprintf(text, sizeof text, "frame %d: visible page %u (%04Xh), angles %.6f %.6f %.6f, viewDistance %d", frame,
                  p.visiblePage, unsigned{p.visiblePageOffset}, p.angles[0], p.angles[1], p.angles[2],
                  int{p.viewDistance});
    return text;
}

// A word in the keyboard buffer that the logo's poll reports (it takes the
// enhanced keyboard's out unreported).
bool endsTheLogo(uint16_t word) { return !emu::keyboard::enhancedOnly(word); }

}  // namespace

void Capture::type(emu::Machine& m, const ScriptCommand& key) {
    for (const emu::keyboard::KeyEvent& e : script_.keyEvents(key)) m.keyEvent(e);
}

// The script's commands of a frame: a mouse reading, a key into the
// keyboard buffer, or where in the frame the run stops. Before a keyboard
// poll, once the buffer holds a key the poll reports the logo ends at this
// poll, and the exit sequence empties the buffer before its final key
// wait, whose first frame is this one: the frame's keys after that one are
// typed there (frame_numbering.h), as zol3d records them.
void Capture::apply(emu::Machine& m, int frame, bool beforePoll) {
    for (const ScriptCommand& c : script_.commandsOf(frame)) {
        switch (c.kind) {
        case CommandKind::Mouse: m.setMouse(c.x, c.y, c.buttons); break;
        case CommandKind::Key:
            if (beforePoll && std::any_of(m.keys.begin(), m.keys.end(), endsTheLogo)) heldKeys_.push_back(c);
            else type(m, c);
            break;
        case CommandKind::Stop:
            stopFrame_ = frame;
            stopLines_ = c.x;
            break;
        }
    }
}

// Frame `frame` begins: the inside view's account of the last one is
// closed, the log cleared; a stop at the frame's start comes here.
void Capture::beginFrame(emu::Machine& m, int frame) {
    watch_->begin(m, frame);
    m.clearLog();
    if (stopLines_ == 0 && stopFrame_ == frame) stopInFrame(m);
}

// A stop command's moment: frame stopFrame_ written as it stands, with the
// lines it has so far, and the run ends.
void Capture::stopInFrame(emu::Machine& m) {
    const int lines = watch_->linesDrawn();
    traceGroup(m, frameHeader(stopFrame_) + ", stopped after " + std::to_string(lines) + " lines");
    writeFrame(m, stopFrame_, true);
    outcome_.stoppedAfterLines = lines;
    throw CaptureDone{};
}

void Capture::onLineDrawn(emu::Machine& m) {
    if (stopLines_ > 0 && watch_->frame() == stopFrame_ && watch_->linesDrawn() >= stopLines_) stopInFrame(m);
}

// The trace's group of accesses since the last one; a trace that cannot be
// written (a full disk, a pipe whose reader has gone) ends the run.
void Capture::traceGroup(const emu::Machine& m, const std::string& header) {
    if (!out_.trace.isOpen()) return;
    trace_.group(header, m.log, pageLayout(), m);
    if (!out_.trace.check()) throw CaptureFailed{out_.trace.error()};
}

// The frame's picture, and beside it the memory picture when asked for (of
// the 256-colour mode's frames: the text mode's memory is no picture).
void Capture::writePictures(const emu::Picture& picture, int frame) {
    std::string error;
    const std::string name = pictureName("frame", frame, options_.indices ? "pgm" : "png");
    if (!out_.writePicture(
            name,
            [&](std::FILE* f) { return options_.indices ? emu::writePgm(picture, f) : emu::writePng(picture, f); },
            error))
        throw CaptureFailed{error};
    if (options_.memory && picture.isGraphics()) {
        const ProgramState program = readProgramState();
        inside::HiddenPage hidden;
        hidden.present = program.doubleBuffered;
        hidden.offset = program.hiddenPageOffset;
        hidden.lines = program.maxRows;
        const emu::RgbImage memory = inside::memoryPicture(emu::machine(), hidden);
        if (!out_.writePicture(
                pictureName("memory", frame, "png"), [&](std::FILE* f) { return emu::writeRgbPng(memory, f); }, error))
            throw CaptureFailed{error};
    }
    if (options_.inside) {
        for (const auto& [form, prefix] : {std::pair{inside::MemoryForm::Screen, "inside"},
                                           std::pair{inside::MemoryForm::Planes, "inside-planes"}}) {
            const emu::RgbImage view = watch_->picture(emu::machine(), form);
            if (!out_.writePicture(
                    pictureName(prefix, frame, "png"), [&](std::FILE* f) { return emu::writeRgbPng(view, f); }, error))
                throw CaptureFailed{error};
        }
    }
    ++outcome_.picturesWritten;
}

// A row of frames.tsv, and the pictures wanted of the frame on the screen
// now: those that pictureOf picks, and the animation's.
void Capture::writeFrame(emu::Machine& m, int frame, bool last) {
    writeFrameTableRow(out_.table.stream(), frame, m.log);
    if (!out_.table.check()) throw CaptureFailed{out_.table.error()};
    outcome_.framesWritten = frame;
    const bool wanted = options_.pictureOf(frame, last);
    const bool animated = !options_.animationPath.empty();
    if (!wanted && !animated) return;
    const emu::Picture picture = m.scanOut();
    if (animated && !animation_.add(picture, m.frames)) throw CaptureFailed{animation_.error()};
    if (wanted) writePictures(picture, frame);
}

// Poll k + 1 means flip k is complete: what the screen shows now is the
// picture displayed after frame k, and the program's state is the one frame
// k was drawn with. This poll's commands come first: a key among them ends
// the logo at this poll, which makes the frame just shown its last.
void Capture::onKeyPoll(emu::Machine& m) {
    const int shown = frames_.shown();  // up to this poll
    const int poll = frames_.poll();
    apply(m, poll, true);
    if (poll == 1) traceGroup(m, "start-up");
    if (shown >= 1) {
        traceGroup(m, frameHeader(shown));
        writeFrame(m, shown, shown >= options_.frames);
        if (shown >= options_.frames) throw CaptureDone{};
    }
    beginFrame(m, poll);
}

// The exit sequence's wait for a key: a frame at each retrace (the text
// screen with ZOL.COM's note), until the script gives a key or the frame
// limit comes. The frames go on from the logo's: the first is the one the
// logo would have shown next.
void Capture::finalKeyWait(emu::Machine& m) {
    const int polls = frames_.polls();
    outcome_.ended = polls > 0 ? "key waiting in frame " + std::to_string(polls) : startUpEnd(m.log);
    traceGroup(m, polls == 0
                      ? "start-up: the program ends before its first frame"
                      : "frame " + std::to_string(polls) + ": a key is waiting, the exit sequence up to its key wait");
    outcome_.inFinalWait = true;
    const int first = frames_.startFinalWait();
    watch_->begin(m, first);
    m.clearLog();
    for (int frame = first;; frame = frames_.nextWaitFrame()) {
        m.runToNextRetrace();
        if (frame == first)
            for (const ScriptCommand& c : heldKeys_) type(m, c);
        apply(m, frame, false);
        traceGroup(m, "frame " + std::to_string(frame) + ": text mode, the final key wait");
        const bool key = !m.keys.empty();
        writeFrame(m, frame, key || frame >= options_.frames);
        watch_->begin(m, frame + 1);
        m.clearLog();
        if (key) {
            outcome_.finalKeyFrame = frame;
            outcome_.inFinalWait = false;
            return;
        }
        if (frame >= options_.frames) throw CaptureDone{};
    }
}

// frames.tsv's header, and the animation's writer on its file.
void Capture::start() {
    writeFrameTableHeader(out_.table.stream());
    if (!out_.table.check()) throw CaptureFailed{out_.table.error()};
    if (out_.animation.isOpen() && !animation_.open(out_.animation.release(), options_.animationPath))
        throw CaptureFailed{animation_.error()};
}

// The animation's last frames, and every output closed.
void Capture::finish() {
    if (!animation_.finish() && failure_.empty()) failure_ = animation_.error();
    if (const std::string closing = out_.close(); failure_.empty()) failure_ = closing;
}

bool Capture::run() {
    // Each picture's encoder takes some 300 KB and gives it back; with the
    // default threshold the heap is handed back to the system after every
    // picture and faulted in again for the next, which cost more than the
    // encoding itself.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const emu::Session session({.logging = true,
                                .mousePresent = !options_.noMouse,
                                .hooks = {.programs = {{emu::noteProgram, zolComMain}}}});
    emu::Machine& m = session.machine();
    m.onKeyPoll = [&] { onKeyPoll(m); };
    m.waitForKey = [&] { finalKeyWait(m); };
    watch_.emplace(m);
    inside::onLineDrawn = [&] { onLineDrawn(m); };
    // The program's argument vector: its own name, then STEP and the rest.
    emu::ArgumentVector arguments("zol3d", options_.programArguments);
    try {
        start();
        programMain(arguments.argc(), arguments.argv());
    } catch (const CaptureDone&) {
        outcome_.stopped = true;
    } catch (const emu::ProgramExit& e) {
        outcome_.exitCode = e.code;
        // The last group; a failure to write it shows when the trace is closed.
        if (out_.trace.isOpen()) trace_.group("the final key, the end", m.log, pageLayout(), m);
    } catch (const CaptureFailed& e) {
        failure_ = e.message;
    }
    inside::onLineDrawn = nullptr;
    finish();
    return failure_.empty();
}

}  // namespace native
