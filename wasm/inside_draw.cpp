// The inside view's drawing, a module of its own (zol3d-inside.wasm) that
// the page fetches when the view is first opened: the picture that
// zol3d-capture --inside writes and its words, drawn from the state the
// light engine's module gives (inside_state.h), which the page copies into
// this module's memory at zol_inside_buffer. The state becomes a machine of
// this module's own as far as the picture reads one (the registers, video
// memory, the cursor, the DOS calls the accesses name) and the moment of
// the frame as the capture tool's FrameWatch makes it; inside::LivePicture
// draws it again where it changed, as the window does.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "inside/inside.h"
#include "inside/live_picture.h"
#include "inside/picture_parts.h"
#include "inside/trace.h"
#include "wasm/exports.h"
#include "wasm/inside_state.h"

static_assert(wasm::insideEvents == inside::traceLines, "the state lists the accesses the picture lists");

namespace {

std::vector<unsigned char> buffer;  // the block, as the page copied it
emu::Machine machine;               // the state as a machine
inside::Moment moment;
inside::MemoryForm form = inside::MemoryForm::Screen;

std::unique_ptr<inside::LivePicture> live;
uint32_t liveGeneration = 0;
std::vector<uint32_t> pixels;
std::vector<int32_t> areas;
std::string words;

// Reads the tail's records in order.
struct Reader {
    const unsigned char* at;
    template <typename T>
    T get() {
        T value;
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }
    std::string text() {
        const auto n = get<uint32_t>();
        std::string s(reinterpret_cast<const char*>(at), n);
        at += n;
        return s;
    }
};

// The block copied in: the machine and the moment it tells of.
void takeState() {
    wasm::InsideState s;
    std::memcpy(&s, buffer.data(), sizeof s);
    form = s.form == 2 ? inside::MemoryForm::Planes : inside::MemoryForm::Screen;
    static_cast<emu::VgaRegisters&>(machine) = s.registers;
    machine.latchedStartAddress = s.latchedStartAddress;
    machine.cursorRow = s.cursorRow;
    machine.cursorColumn = s.cursorColumn;
    const size_t planesAt = wasm::planesAt(s.tailBytes);
    for (int p = 0; p < 4; ++p)
        std::memcpy(machine.planes[p].data(), &buffer[planesAt + 65536 * static_cast<size_t>(p)], 65536);

    // The DOS calls the listed accesses name, at their places in the run's.
    machine.executions.assign(s.executions, emu::Execution{});
    machine.writes.assign(s.writes, std::string());
    Reader tail{buffer.data() + sizeof s};
    const unsigned char* end = tail.at + s.tailBytes;
    while (tail.at < end) {
        const emu::Event& e = s.events[tail.get<uint32_t>()];
        if (e.op == emu::Op::Execute) {
            emu::Execution& x = machine.executions[e.value];
            x.program = tail.text();
            x.commandTail = tail.text();
            x.lengthByte = tail.get<uint8_t>();
            x.depth = tail.get<int32_t>();
            x.ran = tail.get<uint8_t>() != 0;
            x.error = tail.get<uint16_t>();
            x.exitCode = tail.get<int32_t>();
        } else {
            machine.writes[e.value] = tail.text();
        }
    }

    moment = inside::Moment{};
    moment.frame = s.frame;
    moment.linesDrawn = s.linesDrawn;
    moment.retraces = s.retraces;
    moment.hidden = inside::HiddenPage{s.hiddenPresent != 0, s.hiddenOffset, s.hiddenLines};
    moment.counts = emu::AccessCounts{s.portWrites, s.stores, s.fills};
    inside::TraceDecoder decoder(s.decoder);
    const inside::PageLayout layout{s.bytesPerLine, s.pageBytes};
    for (uint32_t i = 0; i < s.eventCount; ++i) moment.trace.push_back(decoder.describe(s.events[i], layout, machine));

    if (!live || s.generation != liveGeneration) {
        live = std::make_unique<inside::LivePicture>();
        liveGeneration = s.generation;
    }
}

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

// Where the page copies the state's block of `size` bytes.
ZOL_EXPORT(zol_inside_buffer) unsigned char* zolInsideBuffer(size_t size) {
    buffer.resize(size);
    return buffer.data();
}

// The picture of the state in the buffer, drawn again where it changed
// since the last: 1 when zol_inside_pixels holds it, with
// zol_inside_area_count areas (which may overlap) of four numbers at
// zol_inside_areas, x, y, width and height, where it was drawn again; 0
// when nothing changed.
ZOL_EXPORT(zol_inside_draw) int zolInsideDraw() {
    takeState();
    const emu::RgbImage& image = live->update(machine, form, moment);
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

// The words of the state in the buffer, a line each in the order the
// picture draws them: the memory's heading, the frame's counts and the
// registers, the last accesses under their heading. Valid until the next
// call; its length is zol_inside_words_size.
ZOL_EXPORT(zol_inside_words) const char* zolInsideWords() {
    takeState();
    words.clear();
    for (const inside::TextLine& line : inside::pictureText(machine, form, moment, inside::bytesInUse(machine)))
        words += line.text + '\n';
    return words.c_str();
}

ZOL_EXPORT(zol_inside_words_size) size_t zolInsideWordsSize() { return words.size(); }
