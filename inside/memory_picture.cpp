#include "inside/memory_picture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "platform/vga_registers.h"

namespace inside {

using namespace vgaregs;

namespace {

constexpr int margin = 2;           // room for an outline on the left, top and bottom
constexpr int labelGap = 8;         // between the memory and the labels
constexpr int labelWidth = 13 * 6;  // "HIDDEN 7E90h" and a little more
constexpr emu::Rgb background{24, 24, 40};
constexpr emu::Rgb beyondMemory{56, 0, 56};  // the rest of a last line the window only begins

// A 5 x 7 font of the characters the labels use: each row a string, '#' lit.
struct Glyph {
    char c;
    const char* rows[7];
};
constexpr Glyph font[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'h', {"#    ", "#    ", "# ## ", "##  #", "#   #", "#   #", "#   #"}},
};

// The label's text from (x, y), its top left corner, within `clip`.
void drawLabel(emu::RgbImage& image, int x, int y, const std::string& text, emu::Rgb colour, const Area& clip) {
    const Area c = meet(clip, wholeOf(image));
    for (char ch : text) {
        for (const Glyph& g : font) {
            if (g.c != ch) continue;
            for (int r = 0; r < 7; ++r)
                for (int k = 0; k < 5; ++k) {
                    const int px = x + k, py = y + r;
                    if (g.rows[r][k] == '#' && px >= c.x && px < c.x + c.w && py >= c.y && py < c.y + c.h)
                        image.at(px, py) = colour;
                }
        }
        x += 6;
    }
}

// One of the marks over the memory, in the order they are drawn: an edge
// of an outline (its area filled) or a label (its text from the area's top
// left corner).
struct Mark {
    Area area;
    emu::Rgb colour;
    std::string label;
};

// A one-pixel frame just outside the rectangle of w x h memory pixels
// whose top left pixel is (x, y) of the memory: its four edges.
void outline(std::vector<Mark>& marks, const MemoryLayout& l, int x, int y, int w, int h, emu::Rgb colour) {
    const int x0 = l.left + x - 1, y0 = l.top + y - 1, x1 = l.left + x + w, y1 = l.top + y + h;
    for (const Area& edge : {Area{x0, y0, x1 - x0 + 1, 1}, Area{x0, y1, x1 - x0 + 1, 1}, Area{x0, y0, 1, y1 - y0 + 1},
                             Area{x1, y0, 1, y1 - y0 + 1}})
        marks.push_back({edge, colour, {}});
}

std::string hex4(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", v & 0xFFFFu);
    return text;
}

// What the screen shows: 320 x 200 from the start address the CRTC took,
// moved right by the pel pan; and the hidden page, all its lines. Each
// outlined, with its label beside the memory.
std::vector<Mark> marksOf(const MemoryLayout& l, const emu::Machine& m, const HiddenPage& hidden) {
    std::vector<Mark> marks;
    const unsigned width = l.bytesPerLine * 4;
    const int labelX = l.left + static_cast<int>(width) + labelGap;
    int nextLabelY = 0;  // labels that would overlap go below one another
    auto label = [&](int memoryRow, const std::string& text, emu::Rgb colour) {
        const int y = std::max(l.top + memoryRow, nextLabelY);
        marks.push_back({Area{labelX, y, 6 * static_cast<int>(text.size()), 7}, colour, text});
        nextLabelY = y + 9;
    };
    const unsigned start = m.latchedStartAddress;
    const unsigned pan = (m.attribute[attrPelPanning] & 0x0Fu) / 2u;
    auto markShown = [&] {
        const int y = static_cast<int>(start / l.bytesPerLine);
        outline(marks, l, static_cast<int>((start % l.bytesPerLine) * 4 + pan), y, emu::Picture::graphicsWidth,
                emu::Picture::graphicsHeight, shownColour);
        label(y, "SHOWN " + hex4(start), shownColour);
    };
    auto markHidden = [&] {
        const int y = static_cast<int>(hidden.offset / l.bytesPerLine);
        outline(marks, l, static_cast<int>((hidden.offset % l.bytesPerLine) * 4), y, static_cast<int>(width),
                hidden.lines, hiddenColour);
        label(y, "HIDDEN " + hex4(hidden.offset), hiddenColour);
    };
    // Top down, so that the labels follow the rows they belong to.
    if (hidden.present && hidden.offset < start) markHidden();
    markShown();
    if (hidden.present && hidden.offset >= start) markHidden();
    return marks;
}

// The memory's pixels within the clip `c` (inside the image), the margins
// around them in the background colour.
void drawMemory(emu::RgbImage& image, const MemoryLayout& l, const emu::Machine& m,
                const std::array<emu::Rgb, 256>& colours, const Area& c) {
    const int width = static_cast<int>(l.bytesPerLine * 4);
    const int x0 = std::clamp(l.left, c.x, c.x + c.w), x1 = std::clamp(l.left + width, x0, c.x + c.w);
    for (int py = c.y; py < c.y + c.h; ++py) {
        emu::Rgb* row = &image.at(0, py);
        const int y = py - l.top;
        if (y < 0 || y >= static_cast<int>(l.lines)) {
            std::fill(row + c.x, row + c.x + c.w, background);
            continue;
        }
        std::fill(row + c.x, row + x0, background);
        const unsigned lineStart = static_cast<unsigned>(y) * l.bytesPerLine;
        for (int px = x0; px < x1; ++px) {
            const unsigned x = static_cast<unsigned>(px - l.left), offset = lineStart + x / 4;
            row[px] = offset < 65536 ? colours[m.planes[x % 4][offset]] : beyondMemory;
        }
        std::fill(row + x1, row + c.x + c.w, background);
    }
}

}  // namespace

