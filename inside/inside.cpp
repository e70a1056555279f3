#include "inside/inside.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>

#include "inside/text.h"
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

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
    char text[256];
    va_list args;
    va_start(args, f);
    std::vsnprintf(text, sizeof text, f, args);
    va_end(args);
    return text;
}

emu::Rgb dacColour(const emu::Machine& m, uint8_t index) {
    auto widen = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
    return {widen(m.dac[index][0]), widen(m.dac[index][1]), widen(m.dac[index][2])};
}

// src copied into dst at (x, y), as much as fits.
void place(emu::RgbImage& dst, const emu::RgbImage& src, int x, int y, int maxHeight) {
    const int h = std::min({src.height, maxHeight, dst.height - y});
    const int w = std::min(src.width, dst.width - x);
    for (int row = 0; row < h; ++row)
        std::copy_n(&src.at(0, row), w, &dst.at(x, y + row));
}

void frameAround(emu::RgbImage& image, int x0, int y0, int x1, int y1, emu::Rgb colour) {
    auto put = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < image.width && y < image.height) image.at(x, y) = colour;
    };
    for (int x = x0; x <= x1; ++x) {
        put(x, y0);
        put(x, y1);
    }
    for (int y = y0; y <= y1; ++y) {
        put(x0, y);
        put(x1, y);
    }
}

std::string planesOf(uint8_t mask) {
    mask &= allPlanes;
    if (mask == 0) return "no plane";
    if (mask == allPlanes) return "planes 0-3";
    std::string list;
    for (int p = 0; p < 4; ++p)
        if (mask & (1 << p)) list += (list.empty() ? "" : ", ") + std::to_string(p);
    return (list.size() == 1 ? "plane " : "planes ") + list;
}

// The DAC entries that some byte of video memory holds, with their levels:
// "00h 0" for a grey, "10h 63 0 21" for another colour.
std::vector<std::string> dacInUse(const emu::Machine& m) {
    std::array<bool, 256> used{};
    for (const auto& plane : m.planes)
        for (const uint8_t v : plane) used[v] = true;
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

}  // namespace

std::vector<std::string> registerLines(const emu::Machine& m, const Moment& moment) {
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
                             format(" Map Mask %02Xh", unsigned{mapMask}), "  (" + planesOf(mapMask) + ")",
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
    for (const std::string& entry : dacInUse(m)) lines.push_back(entry);
    return lines;
}

emu::RgbImage planesPicture(const emu::Machine& m, const HiddenPage& hidden, unsigned lines) {
    const unsigned bytesPerLine = std::max(2u * m.crtc[crtcOffset], 1u);
    lines = std::min(lines, (65536u + bytesPerLine - 1) / bytesPerLine);
    const int planeWidth = static_cast<int>(bytesPerLine);
    emu::RgbImage image(4 * planeWidth + 3 * planeGap + 2, static_cast<int>(lines) + 2, background);
    std::array<emu::Rgb, 256> colours{};
    for (unsigned i = 0; i < 256; ++i) colours[i] = dacColour(m, static_cast<uint8_t>(i));
    for (int p = 0; p < 4; ++p) {
        const int left = 1 + p * (planeWidth + planeGap);
        for (unsigned y = 0; y < lines; ++y)
            for (unsigned n = 0; n < bytesPerLine; ++n) {
                const unsigned offset = y * bytesPerLine + n;
                if (offset < 65536)
                    image.at(left + static_cast<int>(n), 1 + static_cast<int>(y)) = colours[m.planes[p][offset]];
            }
        // The bytes of this plane that the screen's 320 pixels take, from the
        // latched start address moved by the pel pan.
        const int pan = static_cast<int>((m.attribute[attrPelPanning] & 0x0Fu) / 2u);
        const int first = (pan - p + 3) / 4, last = (pan + emu::Picture::graphicsWidth - 1 - p) / 4;
        const int start = m.latchedStartAddress;
        const int sx = left + start % planeWidth + first, sy = 1 + start / planeWidth;
        frameAround(image, sx - 1, sy - 1, sx + (last - first) + 1, sy + emu::Picture::graphicsHeight,
                    shownColour);
        if (hidden.present) {
            const int hy = 1 + hidden.offset / planeWidth, hx = left + hidden.offset % planeWidth;
            frameAround(image, hx - 1, hy - 1, hx + planeWidth, hy + hidden.lines, hiddenColour);
        }
    }
    return image;
}

emu::RgbImage picture(const emu::Machine& m, MemoryForm form, const Moment& moment) {
    emu::RgbImage image(width, height, background);
    if (form == MemoryForm::Screen) {
        drawText(image, 0, 0, "VIDEO MEMORY as the logical screen", heading);
        place(image, memoryPicture(m, moment.hidden), 0, memoryTop, memoryHeight);
    } else {
        drawText(image, 0, 0, "VIDEO MEMORY plane by plane: byte n of plane p is pixel 4n + p", heading);
        place(image, planesPicture(m, moment.hidden, memoryHeight - 2), 0, memoryTop, memoryHeight);
    }
    int y = memoryTop;
    for (const std::string& line : registerLines(m, moment)) {
        if (y + glyphHeight > memoryTop + memoryHeight) break;
        drawText(image, registersLeft, y, line, ink, (width - registersLeft) / glyphWidth);
        y += glyphHeight;
    }
    y = memoryTop + memoryHeight + glyphHeight / 2;
    drawText(image, 0, y, "ACCESSES, newest last", heading);
    y += glyphHeight;
    const size_t first = moment.trace.size() > traceLines ? moment.trace.size() - traceLines : 0;
    for (size_t i = first; i < moment.trace.size(); ++i, y += glyphHeight)
        drawText(image, 0, y, moment.trace[i], ink, columns);
    return image;
}

}  // namespace inside
