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

void drawText(emu::RgbImage& image, int x, int y, const std::string& text, emu::Rgb colour) {
    for (char c : text) {
        for (const Glyph& g : font) {
            if (g.c != c) continue;
            for (int r = 0; r < 7; ++r)
                for (int k = 0; k < 5; ++k)
                    if (g.rows[r][k] == '#' && x + k < image.width && y + r >= 0 && y + r < image.height)
                        image.at(x + k, y + r) = colour;
        }
        x += 6;
    }
}

void putPixel(emu::RgbImage& image, int x, int y, emu::Rgb colour) {
    if (x >= 0 && y >= 0 && x < image.width && y < image.height) image.at(x, y) = colour;
}

// A one-pixel frame just outside the rectangle of w x h memory pixels
// whose top left pixel is (x, y) of the memory.
void outline(emu::RgbImage& image, const MemoryLayout& l, int x, int y, int w, int h, emu::Rgb colour) {
    const int x0 = l.left + x - 1, y0 = l.top + y - 1, x1 = l.left + x + w, y1 = l.top + y + h;
    for (int px = x0; px <= x1; ++px) {
        putPixel(image, px, y0, colour);
        putPixel(image, px, y1, colour);
    }
    for (int py = y0; py <= y1; ++py) {
        putPixel(image, x0, py, colour);
        putPixel(image, x1, py, colour);
    }
}

std::string hex4(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", v & 0xFFFFu);
    return text;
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

emu::RgbImage memoryPicture(const emu::Machine& m, const HiddenPage& hidden) {
    const MemoryLayout l = memoryLayout(m);
    emu::RgbImage image(l.width, l.height, background);

    std::array<emu::Rgb, 256> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        auto widen = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
        colours[i] = {widen(m.dac[i][0]), widen(m.dac[i][1]), widen(m.dac[i][2])};
    }
    const unsigned width = l.bytesPerLine * 4;
    for (unsigned y = 0; y < l.lines; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const unsigned offset = y * l.bytesPerLine + x / 4;
            image.at(l.left + static_cast<int>(x), l.top + static_cast<int>(y)) =
                offset < 65536 ? colours[m.planes[x % 4][offset]] : beyondMemory;
        }

    const int labelX = l.left + static_cast<int>(width) + labelGap;
    int nextLabelY = 0;  // labels that would overlap go below one another
    auto label = [&](int memoryRow, const std::string& text, emu::Rgb colour) {
        const int y = std::max(l.top + memoryRow, nextLabelY);
        drawText(image, labelX, y, text, colour);
        nextLabelY = y + 9;
    };

    // What the screen shows: 320 x 200 from the start address the CRTC took,
    // moved right by the pel pan; and the hidden page, all its lines.
    const unsigned start = m.latchedStartAddress;
    const unsigned pan = (m.attribute[attrPelPanning] & 0x0Fu) / 2u;
    auto markShown = [&] {
        const int y = static_cast<int>(start / l.bytesPerLine);
        outline(image, l, static_cast<int>((start % l.bytesPerLine) * 4 + pan), y, emu::Picture::graphicsWidth,
                emu::Picture::graphicsHeight, shownColour);
        label(y, "SHOWN " + hex4(start), shownColour);
    };
    auto markHidden = [&] {
        const int y = static_cast<int>(hidden.offset / l.bytesPerLine);
        outline(image, l, static_cast<int>((hidden.offset % l.bytesPerLine) * 4), y, static_cast<int>(width),
                hidden.lines, hiddenColour);
        label(y, "HIDDEN " + hex4(hidden.offset), hiddenColour);
    };
    // Top down, so that the labels follow the rows they belong to.
    if (hidden.present && hidden.offset < start) markHidden();
    markShown();
    if (hidden.present && hidden.offset >= start) markHidden();
    return image;
}

}  // namespace inside
