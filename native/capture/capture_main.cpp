// zol3d-capture: runs the program on the emulated PC with the virtual clock
// and no window, feeds it a scripted mouse and keyboard, and writes what the
// screen showed after each page flip.
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "native/capture/animation.h"
#include "native/capture/capture_options.h"
#include "native/capture/capture_outputs.h"
#include "native/capture/memory_picture.h"
#include "native/host/process.h"
#include "native/script/frame_numbering.h"
#include "native/script/script_reader.h"
#include "native/capture/trace.h"
#include "note/zolcom.h"
#include "platform/emu/emu.h"
#include "render/render.h"
#include "vga/vga.h"

namespace {

// Thrown from the frame hooks at the frame limit.
struct CaptureDone {};
// Thrown from the hook when a frame cannot be written.
struct CaptureFailed {
    std::string message;
};

struct FrameCounts {
    uint64_t portWrites = 0;
    uint64_t stores = 0;
    uint64_t fills = 0;
};

FrameCounts countEvents(const std::vector<emu::Event>& log) {
    FrameCounts c;
    for (const emu::Event& e : log) {
        switch (e.op) {
        case emu::Op::OutByte:
        case emu::Op::OutWord: ++c.portWrites; break;
        case emu::Op::StoreByte:
        case emu::Op::StoreWord:
        case emu::Op::StoreDword: ++c.stores; break;
        case emu::Op::FillWords:
        case emu::Op::FillDwords: ++c.fills; break;
        default: break;
        }
    }
    return c;
}

// One row of frames.tsv: the frame's number and its accesses; the rest is
// read from the program's state, as it stands when the frame is shown.
struct FrameRecord {
    int frame = 0;
    FrameCounts counts;
};

// The columns of frames.tsv, in order: the header's name and how the row
// prints the field. The header and every row are written from this table.
struct Column {
    const char* name;
    void (*print)(std::FILE*, const FrameRecord&);
};

const Column frameColumns[] = {
    {"frame", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%d", r.frame); }},
    {"mode", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%02Xh", unsigned{emu::machine().videoMode}); }},
    {"angle0", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%.17g", angles[0]); }},
    {"angle1", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%.17g", angles[1]); }},
    {"angle2", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%.17g", angles[2]); }},
    {"viewDistance", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%d", int{viewDistance}); }},
    {"lineColour", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%d", viewDistance / 15); }},
    {"visiblePageOffset",
     [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%u", unsigned{visiblePageOffset}); }},
    {"horizontal", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%d", int{mouseState.horizontal}); }},
    {"vertical", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%d", int{mouseState.vertical}); }},
    {"leftButton", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%u", unsigned{mouseState.leftButton}); }},
    {"rightButton",
     [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%u", unsigned{mouseState.rightButton}); }},
    {"portWrites", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%" PRIu64, r.counts.portWrites); }},
    {"stores", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%" PRIu64, r.counts.stores); }},
    {"fills", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%" PRIu64, r.counts.fills); }},
};

void writeHeader(std::FILE* f) {
    const char* separator = "";
    for (const Column& c : frameColumns) {
        std::fputs(separator, f);
        std::fputs(c.name, f);
        separator = "\t";
    }
    std::fputc('\n', f);
}

void writeRow(std::FILE* f, const FrameRecord& record) {
    const char* separator = "";
    for (const Column& c : frameColumns) {
        std::fputs(separator, f);
        c.print(f, record);
        separator = "\t";
    }
    std::fputc('\n', f);
}

// NAME-NNNN.EXTENSION: a picture's name in DIR.
std::string pictureName(const char* name, int frame, const char* extension) {
    char file[48];
    std::snprintf(file, sizeof file, "%s-%04d.%s", name, frame, extension);
    return file;
}

// The pages as the program laid them out, for the trace.
native::PageLayout pageLayout() {
    native::PageLayout layout;
    layout.bytesPerLine = bytesPerLine;
    if (doubleBufferOn) layout.pageSize = static_cast<uint16_t>(maxRows * bytesPerLine);
    return layout;
}

// The trace's header of a frame: the program's state it was drawn with.
std::string frameHeader(int frame) {
    const native::PageLayout layout = pageLayout();
    const unsigned page = layout.pageSize ? visiblePageOffset / layout.pageSize : 0;
    char text[160];
    std::snprintf(text, sizeof text, "frame %d: visible page %u (%04Xh), angles %.6f %.6f %.6f, viewDistance %d",
                  frame, page, unsigned{visiblePageOffset}, angles[0], angles[1], angles[2], int{viewDistance});
    return text;
}

// How the logo ended, read from the log of the start-up (which the first
// key poll would have cleared): the argument, the mouse and the VGA checks
// come in that order, each ending it at once.
const char* startUpEnd(const std::vector<emu::Event>& log) {
    for (const emu::Event& e : log) {
        if (e.op == emu::Op::MouseReset && e.value == 0) return "no mouse driver";
        if (e.op == emu::Op::DisplayCombination) {
            const unsigned al = e.value & 0xFF, active = (e.value >> 8) & 0xFF;
            if (al != 0x1A || (active != 0x07 && active != 0x08)) return "no VGA";
        }
    }
    return "refused argument";
}

// One run of the program on the emulated PC, into outputs already opened:
// the hooks that turn its frames into rows, pictures, the trace and the
// animation, and what the summary says of it.
class Capture {
public:
    Capture(const native::CaptureOptions& options, native::ScriptSchedule script, native::CaptureOutputs& outputs)
        : options_(options), script_(std::move(script)), out_(outputs), trace_(outputs.trace.stream()) {}

    // Runs the program to its end or the frame limit; false, with failure(),
    // when an output could not be written.
    bool run(emu::Machine& m);
    bool printSummary(const emu::Machine& m) const;
    const std::string& failure() const { return failure_; }

private:
    void start();
    void finish();
    void onKeyPoll(emu::Machine& m);
    void finalKeyWait(emu::Machine& m);
    void apply(emu::Machine& m, int frame);
    void writeFrame(emu::Machine& m, int frame, bool last);
    void writePictures(const emu::Picture& picture, int frame);
    void traceGroup(const emu::Machine& m, const std::string& header);

    const native::CaptureOptions& options_;
    native::ScriptSchedule script_;
    native::CaptureOutputs& out_;
    native::TraceWriter trace_;
    native::AnimationWriter animation_;
    native::FrameNumbering frames_;
    int framesWritten_ = 0;          // rows of frames.tsv
    int picturesWritten_ = 0;
    std::string ended_;              // how the logo ended, once the exit sequence began
    bool stopped_ = false;           // at the frame limit
    bool inFinalWait_ = false;
    int finalKeyFrame_ = 0;          // the frame whose retrace brought the final key
    int exitCode_ = -1;
    std::string failure_;
};

// The script's commands of a frame: a mouse reading, or a key into the
// keyboard buffer.
void Capture::apply(emu::Machine& m, int frame) {
    for (const native::ScriptCommand& c : script_.commandsOf(frame)) {
        if (c.kind == native::CommandKind::Mouse) {
            m.setMouse(c.x, c.y, c.buttons);
            continue;
        }
        for (const emu::keyboard::KeyEvent& e : script_.keyEvents(c)) m.keyEvent(e);
    }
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
        native::HiddenPage hidden;
        hidden.present = doubleBufferOn != 0;
        hidden.offset = hiddenPageOffset;
        hidden.lines = maxRows;
        const emu::RgbImage memory = native::memoryPicture(emu::machine(), hidden);
        if (!out_.writePicture(
                pictureName("memory", frame, "png"), [&](std::FILE* f) { return emu::writeRgbPng(memory, f); }, error))
            throw CaptureFailed{error};
    }
    ++picturesWritten_;
}

// A row of frames.tsv, and the pictures wanted of the frame on the screen
// now: those that pictureOf picks, and the animation's.
void Capture::writeFrame(emu::Machine& m, int frame, bool last) {
    writeRow(out_.table.stream(), FrameRecord{frame, countEvents(m.log)});
    if (!out_.table.check()) throw CaptureFailed{out_.table.error()};
    framesWritten_ = frame;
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
    apply(m, poll);
    if (poll == 1) traceGroup(m, "start-up");
    if (shown >= 1) {
        traceGroup(m, frameHeader(shown));
        writeFrame(m, shown, shown >= options_.frames);
        if (shown >= options_.frames) throw CaptureDone{};
    }
    m.clearLog();
}

// The exit sequence's wait for a key: a frame at each retrace (the text
// screen with ZOL.COM's note), until the script gives a key or the frame
// limit comes. The frames go on from the logo's: the first is the one the
// logo would have shown next.
void Capture::finalKeyWait(emu::Machine& m) {
    const int polls = frames_.polls();
    ended_ = polls > 0 ? "key waiting in frame " + std::to_string(polls) : startUpEnd(m.log);
    traceGroup(m, polls == 0 ? "start-up: the program ends before its first frame"
                             : "frame " + std::to_string(polls) + ": a key is waiting, the exit sequence up to its key wait");
    m.clearLog();
    inFinalWait_ = true;
    for (int frame = frames_.startFinalWait();; frame = frames_.nextWaitFrame()) {
        m.runToNextRetrace();
        apply(m, frame);
        traceGroup(m, "frame " + std::to_string(frame) + ": text mode, the final key wait");
        const bool key = !m.keys.empty();
        writeFrame(m, frame, key || frame >= options_.frames);
        m.clearLog();
        if (key) {
            finalKeyFrame_ = frame;
            inFinalWait_ = false;
            return;
        }
        if (frame >= options_.frames) throw CaptureDone{};
    }
}

// frames.tsv's header, and the animation's writer on its file.
void Capture::start() {
    writeHeader(out_.table.stream());
    if (!out_.table.check()) throw CaptureFailed{out_.table.error()};
    if (out_.animation.isOpen() && !animation_.open(out_.animation.release(), options_.animationPath))
        throw CaptureFailed{animation_.error()};
}

// The animation's last frames, and every output closed.
void Capture::finish() {
    if (!animation_.finish() && failure_.empty()) failure_ = animation_.error();
    if (const std::string closing = out_.close(); failure_.empty()) failure_ = closing;
}

bool Capture::run(emu::Machine& m) {
    m.onKeyPoll = [&] { onKeyPoll(m); };
    m.waitForKey = [&] { finalKeyWait(m); };
    // The program's argument vector: its own name, then STEP and the rest.
    std::vector<std::string> programArgs{"zol3d"};
    programArgs.insert(programArgs.end(), options_.programArguments.begin(), options_.programArguments.end());
    std::vector<char*> programArgv;
    for (std::string& a : programArgs) programArgv.push_back(a.data());
    programArgv.push_back(nullptr);
    try {
        start();
        programMain(static_cast<int>(programArgs.size()), programArgv.data());
    } catch (const CaptureDone&) {
        stopped_ = true;
    } catch (const emu::ProgramExit& e) {
        exitCode_ = e.code;
        // The last group; a failure to write it shows when the trace is closed.
        if (out_.trace.isOpen()) trace_.group("the final key, the end", m.log, pageLayout(), m);
    } catch (const CaptureFailed& e) {
        failure_ = e.message;
    }
    m.onKeyPoll = nullptr;
    m.waitForKey = nullptr;
    finish();
    return failure_.empty();
}

bool Capture::printSummary(const emu::Machine& m) const {
    if (stopped_ && !inFinalWait_) std::printf("ended: stopped after %d frames\n", framesWritten_);
    else std::printf("ended: %s\n", ended_.c_str());
    if (stopped_ && !inFinalWait_) {
        std::printf("dos: nothing run (the exit sequence did not begin)\n");
    } else if (m.executions.empty()) {
        std::printf("dos: nothing run (COMSPEC not set)\n");
    }
    for (const emu::Execution& x : m.executions) {
        std::string what = x.program + (x.commandTail.empty() ? "" : " \"" + x.commandTail + "\"");
        if (x.depth == 0) what += " (length byte " + std::to_string(x.lengthByte) + ")";
        if (x.depth > 0) what += ", run by the interpreter";
        if (x.ran) std::printf("dos: ran %s, return code %d\n", what.c_str(), x.exitCode);
        else std::printf("dos: could not run %s, error %u\n", what.c_str(), unsigned{x.error});
    }
    if (inFinalWait_) std::printf("final key: none by frame %d, the frame limit\n", framesWritten_);
    else if (!stopped_) std::printf("final key: in frame %d\n", finalKeyFrame_);
    if (!stopped_) std::printf("exit code: %d\n", exitCode_);
    std::printf("frames written: %d\n", framesWritten_);
    std::printf("pictures written: %d\n", picturesWritten_);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// The machine of a capture: the virtual clock, every access logged, and
// ZOL.COM for the emulated DOS to run.
emu::Machine& prepareMachine(const native::CaptureOptions& options) {
    // Each picture's encoder takes some 300 KB and gives it back; with the
    // default threshold the heap is handed back to the system after every
    // picture and faulted in again for the next, which cost more than the
    // encoding itself.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    emu::Machine& m = emu::machine();
    m.reset();
    m.clockMode = emu::ClockMode::Virtual;
    m.mousePresent = !options.noMouse;
    m.programs[emu::noteProgram] = zolComMain;
    m.onFrame = nullptr;
    m.onModeSet = nullptr;
    m.logging = true;
    return m;
}

// A line on standard error; the status to end with.
int complain(int status, const std::string& message) {
    std::fprintf(stderr, "zol3d-capture: %s\n", message.c_str());
    return status;
}

// --help's and --version's text; status 1 when standard output cannot take it.
int printText(const char* text) {
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    return complain(1, std::string("cannot write to standard output: ") + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
    native::ensureStandardDescriptors();
    // A pipe whose reader has gone (standard output, the trace, the
    // animation) fails the write, which ends the tool with a message.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const native::ParsedCommandLine cl = native::parseCaptureCommandLine(args);
    if (!cl.ok) {
        std::fprintf(stderr, "zol3d-capture: %s\nTry 'zol3d-capture --help' for more information.\n", cl.error.c_str());
        return 2;
    }
    if (cl.help) return printText(native::captureUsage());
    if (cl.version) return printText("zol3d-capture " ZOL_VERSION "\n" ZOL_LICENCE "\n");
    const native::CaptureOptions& options = cl.options;

    native::ParsedScript parsed;
    if (std::string error; !options.inputScript.empty() && !readScriptFile(options.inputScript, parsed, error))
        return complain(2, options.inputScript + ": " + error);

    native::CaptureOutputs outputs;
    if (const native::OutputError e = outputs.open(options); e.status) return complain(e.status, e.message);
    if (const native::OutputError e = outputs.begin(); e.status) return complain(e.status, e.message);

    emu::Machine& m = prepareMachine(options);
    Capture capture(options, native::ScriptSchedule(std::move(parsed.commands), std::move(parsed.keys)), outputs);
    if (!capture.run(m)) return complain(1, capture.failure());
    if (!capture.printSummary(m))
        return complain(1, std::string("cannot write the summary to standard output: ") + std::strerror(errno));
    return 0;
}
