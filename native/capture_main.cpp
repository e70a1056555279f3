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
#include <iostream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "native/animation.h"
#include "native/capture_options.h"
#include "native/memory_picture.h"
#include "native/process.h"
#include "native/trace.h"
#include "platform/emu/emu.h"
#include "render/render.h"
#include "vga/vga.h"

namespace {

// Thrown from the keyboard poll hook at the frame limit (--frames), whichever pictures are wanted.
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

// The frame's picture, and beside it the memory picture when asked for.
void writePictures(const emu::Picture& picture, int frame, const native::CaptureOptions& options) {
    const std::string path = picturePath(options.outDir, "frame", frame, options.indices ? "pgm" : "png");
    if (!(options.indices ? emu::writePgm(picture, path) : emu::writePng(picture, path)))
        throw CaptureFailed{"cannot write " + path};
    if (options.memory) {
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
bool readScriptFile(const std::string& path, std::vector<native::ScriptCommand>& commands, std::string& error) {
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
    native::ParsedScript parsed = native::readScript(in);
    std::fclose(in);
    if (!parsed.ok) {
        error = parsed.error;
        return false;
    }
    commands = std::move(parsed.commands);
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

int main(int argc, char** argv) {
    native::ensureStandardDescriptors();
    std::vector<std::string> args(argv + 1, argv + argc);
    native::ParsedCommandLine cl = native::parseCaptureCommandLine(args);
    if (!cl.ok) {
        std::cerr << "zol3d-capture: " << cl.error << "\nTry 'zol3d-capture --help' for more information.\n";
        return 2;
    }
    if (cl.help) {
        std::cout << native::captureUsage();
        return 0;
    }
    if (cl.version) {
        std::cout << "zol3d-capture " ZOL_VERSION "\n" ZOL_LICENCE "\n";
        return 0;
    }
    const native::CaptureOptions& options = cl.options;

    native::ScriptSchedule script;
    if (!options.inputScript.empty()) {
        std::string error;
        std::vector<native::ScriptCommand> commands;
        if (!readScriptFile(options.inputScript, commands, error)) {
            std::cerr << "zol3d-capture: " << options.inputScript << ": " << error << "\n";
            return 2;
        }
        script = native::ScriptSchedule(std::move(commands));
    }

    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    if (ec) {
        std::cerr << "zol3d-capture: cannot make the directory " << options.outDir << ": " << ec.message() << "\n";
        return 1;
    }
    // Pictures of an earlier run would stand beside this run's as if it had
    // made them: the tool's own picture files go before anything is written.
    if (std::string error; !removeStalePictures(options.outDir, error)) {
        std::cerr << "zol3d-capture: " << error << "\n";
        return 1;
    }
    const std::string tsvPath = (std::filesystem::path(options.outDir) / "frames.tsv").string();
    std::FILE* tsv = std::fopen(tsvPath.c_str(), "w");
    if (!tsv) {
        std::cerr << "zol3d-capture: cannot write " << tsvPath << "\n";
        return 1;
    }
    writeHeader(tsv);
    std::FILE* traceFile = nullptr;
    if (!options.tracePath.empty()) {
        traceFile = std::fopen(options.tracePath.c_str(), "w");
        if (!traceFile) {
            std::cerr << "zol3d-capture: cannot write the trace " << options.tracePath << ": " << std::strerror(errno)
                      << "\n";
            return 1;
        }
    }
    native::TraceWriter trace(traceFile);
    native::AnimationWriter animation;
    if (!options.animationPath.empty() && !animation.open(options.animationPath)) {
        std::cerr << "zol3d-capture: " << animation.error() << "\n";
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
    m.runPrograms = true;            // the exit sequence runs the interpreter, as on the PC
    m.readKey = [] { return 0; };    // the final key wait returns at once
    m.onFrame = nullptr;
    m.onModeSet = nullptr;
    m.logging = true;

    int polls = 0;
    int framesWritten = 0;    // rows of frames.tsv
    int picturesWritten = 0;
    m.onKeyPoll = [&] {
        ++polls;
        // This poll's commands first: a key among them ends the run at this
        // poll, which makes the frame just shown the last one.
        for (const native::ScriptCommand& c : script.commandsOf(polls)) {
            if (c.kind == native::CommandKind::Mouse) m.setMouse(c.x, c.y, c.buttons);
            else m.pressKey();
        }
        // Poll k + 1 means flip k is complete: what the screen shows now is
        // the picture displayed after frame k, and the program's state is
        // the one frame k was drawn with.
        if (polls == 1 && traceFile) trace.group("start-up", m.log, pageLayout(), m.executions);
        if (polls >= 2) {
            const int frame = polls - 1;
            const bool last = frame >= options.frames || !m.keys.empty();
            writeRow(tsv, FrameRecord{frame, countEvents(m.log)});
            framesWritten = frame;
            if (traceFile) trace.group(frameHeader(frame), m.log, pageLayout(), m.executions);
            const bool wanted = options.pictureOf(frame) || (options.last && last);
            if (wanted || !options.animationPath.empty()) {
                const emu::Picture picture = m.scanOut();
                if (!options.animationPath.empty() && !animation.add(picture, m.frames))
                    throw CaptureFailed{animation.error()};
                if (wanted) {
                    writePictures(picture, frame, options);
                    ++picturesWritten;
                }
            }
            if (frame >= options.frames) throw CaptureDone{};
        }
        m.clearLog();
    };

    // The program's argument vector: its own name, then STEP and the rest.
    std::vector<std::string> programArgs{"zol3d"};
    programArgs.insert(programArgs.end(), options.programArguments.begin(), options.programArguments.end());
    std::vector<char*> programArgv;
    for (std::string& a : programArgs) programArgv.push_back(a.data());
    programArgv.push_back(nullptr);

    // The log is cleared at every poll; before the first poll it holds the
    // whole start-up, so the mouse reset can be found there.
    bool stopped = false;
    int exitCode = -1;
    std::string failure;
    try {
        programMain(static_cast<int>(programArgs.size()), programArgv.data());
    } catch (const CaptureDone&) {
        stopped = true;
    } catch (const emu::ProgramExit& e) {
        exitCode = e.code;
    } catch (const CaptureFailed& e) {
        failure = e.message;
    }
    m.onKeyPoll = nullptr;
    if (traceFile && !stopped && failure.empty()) {
        // What followed the last poll: the exit sequence.
        const std::string header = polls == 0 ? "start-up: the program ends before its first frame"
                                              : "frame " + std::to_string(polls) + ": a key is waiting, the exit sequence";
        trace.group(header, m.log, pageLayout(), m.executions);
    }
    if (failure.empty() && !animation.finish()) failure = animation.error();
    if (!closeWritten(tsv) && failure.empty()) failure = "cannot write " + tsvPath;
    if (traceFile && !closeWritten(traceFile) && failure.empty())
        failure = "cannot write the trace " + options.tracePath;
    if (!failure.empty()) {
        std::cerr << "zol3d-capture: " << failure << "\n";
        return 1;
    }

    bool mouseReset = false, mouseFound = false;
    for (const emu::Event& e : m.log) {
        if (e.op == emu::Op::MouseReset) {
            mouseReset = true;
            mouseFound = e.value != 0;
        }
    }

    if (stopped) {
        std::printf("ended: stopped after %d frames\n", framesWritten);
    } else if (polls > 0) {
        std::printf("ended: key waiting in frame %d\n", polls);
    } else if (mouseReset && !mouseFound) {
        std::printf("ended: no mouse driver\n");
    } else {
        std::printf("ended: refused argument\n");
    }
    if (stopped) {
        std::printf("interpreter: not reached (the exit sequence did not run)\n");
    } else if (m.executions.empty()) {
        std::printf("interpreter: not run (COMSPEC not set)\n");
    } else {
        for (const emu::Execution& x : m.executions)
            std::printf("interpreter: %s \"%s\" with \"%s\" (length byte %u)\n",
                        x.ran ? "ran" : "could not run", x.program.c_str(), x.commandTail.c_str(),
                        unsigned{x.lengthByte});
    }
    if (!stopped) std::printf("exit code: %d\n", exitCode);
    std::printf("frames written: %d\n", framesWritten);
    std::printf("pictures written: %d\n", picturesWritten);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "zol3d-capture: cannot write the summary to standard output: " << std::strerror(errno) << "\n";
        return 1;
    }
    return 0;
}
