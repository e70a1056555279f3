// zol3d-i386: the program's own code, built as the DOS build builds it but
// for 32-bit mode, run over the stand-in machine for a fixed scenario, so
// that callgrind can count what one frame costs on a 386 (bench/count-386).
//
//   zol3d-i386 [--script] [--check FRAMES_TSV] DISTANCE
//
// The scenario: the program starts with the step 0.05; when DISTANCE is
// above 500, the left button is held until viewDistance has reached it (9 a
// frame, so DISTANCE is 500 + 9k, up to 707); then the pointer moves right
// and up every frame for 100 counted frames, so that both angles turn each
// frame; then a key ends the program. Under callgrind the counts are zeroed
// as the first counted frame begins and dumped ("frames") as the last ends.
//
// Every frame must make the calls the renderer prescribes: one updateTrig,
// three sines, three cosines, a projection and a mapping for both end points
// of every segment of the logo, and one line per segment (84 segments: 168
// projections and mappings, 84 lines).
// --script prints the scenario as an input script for zol3d-capture, and
// --check compares each frame's port writes, stores and fills with the
// frames.tsv that the capture tool wrote for that script. The status is 0
// when every check held.
#include <valgrind/callgrind.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/i386/standin.h"
#include "render/render.h"

// The stand-in calls these from code that keeps the stack aligned to 4 bytes
// only (-mpreferred-stack-boundary=2), so they realign it.
#define CALLED_FROM_PROGRAM HARNESS_CALL __attribute__((force_align_arg_pointer))

namespace {

constexpr int countedFrames = 100;
constexpr int firstDistance = 500;
constexpr int zoomPerFrame = 9;
constexpr const char* step = "0.05";

struct Scenario {
    int distance = firstDistance;
    int zoomFrames = 0;  // frames with the left button held, before the counted ones
    int frames() const { return zoomFrames + countedFrames; }
};

struct Mouse {
    uint16_t x, y, buttons;
};

// The mouse driver's answer in frame (1 upwards).
Mouse mouseIn(const Scenario& s, int frame) {
    if (frame <= s.zoomFrames) {
        return {320, 100, 1};
    }
    const int i = frame - s.zoomFrames;
    return {static_cast<uint16_t>(320 + 2 * i), static_cast<uint16_t>(100 - i), 0};
}

struct FrameRecord {
    uint32_t portWrites, portReads, stores, fills, fillBytes;
    int viewDistance;
};

Scenario scenario;
int polls = 0;
int failures = 0;
std::vector<FrameRecord> frames;  // frames[k - 1] is frame k
std::jmp_buf programEnded;

void fail(const std::string& message) {
    if (++failures <= 20) {
        std::fprintf(stderr, "zol3d-i386: %s\n", message.c_str());
    }
}

void expectCalls(int frame, const char* what, uint32_t got, uint32_t want) {
    if (got != want) {
        fail("frame " + std::to_string(frame) + ": " + std::to_string(got) + " calls of " + what + ", not " +
             std::to_string(want));
    }
}

void clearCounts() {
    standInCounts = StandInCounts{};
    callsUpdateTrig = callsProjectPoint = callsMapToViewport = callsDrawLine = 0;
}

// Frame `frame` has just ended (the next one polls the keyboard).
void endFrame(int frame) {
    const auto segments = static_cast<uint32_t>(logoSegmentCount);
    expectCalls(frame, "updateTrig", callsUpdateTrig, 1);
    expectCalls(frame, "sine", standInCounts.sines, 3);
    expectCalls(frame, "cosine", standInCounts.cosines, 3);
    expectCalls(frame, "projectPoint", callsProjectPoint, 2 * segments);
    expectCalls(frame, "mapToViewport", callsMapToViewport, 2 * segments);
    expectCalls(frame, "drawLine", callsDrawLine, segments);
    const StandInCounts& c = standInCounts;
    frames.push_back({c.portWrites, c.portReads, c.stores, c.fills, c.fillBytes, viewDistance});
}

bool parseDistance(const char* text, Scenario& s) {
    char* end = nullptr;
    const long d = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || d < firstDistance || d > firstDistance + 23 * zoomPerFrame ||
        (d - firstDistance) % zoomPerFrame != 0) {
        return false;
    }
    s.distance = static_cast<int>(d);
    s.zoomFrames = static_cast<int>((d - firstDistance) / zoomPerFrame);
    return true;
}

void printScript(const Scenario& s) {
    std::printf("# zol3d-i386 %d: %d frames zooming in, then %d counted frames turning\n", s.distance,
                s.zoomFrames, countedFrames);
    for (int f = 1; f <= s.frames(); ++f) {
        const Mouse m = mouseIn(s, f);
        std::printf("%d mouse %u %u%s\n", f, unsigned{m.x}, unsigned{m.y}, m.buttons & 1 ? " left" : "");
    }
}

