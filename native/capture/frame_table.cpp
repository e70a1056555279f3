#include "native/capture/frame_table.h"

#include <cinttypes>

#include "driver/probe.h"

namespace native {

namespace {

// One row of frames.tsv: the frame's number and its accesses; the rest is
// read from the program's state, as it stands when the frame is shown.
struct FrameRecord {
    int frame = 0;
    emu::AccessCounts counts;
    ProgramState program;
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
    {"angle0", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%.17g", r.program.angles[0]); }},
    {"angle1", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%.17g", r.program.angles[1]); }},
    {"angle2", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%.17g", r.program.angles[2]); }},
    {"viewDistance", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%d", int{r.program.viewDistance}); }},
    {"lineColour", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%d", int{r.program.lineColour}); }},
    {"visiblePageOffset",
     [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%u", unsigned{r.program.visiblePageOffset}); }},
    {"horizontal", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%d", int{r.program.mouse.horizontal}); }},
    {"vertical", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%d", int{r.program.mouse.vertical}); }},
    {"leftButton",
     [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%u", unsigned{r.program.mouse.leftButton}); }},
    {"rightButton",
     [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%u", unsigned{r.program.mouse.rightButton}); }},
    {"portWrites", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%" PRIu64, r.counts.portWrites); }},
    {"stores", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%" PRIu64, r.counts.stores); }},
    {"fills", [](std::FILE* f, const FrameRecord& r) { std::fprintf(f, "%" PRIu64, r.counts.fills); }},
};

}  // namespace

void writeFrameTableHeader(std::FILE* f) {
    const char* separator = "";
    for (const Column& c : frameColumns) {
        std::fputs(separator, f);
        std::fputs(c.name, f);
        separator = "\t";
    }
    std::fputc('\n', f);
}

void writeFrameTableRow(std::FILE* f, int frame, const std::vector<emu::Event>& log) {
    const FrameRecord record{frame, emu::countAccesses(log), readProgramState()};
    const char* separator = "";
    for (const Column& c : frameColumns) {
        std::fputs(separator, f);
        c.print(f, record);
        separator = "\t";
    }
    std::fputc('\n', f);
}

}  // namespace native
