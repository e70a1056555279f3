// The VGA adapter's scan-out: what the screen shows of video memory, through
// the Attribute Controller and the DAC, into a picture. The 256-colour
// mode's pixels are read here, four planes at a time; the text mode's
// characters in text_scan_out.cpp.

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/emu/scan_out.h"
#include "platform/emu/vga_ports.h"

namespace emu {

using namespace vgaregs;

namespace {

// out[4k + j] = plane j's byte k, for k below n: the pixels of n addresses
// that follow each other in byte mode.
void interleavePlanes(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, uint8_t* out,
                      unsigned n) {
    unsigned k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= n; k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + k));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + k));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p3 + k));
        const __m128i abLow = _mm_unpacklo_epi8(a, b), abHigh = _mm_unpackhi_epi8(a, b);
        const __m128i cdLow = _mm_unpacklo_epi8(c, d), cdHigh = _mm_unpackhi_epi8(c, d);
        auto* o = reinterpret_cast<__m128i*>(out + 4 * k);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(abLow, cdLow));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(abLow, cdLow));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(abHigh, cdHigh));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(abHigh, cdHigh));
    }
#endif
    for (; k < n; ++k) {
        out[4 * k] = p0[k];
        out[4 * k + 1] = p1[k];
        out[4 * k + 2] = p2[k];
        out[4 * k + 3] = p3[k];
    }
}

}  // namespace

Picture Machine::scanOut() const {
    Picture picture;
    scanOut(picture);
    return picture;
}

void Machine::scanOut(Picture& picture) const {
    for (int i = 0; i < 256; ++i) {
        auto widen = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
        picture.palette[i] = {widen(dac[i][0]), widen(dac[i][1]), widen(dac[i][2])};
    }
    if (textMode) {
        vga::scanOutText(*this, picture);
        return;
    }
    if (picture.width != Picture::graphicsWidth || picture.height != Picture::graphicsHeight)
        picture.resize(Picture::graphicsWidth, Picture::graphicsHeight);
    if (!(attributeIndex & attrDisplayOn)) {
        // Palette access by the processor: the screen shows the overscan colour.
        std::fill(picture.index.begin(), picture.index.end(), attribute[attrOverscanColour]);
        return;
    }
    const unsigned scan = (crtc[crtcMaximumScanLine] & scanLineCountMask) + 1u;
    unsigned rows = 400u / scan / ((crtc[crtcMaximumScanLine] & scanLineDouble) ? 2u : 1u);
    constexpr unsigned width = Picture::graphicsWidth;
    if (rows > Picture::graphicsHeight) rows = Picture::graphicsHeight;
    const unsigned pan = vga::panPixels(attribute[attrPelPanning]);
    const unsigned lineStep = vga::lineStep(crtc[crtcOffset]);
    unsigned shift = 1;  // word mode
    if (crtc[crtcUnderlineLocation] & underlineDoubleword)
        shift = 2;       // doubleword mode
    else if (crtc[crtcModeControl] & modeControlByteMode)
        shift = 0;       // byte mode
    for (unsigned r = 0; r < rows; ++r) {
        const unsigned lineStart = latchedStartAddress + r * lineStep;
        uint8_t* out = &picture.index[r * width];
        if (pan % 4 == 0) {
            // Four pixels of one address, planes 0 to 3, at a time.
            const unsigned first = lineStart + pan / 4;
            if (shift == 0 && (first & 0xFFFFu) + width / 4 <= 65536u) {
                const unsigned a = first & 0xFFFFu;
                interleavePlanes(&planes[0][a], &planes[1][a], &planes[2][a], &planes[3][a], out, width / 4);
                continue;
            }
            for (unsigned k = 0; k < width / 4; ++k) {
                const uint16_t address = static_cast<uint16_t>(static_cast<uint16_t>(first + k) << shift);
                const uint32_t v = uint32_t{planes[0][address]} | uint32_t{planes[1][address]} << 8 |
                                   uint32_t{planes[2][address]} << 16 | uint32_t{planes[3][address]} << 24;
                std::memcpy(out + 4 * k, &v, 4);
            }
            continue;
        }
        for (unsigned c = 0; c < width; ++c) {
            const unsigned column = c + pan;
            const uint16_t counter = static_cast<uint16_t>(lineStart + column / 4);
            const uint16_t address = static_cast<uint16_t>(counter << shift);
            out[c] = planes[column % 4][address];
        }
    }
    // Below the last row the screen is black.
    std::fill(picture.index.begin() + rows * width, picture.index.end(), uint8_t{0});
}

}  // namespace emu