MemoryLayout memoryLayout(const emu::Machine& m) {
    MemoryLayout l;
    l.bytesPerLine = m.crtc[crtcOffset] * 2u;
    if (l.bytesPerLine == 0) l.bytesPerLine = 80;  // no logical screen set up: the displayed width
    l.lines = (65536u + l.bytesPerLine - 1) / l.bytesPerLine;
    l.left = margin;
    l.top = margin;
    l.width = margin + static_cast<int>(l.bytesPerLine * 4) + labelGap + labelWidth;
    l.height = margin + static_cast<int>(l.lines) + margin;
    return l;
}

std::array<emu::Rgb, 256> dacColours(const emu::Machine& m) {
    std::array<emu::Rgb, 256> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        auto widen = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
        colours[i] = {widen(m.dac[i][0]), widen(m.dac[i][1]), widen(m.dac[i][2])};
    }
    return colours;
}

void drawMemoryPicture(emu::RgbImage& image, const MemoryLayout& l, const emu::Machine& m, const HiddenPage& hidden,
                       std::span<const Area> clips, std::vector<Area>* marks) {
    const std::array<emu::Rgb, 256> colours = dacColours(m);
    const std::vector<Mark> drawn = marksOf(l, m, hidden);
    for (const Area& clip : clips) {
        const Area c = meet(clip, wholeOf(image));
        if (c.empty()) continue;
        drawMemory(image, l, m, colours, c);
        for (const Mark& mark : drawn) {
            if (meet(mark.area, c).empty()) continue;
            if (mark.label.empty()) fillArea(image, mark.area, c, mark.colour);
            else drawLabel(image, mark.area.x, mark.area.y, mark.label, mark.colour, c);
        }
    }
    if (marks)
        for (const Mark& mark : drawn) marks->push_back(mark.area);
}

emu::RgbImage memoryPicture(const emu::Machine& m, const HiddenPage& hidden) {
    const MemoryLayout l = memoryLayout(m);
    emu::RgbImage image(l.width, l.height, background);
    const Area whole = wholeOf(image);
    drawMemoryPicture(image, l, m, hidden, {&whole, 1});
    return image;
}

}  // namespace inside