// The columns of frames.tsv that the frames must match.
bool checkAgainst(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) {
        fail("cannot read " + path);
        return false;
    }
    const char* wanted[] = {"frame", "viewDistance", "portWrites", "stores", "fills"};
    int column[5] = {-1, -1, -1, -1, -1};
    {
        std::istringstream header(line);
        std::string name;
        for (int n = 0; std::getline(header, name, '\t'); ++n) {
            for (int w = 0; w < 5; ++w) {
                if (name == wanted[w]) column[w] = n;
            }
        }
    }
    for (int w = 0; w < 5; ++w) {
        if (column[w] < 0) {
            fail(path + " has no column " + wanted[w]);
            return false;
        }
    }
    int rows = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
        long v[5];
        for (int w = 0; w < 5; ++w) {
            v[w] = static_cast<std::size_t>(column[w]) < fields.size() ? std::atol(fields[column[w]].c_str()) : -1;
        }
        const long frame = v[0];
        if (frame < 1 || frame > static_cast<long>(frames.size())) {
            fail(path + ": frame " + std::to_string(frame) + " is not one of the harness's");
            continue;
        }
        ++rows;
        const FrameRecord& r = frames[static_cast<std::size_t>(frame - 1)];
        const long mine[5] = {frame, r.viewDistance, static_cast<long>(r.portWrites), static_cast<long>(r.stores),
                              static_cast<long>(r.fills)};
        for (int w = 1; w < 5; ++w) {
            if (mine[w] != v[w]) {
                fail("frame " + std::to_string(frame) + ": " + wanted[w] + " " + std::to_string(mine[w]) +
                     " here, " + std::to_string(v[w]) + " in " + path);
            }
        }
    }
    if (rows != static_cast<int>(frames.size())) {
        fail(path + " has " + std::to_string(rows) + " frames, the harness ran " + std::to_string(frames.size()));
        return false;
    }
    return true;
}

// Runs the program with the step as its argument until it terminates;
// returns its exit code.
int runProgram() {
    static char name[] = "ZOL3D";
    static char argument[8];
    std::strcpy(argument, step);
    static char* programArgv[] = {name, argument, nullptr};
    const int ended = setjmp(programEnded);
    if (ended == 0) {
        standInProgramMain(2, programArgv);
    }
    return ended - 1;
}

}  // namespace

CALLED_FROM_PROGRAM bool harnessKeyPoll() {
    ++polls;
    if (polls >= 2) {
        endFrame(polls - 1);
    }
    clearCounts();
    if (polls == scenario.zoomFrames + 1) {
        CALLGRIND_ZERO_STATS;
    }
    if (polls == scenario.frames() + 1) {
        CALLGRIND_DUMP_STATS_AT("frames");
        return true;
    }
    const Mouse m = mouseIn(scenario, polls);
    standInMouseX = m.x;
    standInMouseY = m.y;
    standInButtons = m.buttons;
    return false;
}

CALLED_FROM_PROGRAM void harnessTerminate(unsigned code) { std::longjmp(programEnded, static_cast<int>(code) + 1); }

// The C library's sine and cosine, rounded to double through memory, as the
// native build computes them (the DOS build's come from the 387).
CALLED_FROM_PROGRAM double harnessSine(double x) {
    volatile double result = std::sin(x);
    return result;
}
CALLED_FROM_PROGRAM double harnessCosine(double x) {
    volatile double result = std::cos(x);
    return result;
}

int main(int argc, char** argv) {
    bool script = false;
    const char* check = nullptr;
    const char* distance = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--script") == 0) {
            script = true;
        } else if (std::strcmp(argv[i], "--check") == 0 && i + 1 < argc) {
            check = argv[++i];
        } else if (distance == nullptr && argv[i][0] != '-') {
            distance = argv[i];
        } else {
            distance = nullptr;
            break;
        }
    }
    if (distance == nullptr || !parseDistance(distance, scenario)) {
        std::fprintf(stderr, "usage: zol3d-i386 [--script] [--check FRAMES_TSV] DISTANCE\n"
                             "  DISTANCE: 500 + 9k, k = 0 to 23 (500 and 707 are the counted scenarios)\n");
        return 2;
    }
    if (script) {
        printScript(scenario);
        return 0;
    }
    frames.reserve(static_cast<std::size_t>(scenario.frames()) + 1);

    const int code = runProgram();
    if (code != 0) {
        fail("the program ended with code " + std::to_string(code));
    }
    if (polls != scenario.frames() + 1) {
        fail("the program polled the keyboard " + std::to_string(polls) + " times, not " +
             std::to_string(scenario.frames() + 1));
    }
    for (int f = scenario.zoomFrames + 1; f <= scenario.frames(); ++f) {
        if (frames[static_cast<std::size_t>(f - 1)].viewDistance != scenario.distance) {
            fail("frame " + std::to_string(f) + " was drawn at viewDistance " +
                 std::to_string(frames[static_cast<std::size_t>(f - 1)].viewDistance));
        }
    }
    if (check != nullptr) {
        checkAgainst(check);
    }

    // Per counted frame, for the report.
    double sum[5] = {0, 0, 0, 0, 0};
    for (int f = scenario.zoomFrames + 1; f <= scenario.frames(); ++f) {
        const FrameRecord& r = frames[static_cast<std::size_t>(f - 1)];
        const uint32_t v[5] = {r.portWrites, r.portReads, r.stores, r.fills, r.fillBytes};
        for (int k = 0; k < 5; ++k) sum[k] += v[k];
    }
    std::printf("scenario\tviewDistance %d, frames %d to %d counted\n", scenario.distance, scenario.zoomFrames + 1,
                scenario.frames());
    const char* names[5] = {"portWrites", "portReads", "stores", "fills", "fillBytes"};
    for (int k = 0; k < 5; ++k) {
        std::printf("%s\t%.2f\n", names[k], sum[k] / countedFrames);
    }
    std::printf("checks\t%s\n", failures == 0 ? "held" : "FAILED");
    return failures == 0 ? 0 : 1;
}
