#include "native/capture/frame_table.h"

#include <cinttypes>

#include "driver/driver.h"
#include "render/render.h"
#include "vga/vga.h"

namespace native {

namespace {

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
    {"visiblePageOffset", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%u", unsigned{visiblePageOffset}); }},
    {"horizontal", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%d", int{mouseState.horizontal}); }},
    {"vertical", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%d", int{mouseState.vertical}); }},
    {"leftButton", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%u", unsigned{mouseState.leftButton}); }},
    {"rightButton", [](std::FILE* f, const FrameRecord&) { std::fprintf(f, "%u", unsigned{mouseState.rightButton}); }},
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
    const FrameRecord record{frame, countEvents(log)};
    const char* separator = "";
    for (const Column& c : frameColumns) {
        std::fputs(separator, f);
        c.print(f, record);
        separator = "\t";
    }
    std::fputc('\n', f);
}

}  // namespace native
