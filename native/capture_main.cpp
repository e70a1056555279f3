// zol3d-capture: runs the program on the emulated PC with the virtual clock
// and no window, feeds it a scripted mouse and keyboard, and writes what the
// screen showed after each page flip.
#include <malloc.h>

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "native/animation.h"
#include "native/capture_options.h"
#include "native/memory_picture.h"
#include "native/process.h"
#include "native/trace.h"
#include "platform/dos/zolcom.h"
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

// Closes a file written through stdio: false if any write failed, also one
// that failed when the buffer was flushed long before.
bool closeWritten(std::FILE* f) {
    const bool written = !std::ferror(f);
    return std::fclose(f) == 0 && written;
}

// DIR/NAME-NNNN.EXTENSION
std::string picturePath(const std::string& dir, const char* name, int frame, const char* extension) {
    char file[48];
    std::snprintf(file, sizeof file, "%s-%04d.%s", name, frame, extension);
    return (std::filesystem::path(dir) / file).string();
}

// The frame's picture, and beside it the memory picture when asked for (of
// the 256-colour mode's frames: the text mode's memory is no picture).
void writePictures(const emu::Picture& picture, int frame, const native::CaptureOptions& options) {
    const std::string path = picturePath(options.outDir, "frame", frame, options.indices ? "pgm" : "png");
    if (!(options.indices ? emu::writePgm(picture, path) : emu::writePng(picture, path)))
        throw CaptureFailed{"cannot write " + path};
    if (options.memory && picture.isGraphics()) {
        native::HiddenPage hidden;
        hidden.present = doubleBufferOn != 0;
        hidden.offset = hiddenPageOffset;
        hidden.lines = maxRows;
        const std::string memoryPath = picturePath(options.outDir, "memory", frame, "png");
        if (!emu::writeRgbPng(native::memoryPicture(emu::machine(), hidden), memoryPath))
            throw CaptureFailed{"cannot write " + memoryPath};
    }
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

// The input script, read as a stream: a directory or an unreadable file is
// an error, as is a script beyond the parser's limits.
bool readScriptFile(const std::string& path, native::ParsedScript& script, std::string& error) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        error = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    struct stat info{};
    if (fstat(fileno(in), &info) == 0) {
        if (S_ISDIR(info.st_mode)) error = "is a directory, not a script";
        // A file known to be too long is refused before it is read.
        else if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > native::maxScriptBytes)
            error = native::scriptTooLong();
        if (!error.empty()) {
            std::fclose(in);
            return false;
        }
    }
    script = native::readScript(in);
    std::fclose(in);
    if (!script.ok) {
        error = script.error;
        return false;
    }
    return true;
}

// frame-NNNN.png, frame-NNNN.pgm and memory-NNNN.png: the names this tool
// gives its pictures.
bool isPictureName(const std::string& name) {
    auto numbered = [&](const std::string& prefix, const char* extension) {
        if (name.size() < prefix.size() + 4 + 4 || name.compare(0, prefix.size(), prefix) != 0) return false;
        const size_t dot = name.size() - 4;
        if (name.compare(dot, 4, extension) != 0) return false;
        for (size_t i = prefix.size(); i < dot; ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    };
    return numbered("frame-", ".png") || numbered("frame-", ".pgm") || numbered("memory-", ".png");
}

bool removeStalePictures(const std::string& dir, std::string& error) {
    std::error_code ec;
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (!std::filesystem::is_directory(status) && isPictureName(it->path().filename().string()))
            stale.push_back(it->path());
    }
    for (const std::filesystem::path& p : stale) {
        if (ec) break;
        std::filesystem::remove(p, ec);
        if (ec) error = "cannot remove the earlier picture " + p.string() + ": " + ec.message();
    }
    if (ec && error.empty()) error = "cannot read the directory " + dir + ": " + ec.message();
    return !ec;
}

}  // namespace

