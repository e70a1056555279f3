#include "inside/inside.h"

#include <algorithm>
#include <array>

#include "inside/picture_parts.h"
#include "inside/text.h"
#include "inside/words.h"
#include "platform/vga_registers.h"

namespace inside {

using namespace vgaregs;

namespace {

constexpr emu::Rgb background{24, 24, 40};
constexpr emu::Rgb ink{200, 200, 200};
constexpr emu::Rgb heading{255, 255, 160};
constexpr int columns = width / glyphWidth;
constexpr int memoryTop = glyphHeight;          // under the memory's heading
constexpr int memoryHeight = 736;               // the memory shown: all of it in the 256-colour mode
constexpr int planeGap = 8;                     // between the planes side by side
constexpr int registersLeft = 456;              // the column right of the memory

// The DAC entries that some byte of video memory holds, with their levels:
// "00h 0" for a grey, "10h 63 0 21" for another colour.
std::vector<std::string> dacInUse(const emu::Machine& m, const BytesInUse& used) {
    std::vector<std::string> lines;
    for (unsigned i = 0; i < 256; ++i) {
        if (!used[i]) continue;
        const auto& c = m.dac[i];
        lines.push_back(c[0] == c[1] && c[1] == c[2]
                            ? format(" %02Xh %u", i, unsigned{c[0]})
                            : format(" %02Xh %u %u %u", i, unsigned{c[0]}, unsigned{c[1]}, unsigned{c[2]}));
    }
    return lines;
}

// The column beside the memory: the frame's counts, then the registers.
std::vector<std::string> registerLines(const emu::Machine& m, const Moment& moment, const BytesInUse& used) {
    auto count = [](uint64_t n) { return static_cast<unsigned long long>(n); };
    std::vector<std::string> lines{
        format("frame %d", moment.frame),
        format("lines drawn %d", moment.linesDrawn),
        format("port writes %llu", count(moment.counts.portWrites)),
        format("stores %llu", count(moment.counts.stores)),
        format("fills %llu", count(moment.counts.fills)),
        format("retraces waited %llu", count(moment.retraces)),
        "",
    };
    const unsigned start = static_cast<unsigned>(m.crtc[crtcStartAddressHigh] << 8 | m.crtc[crtcStartAddressLow]);
    const uint8_t offset = m.crtc[crtcOffset];
    const uint8_t mapMask = m.sequencer[seqMapMask];
    for (std::string line : {std::string("CRTC"), format(" start address %04Xh", start),
                             format(" shown from %04Xh", unsigned{m.latchedStartAddress}),
                             format(" Offset %02Xh: %u bytes", unsigned{offset}, offset * 2u), std::string("Sequencer"),
                             format(" Map Mask %02Xh", unsigned{mapMask}), "  (" + planeList(mapMask) + ")",
                             std::string("Graphics Read Map"), std::string(" not modelled")})
        lines.push_back(line);
    if (m.textMode) {
        const unsigned cursor =
            static_cast<unsigned>(m.crtc[crtcCursorLocationHigh] << 8 | m.crtc[crtcCursorLocationLow]);
        lines.push_back("Text mode");
        lines.push_back(format(" cursor row %d col %d", m.cursorRow, m.cursorColumn));
        lines.push_back(format(" CRTC cursor %04Xh", cursor));
        lines.push_back(format(" text from %04Xh", start * 2u));
        return lines;
    }
    lines.push_back("DAC in use");
    for (const std::string& entry : dacInUse(m, used)) lines.push_back(entry);
    return lines;
}

// A one-pixel frame round (x0, y0) to (x1, y1), its corners included: its
// four edges.
void frameAround(std::vector<PlaneMark>& marks, int plane, int x0, int y0, int x1, int y1, emu::Rgb colour) {
    for (const Area& edge : {Area{x0, y0, x1 - x0 + 1, 1}, Area{x0, y1, x1 - x0 + 1, 1}, Area{x0, y0, 1, y1 - y0 + 1},
                             Area{x1, y0, 1, y1 - y0 + 1}})
        marks.push_back({plane, edge, colour});
}

}  // namespace

PlanesLayout planesLayout(const emu::Machine& m, unsigned lines) {
    PlanesLayout l;
    l.bytesPerLine = std::max(2u * m.crtc[crtcOffset], 1u);
    l.lines = std::min(lines, (65536u + l.bytesPerLine - 1) / l.bytesPerLine);
    l.width = 4 * static_cast<int>(l.bytesPerLine) + 3 * planeGap + 2;
    l.height = static_cast<int>(l.lines) + 2;
    return l;
}

int PlanesLayout::leftOf(int plane) const { return 1 + plane * (static_cast<int>(bytesPerLine) + planeGap); }

namespace {

// Each plane's frames: the bytes of this plane that the screen's 320 pixels
// take, from the latched start address moved by the pel pan; the hidden page.
std::vector<PlaneMark> planeMarks(const emu::Machine& m, const PlanesLayout& l, const HiddenPage& hidden) {
    std::vector<PlaneMark> marks;
    const int planeWidth = static_cast<int>(l.bytesPerLine);
    for (int p = 0; p < 4; ++p) {
        const int left = l.leftOf(p);
        const int pan = static_cast<int>((m.attribute[attrPelPanning] & 0x0Fu) / 2u);
        const int first = (pan - p + 3) / 4, last = (pan + emu::Picture::graphicsWidth - 1 - p) / 4;
        const int start = m.latchedStartAddress;
        const int sx = left + start % planeWidth + first, sy = 1 + start / planeWidth;
        frameAround(marks, p, sx - 1, sy - 1, sx + (last - first) + 1, sy + emu::Picture::graphicsHeight, shownColour);
        if (hidden.present) {
            const int hy = 1 + hidden.offset / planeWidth, hx = left + hidden.offset % planeWidth;
            frameAround(marks, p, hx - 1, hy - 1, hx + planeWidth, hy + hidden.lines, hiddenColour);
        }
    }
    return marks;
}

}  // namespace

// Within each clip: the background, then plane by plane its bytes in the
// DAC's colours and its frames over them.
void drawPlanesPicture(emu::RgbImage& image, const emu::Machine& m, const PlanesLayout& l, const HiddenPage& hidden,
                       std::span<const Area> clips, std::vector<Area>* marks) {
    const std::array<emu::Rgb, 256> colours = dacColours(m);
    const std::vector<PlaneMark> drawn = planeMarks(m, l, hidden);
    const int planeWidth = static_cast<int>(l.bytesPerLine);
    for (const Area& clip : clips) {
        const Area c = meet(clip, wholeOf(image));
        if (c.empty()) continue;
        fillArea(image, c, c, background);
        for (int p = 0; p < 4; ++p) {
            const Area bytes = meet(c, Area{l.leftOf(p), 1, planeWidth, static_cast<int>(l.lines)});
            for (int py = bytes.y; py < bytes.y + bytes.h; ++py) {
                emu::Rgb* row = &image.at(0, py);
                const unsigned lineStart = static_cast<unsigned>(py - 1) * l.bytesPerLine;
                for (int px = bytes.x; px < bytes.x + bytes.w; ++px) {
                    const unsigned offset = lineStart + static_cast<unsigned>(px - l.leftOf(p));
                    if (offset < 65536) row[px] = colours[m.planes[p][offset]];
                }
            }
            for (const PlaneMark& mark : drawn)
                if (mark.plane == p) fillArea(image, mark.area, c, mark.colour);
        }
    }
    if (marks)
        for (const PlaneMark& mark : drawn) marks->push_back(mark.area);
}

emu::RgbImage planesPicture(const emu::Machine& m, const HiddenPage& hidden, unsigned lines) {
    const PlanesLayout l = planesLayout(m, lines);
    emu::RgbImage image(l.width, l.height, background);
    const Area whole = wholeOf(image);
    drawPlanesPicture(image, m, l, hidden, {&whole, 1});
    return image;
}

BytesInUse bytesInUse(const emu::Machine& m) {
    BytesInUse used{};
    for (const auto& plane : m.planes)
        for (const uint8_t v : plane) used[v] = true;
    return used;
}

emu::RgbImage memoryImage(const emu::Machine& m, MemoryForm form, const HiddenPage& hidden) {
    return form == MemoryForm::Screen ? memoryPicture(m, hidden) : planesPicture(m, hidden, memoryHeight - 2);
}

Area memoryArea(const emu::RgbImage& memory) {
    return {0, memoryTop, std::min(memory.width, width), std::min({memory.height, memoryHeight, height - memoryTop})};
}

std::vector<TextLine> pictureText(const emu::Machine& m, MemoryForm form, const Moment& moment,
                                  const BytesInUse& used) {
    std::vector<TextLine> text;
    text.push_back({0, 0,
                    form == MemoryForm::Screen ? "VIDEO MEMORY as the logical screen"
                                               : "VIDEO MEMORY plane by plane: byte n of plane p is pixel 4n + p",
                    heading, columns});
    int y = memoryTop;
    for (const std::string& line : registerLines(m, moment, used)) {
        if (y + glyphHeight > memoryTop + memoryHeight) break;
        text.push_back({registersLeft, y, line, ink, (width - registersLeft) / glyphWidth});
        y += glyphHeight;
    }
    y = memoryTop + memoryHeight + glyphHeight / 2;
    text.push_back({0, y, "ACCESSES, newest last", heading, columns});
    y += glyphHeight;
    const size_t first = moment.trace.size() > traceLines ? moment.trace.size() - traceLines : 0;
    for (size_t i = first; i < moment.trace.size(); ++i, y += glyphHeight) text.push_back({0, y, moment.trace[i], ink, columns});
    return text;
}

Area TextLine::cells(int first, int last) const {
    const int end = std::min(last + 1, columns);
    if (end <= first) return {};
    return meet(Area{x + first * glyphWidth, y, (end - first) * glyphWidth, glyphHeight}, Area{0, 0, width, height});
}

Area TextLine::box() const { return cells(0, static_cast<int>(text.size()) - 1); }

Area differingCells(const TextLine& a, const TextLine& b) {
    if (a.x != b.x || a.y != b.y || !(a.ink == b.ink) || a.columns != b.columns) {
        const Area boxA = a.box(), boxB = b.box();
        if (boxA.empty()) return boxB;
        if (boxB.empty()) return boxA;
        const int x0 = std::min(boxA.x, boxB.x), y0 = std::min(boxA.y, boxB.y);
        const int x1 = std::max(boxA.x + boxA.w, boxB.x + boxB.w), y1 = std::max(boxA.y + boxA.h, boxB.y + boxB.h);
        return {x0, y0, x1 - x0, y1 - y0};
    }
    const size_t longer = std::max(a.text.size(), b.text.size());
    auto differs = [&](size_t i) { return i >= a.text.size() || i >= b.text.size() || a.text[i] != b.text[i]; };
    size_t first = 0;
    while (first < longer && !differs(first)) ++first;
    if (first == longer) return {};
    size_t last = longer - 1;
    while (!differs(last)) --last;
    return a.cells(static_cast<int>(first), static_cast<int>(last));
}

void composePicture(emu::RgbImage& image, const emu::RgbImage& memory, const std::vector<TextLine>& text,
                    std::span<const Area> clips) {
    std::vector<Area> boxes;
    for (const TextLine& line : text) boxes.push_back(line.box());
    const Area shown = memoryArea(memory);
    for (const Area& clip : clips) {
        const Area c = meet(clip, wholeOf(image));
        if (c.empty()) continue;
        const Area placed = meet(shown, c);
        fillArea(image, c, c, background);
        for (int y = placed.y; y < placed.y + placed.h; ++y)
            std::copy_n(&memory.at(placed.x, y - memoryTop), placed.w, &image.at(placed.x, y));
        for (size_t i = 0; i < text.size(); ++i)
            if (!meet(boxes[i], c).empty())
                drawText(image, text[i].x, text[i].y, text[i].text, text[i].ink, text[i].columns, c);
    }
}

emu::RgbImage picture(const emu::Machine& m, MemoryForm form, const Moment& moment) {
    emu::RgbImage image(width, height);
    const Area whole = wholeOf(image);
    composePicture(image, memoryImage(m, form, moment.hidden), pictureText(m, form, moment, bytesInUse(m)),
                   {&whole, 1});
    return image;
}

}  // namespace inside