namespace {

// The output files of a run, opened before the program starts.
struct Outputs {
    std::FILE* tsv = nullptr;
    std::string tsvPath;
    std::FILE* trace = nullptr;
    native::AnimationWriter animation;
};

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

// One run of the program on the emulated PC: the hooks that turn its
// frames into rows, pictures, the trace and the animation, and what the
// summary says of it.
class Capture {
public:
    Capture(const native::CaptureOptions& options, native::ScriptSchedule script, Outputs& outputs)
        : options_(options), script_(std::move(script)), out_(outputs), trace_(outputs.trace) {}

    void run(emu::Machine& m);
    bool printSummary(const emu::Machine& m) const;
    const std::string& failure() const { return failure_; }

private:
    void onKeyPoll(emu::Machine& m);
    void finalKeyWait(emu::Machine& m);
    void apply(emu::Machine& m, int frame);
    void writeFrame(emu::Machine& m, int frame, bool last);
    void traceGroup(const emu::Machine& m, const std::string& header) {
        if (out_.trace) trace_.group(header, m.log, pageLayout(), m);
    }

    const native::CaptureOptions& options_;
    native::ScriptSchedule script_;
    Outputs& out_;
    native::TraceWriter trace_;
    int polls_ = 0;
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

// A row of frames.tsv, the trace's group and the pictures wanted of the
// frame on the screen now.
void Capture::writeFrame(emu::Machine& m, int frame, bool last) {
    writeRow(out_.tsv, FrameRecord{frame, countEvents(m.log)});
    framesWritten_ = frame;
    const bool wanted = options_.pictureOf(frame, last);
    if (wanted || !options_.animationPath.empty()) {
        const emu::Picture picture = m.scanOut();
        // The animation is of the logo: the text screen's frames are not in it.
        if (!options_.animationPath.empty() && picture.isGraphics() && !out_.animation.add(picture, m.frames))
            throw CaptureFailed{out_.animation.error()};
        if (wanted) {
            writePictures(picture, frame, options_);
            ++picturesWritten_;
        }
    }
}

// Poll k + 1 means flip k is complete: what the screen shows now is the
// picture displayed after frame k, and the program's state is the one frame
// k was drawn with. This poll's commands come first: a key among them ends
// the logo at this poll, which makes the frame just shown its last.
void Capture::onKeyPoll(emu::Machine& m) {
    ++polls_;
    apply(m, polls_);
    if (polls_ == 1) traceGroup(m, "start-up");
    if (polls_ >= 2) {
        const int frame = polls_ - 1;
        traceGroup(m, frameHeader(frame));
        writeFrame(m, frame, frame >= options_.frames);
        if (frame >= options_.frames) throw CaptureDone{};
    }
    m.clearLog();
}

// The exit sequence's wait for a key: a frame at each retrace (the text
// screen with ZOL.COM's note), until the script gives a key or the frame
// limit comes. The frames go on from the logo's: the first is the one the
// logo would have shown next.
void Capture::finalKeyWait(emu::Machine& m) {
    ended_ = polls_ > 0 ? "key waiting in frame " + std::to_string(polls_) : startUpEnd(m.log);
    traceGroup(m, polls_ == 0 ? "start-up: the program ends before its first frame"
                              : "frame " + std::to_string(polls_) + ": a key is waiting, the exit sequence up to its key wait");
    m.clearLog();
    inFinalWait_ = true;
    for (int frame = std::max(polls_, 1);; ++frame) {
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

void Capture::run(emu::Machine& m) {
    m.onKeyPoll = [&] { onKeyPoll(m); };
    m.waitForKey = [&] { finalKeyWait(m); };
    // The program's argument vector: its own name, then STEP and the rest.
    std::vector<std::string> programArgs{"zol3d"};
    programArgs.insert(programArgs.end(), options_.programArguments.begin(), options_.programArguments.end());
    std::vector<char*> programArgv;
    for (std::string& a : programArgs) programArgv.push_back(a.data());
    programArgv.push_back(nullptr);
    try {
        programMain(static_cast<int>(programArgs.size()), programArgv.data());
    } catch (const CaptureDone&) {
        stopped_ = true;
    } catch (const emu::ProgramExit& e) {
        exitCode_ = e.code;
        traceGroup(m, "the final key, the end");
    } catch (const CaptureFailed& e) {
        failure_ = e.message;
    }
    m.onKeyPoll = nullptr;
    m.waitForKey = nullptr;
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

// Opens frames.tsv, the trace and the animation; an error message when one
// cannot be.
std::string openOutputs(const native::CaptureOptions& options, Outputs& out) {
    out.tsvPath = (std::filesystem::path(options.outDir) / "frames.tsv").string();
    out.tsv = std::fopen(out.tsvPath.c_str(), "w");
    if (!out.tsv) return "cannot write " + out.tsvPath;
    writeHeader(out.tsv);
    if (!options.tracePath.empty()) {
        out.trace = std::fopen(options.tracePath.c_str(), "w");
        if (!out.trace) return "cannot write the trace " + options.tracePath + ": " + std::strerror(errno);
    }
    if (!options.animationPath.empty() && !out.animation.open(options.animationPath)) return out.animation.error();
    return "";
}

// Closes them; the first error, or empty.
std::string closeOutputs(const native::CaptureOptions& options, Outputs& out) {
    std::string failure;
    if (!out.animation.finish()) failure = out.animation.error();
    if (!closeWritten(out.tsv) && failure.empty()) failure = "cannot write " + out.tsvPath;
    if (out.trace && !closeWritten(out.trace) && failure.empty())
        failure = "cannot write the trace " + options.tracePath;
    return failure;
}

}  // namespace

int main(int argc, char** argv) {
    native::ensureStandardDescriptors();
    std::vector<std::string> args(argv + 1, argv + argc);
    native::ParsedCommandLine cl = native::parseCaptureCommandLine(args);
    if (!cl.ok) {
        std::fprintf(stderr, "zol3d-capture: %s\n%s", cl.error.c_str(), native::captureUsage());
        return 2;
    }
    if (cl.help) {
        std::fputs(native::captureUsage(), stdout);
        return native::statusOfStandardOutput("zol3d-capture");
    }
    if (cl.version) {
        std::puts("zol3d-capture " ZOL_VERSION);
        return native::statusOfStandardOutput("zol3d-capture");
    }
    const native::CaptureOptions& options = cl.options;

    native::ScriptSchedule script;
    if (!options.inputScript.empty()) {
        std::string error;
        native::ParsedScript parsed;
        if (!readScriptFile(options.inputScript, parsed, error)) {
            std::fprintf(stderr, "zol3d-capture: %s: %s\n", options.inputScript.c_str(), error.c_str());
            return 2;
        }
        script = native::ScriptSchedule(std::move(parsed.commands), std::move(parsed.keys));
    }

    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    if (ec) {
        std::fprintf(stderr, "zol3d-capture: cannot make the directory %s: %s\n", options.outDir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    // Pictures of an earlier run would stand beside this run's as if it had
    // made them: the tool's own picture files go before anything is written.
    if (std::string error; !removeStalePictures(options.outDir, error)) {
        std::fprintf(stderr, "zol3d-capture: %s\n", error.c_str());
        return 1;
    }
    Outputs outputs;
    if (const std::string error = openOutputs(options, outputs); !error.empty()) {
        std::fprintf(stderr, "zol3d-capture: %s\n", error.c_str());
        return 1;
    }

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

    Capture capture(options, std::move(script), outputs);
    capture.run(m);
    std::string failure = capture.failure();
    if (const std::string closing = closeOutputs(options, outputs); failure.empty()) failure = closing;
    if (!failure.empty()) {
        std::fprintf(stderr, "zol3d-capture: %s\n", failure.c_str());
        return 1;
    }
    if (!capture.printSummary(m)) {
        std::fprintf(stderr, "zol3d-capture: cannot write the summary to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
