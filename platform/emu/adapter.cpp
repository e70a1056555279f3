// The VGA adapter of the emulated PC: registers behind their ports, the four
// planes behind the A000h window, the display clock and the scan-out.

#include "platform/emu/adapter.h"

#include <time.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/vga_registers.h"

namespace emu {

using namespace vgaregs;

namespace {

// Register tables the BIOS loads for its modes 13h and 03h.
constexpr std::array<uint8_t, 5> sequencerMode13{0x03, 0x01, 0x0F, 0x00, 0x0E};
constexpr std::array<uint8_t, 25> crtcMode13{
    0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, 21> attributeMode13{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00};

constexpr std::array<uint8_t, 5> sequencerMode03{0x03, 0x00, 0x03, 0x00, 0x02};
constexpr std::array<uint8_t, 25> crtcMode03{
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, 21> attributeMode03{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};

using Palette = std::array<std::array<uint8_t, 3>, 256>;

// The 16 colours of the EGA, as 6-bit DAC values.
constexpr std::array<std::array<uint8_t, 3>, 16> egaColours{{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

// One block of 24 hues walking round the colour wheel from blue over
// magenta, red, yellow, green and cyan back to blue, with the five levels
// of one intensity and saturation.
void fillHueBlock(Palette& p, int first, const std::array<uint8_t, 5>& l) {
    const uint8_t lo = l[0], hi = l[4];
    int i = first;
    auto put = [&](uint8_t r, uint8_t g, uint8_t b) { p[i++] = {r, g, b}; };
    for (int k = 0; k < 4; ++k) put(l[k], lo, hi);        // blue -> magenta
    for (int k = 4; k > 0; --k) put(hi, lo, l[k]);        // magenta -> red
    for (int k = 0; k < 4; ++k) put(hi, l[k], lo);        // red -> yellow
    for (int k = 4; k > 0; --k) put(l[k], hi, lo);        // yellow -> green
    for (int k = 0; k < 4; ++k) put(lo, hi, l[k]);        // green -> cyan
    for (int k = 4; k > 0; --k) put(lo, l[k], hi);        // cyan -> blue
}

Palette makeDefaultPalette() {
    Palette p{};
    for (int i = 0; i < 16; ++i) p[i] = egaColours[i];
    constexpr std::array<uint8_t, 16> greys{0, 5, 8, 11, 14, 17, 20, 24,
                                            28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) p[16 + i] = {greys[i], greys[i], greys[i]};
    constexpr std::array<std::array<uint8_t, 5>, 9> levels{{
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    }};
    for (int b = 0; b < 9; ++b) fillHueBlock(p, 32 + 24 * b, levels[b]);
    return p;  // 248..255 stay black
}

// The text modes' 64-colour table (entries 0-63): each 6-bit value rgbRGB
// gives a component 42 for its primary bit and 21 for its secondary bit.
Palette makeTextPalette() {
    Palette p{};
    for (int i = 0; i < 64; ++i) {
        auto level = [i](int primary, int secondary) {
            return static_cast<uint8_t>(((i >> primary) & 1) * 42 + ((i >> secondary) & 1) * 21);
        };
        p[i] = {level(2, 5), level(1, 4), level(0, 3)};
    }
    return p;
}

// std::chrono::steady_clock is CLOCK_MONOTONIC, the clock sleepUntilNs
// sleeps on.
int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sleeps until the steady clock reads ns (at once when it is past).
void sleepUntilNs(int64_t ns) {
    if (ns <= 0) return;  // long past
    const timespec due{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {}
}

// Nanoseconds of wall time that d dots of the dot clock take.
int64_t dotsToNs(uint64_t d) {
    return static_cast<int64_t>(static_cast<long double>(d) * 1e9L / static_cast<long double>(dotClockHz));
}

}  // namespace

const std::array<std::array<uint8_t, 3>, 256>& defaultPalette() {
    static const Palette palette = makeDefaultPalette();
    return palette;
}

namespace adapter {

namespace {

// Input Status 1 at emulated time t and the next time one of its bits
// changes, from one reading of t's place in its frame.
struct Edge {
    uint8_t bits;
    uint64_t next;
};

Edge edgeAt(uint64_t t) {
    const uint64_t frameStart = t - t % dotsPerFrame;
    const auto phase = static_cast<uint32_t>(t - frameStart);
    const uint32_t line = phase / dotsPerLine;
    const uint32_t dot = phase - line * dotsPerLine;
    uint8_t bits = 0;
    if (line >= displayedLines || dot >= displayedDots) bits |= statusDisplayDisabled;
    if (line >= retraceStartLine && line < retraceEndLine) bits |= statusVerticalRetrace;
    uint32_t next;
    if (line < displayedLines) {
        if (dot < displayedDots)
            next = line * dotsPerLine + displayedDots;   // blanking begins
        else if (line + 1 < displayedLines)
            next = (line + 1) * dotsPerLine;             // next line shows
        else
            next = retraceStartLine * dotsPerLine;       // vertical retrace
    } else if (line < retraceStartLine) {
        next = retraceStartLine * dotsPerLine;
    } else if (line < retraceEndLine) {
        next = retraceEndLine * dotsPerLine;
    } else {
        next = dotsPerFrame;                             // next frame shows
    }
    return {bits, frameStart + next};
}

}  // namespace

uint8_t inputStatusAt(uint64_t t) { return edgeAt(t).bits; }

uint64_t nextEdgeAfter(uint64_t t) { return edgeAt(t).next; }

namespace {

// Whether emulated time t is the start of a vertical retrace. Time moves
// from edge to edge of 3DAh, and each retrace start is one of them.
bool retraceBeginsAt(uint64_t t) { return t % dotsPerFrame == uint64_t{retraceStartLine} * dotsPerLine; }

// Moves emulated time to the edge t; where a vertical retrace begins, the
// CRTC takes its start address and a frame is shown.
void reachEdge(Machine& m, uint64_t t) {
    m.dots = t;
    if (!retraceBeginsAt(t)) return;
    m.latchedStartAddress = startAddress(m);
    ++m.frames;
    if (m.onFrame) {
        m.scanOut(m.retracePicture);
        m.onFrame(m.retracePicture);
    }
}

}  // namespace

// The real-time clock runs the emulated time freely between retraces and
// holds it back only where a vertical retrace begins: that edge is not
// reached before its time on the wall clock (origin + emulated time), so
// the program sees every edge in order, shows at most one frame per
// retrace, and sleeps once a frame instead of at every edge of 3DAh. A
// retrace already due (the program fell behind) is reached at once, so a
// lag is won back.
uint8_t readInputStatus(Machine& m) {
    const auto [bits, next] = edgeAt(m.dots);
    if (m.clockMode == ClockMode::RealTime) {
        if (m.originClockMode != ClockMode::RealTime) {
            m.realTimeOriginNs = steadyNowNs() - dotsToNs(m.dots);
            m.originClockMode = ClockMode::RealTime;
        }
        if (retraceBeginsAt(next)) sleepUntilNs(m.realTimeOriginNs + dotsToNs(next));
    } else {
        m.originClockMode = m.clockMode;
    }
    reachEdge(m, next);
    return bits;
}

}  // namespace adapter

void Machine::runToNextRetrace() {
    const uint64_t framesBefore = frames;
    // As reads of 3DAh move the clock, without their side effect on the
    // attribute flip-flop.
    while (frames == framesBefore) adapter::readInputStatus(*this);
}

namespace adapter {

void fillVideo(Machine& m, uint16_t offset, uint32_t value, unsigned size, uint32_t count) {
    if (m.textMode) return;
    const unsigned mapMask = m.sequencer[seqMapMask] & allPlanes;
    if (mapMask == 0) return;
    // The window address a receives byte (a - offset) mod size of value, and
    // a fill of 64 KB or more meets every address: the window is a whole
    // number of units, so the bytes of a second round fall where the first
    // round's did and repeat them.
    const uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{count} * size, 65536));
    uint8_t pattern[4];
    for (unsigned i = 0; i < 4; ++i) pattern[i] = static_cast<uint8_t>(value >> (8 * (i % size)));
    const bool uniform = pattern[0] == pattern[1] && pattern[1] == pattern[2] && pattern[2] == pattern[3];
    if (m.sequencer[seqMemoryMode] & memoryModeChain4) {
        for (uint32_t i = 0; i < bytes; ++i) {
            const uint16_t a = static_cast<uint16_t>(offset + i);
            const unsigned plane = a & 3u;
            if (mapMask & (1u << plane)) m.planes[plane][a & 0xFFFCu] = pattern[i % size];
        }
        return;
    }
    // The run up to the end of the window, then the rest from offset 0.
    const uint32_t first = std::min<uint32_t>(bytes, 65536u - offset);
    for (unsigned plane = 0; plane < 4; ++plane) {
        if (!(mapMask & (1u << plane))) continue;
        uint8_t* p = m.planes[plane].data();
        if (uniform) {
            std::memset(p + offset, pattern[0], first);
            std::memset(p, pattern[0], bytes - first);
        } else {
            for (uint32_t i = 0; i < first; ++i) p[offset + i] = pattern[i % size];
            for (uint32_t i = first; i < bytes; ++i) p[i - first] = pattern[i % size];
        }
    }
}

namespace {

// The CRTC's line compare: bits 0-7 in 18h, bit 8 in bit 4 of 07h, bit 9 in
// bit 6 of 09h. The scan-out does not model a split screen.
uint16_t lineCompare(const VgaRegisters& r) {
    return static_cast<uint16_t>(r.crtc[crtcLineCompare] | (r.crtc[crtcOverflow] & overflowLineCompare8) << 4 |
                                 (r.crtc[crtcMaximumScanLine] & scanLineLineCompare9) << 3);
}

[[gnu::always_inline]] inline Access writeCrtc(VgaRegisters& r, uint8_t value) {
    const uint8_t index = crtcRegister(r.crtcIndex);
    const uint16_t compareBefore = lineCompare(r);
    if (index <= crtcLastProtected && (r.crtc[crtcVerticalRetraceEnd] & retraceEndProtect)) {
        // Write-protected, but for the line compare's bit 8 in 07h.
        if (index == crtcOverflow)
            r.crtc[index] = static_cast<uint8_t>((r.crtc[index] & ~overflowLineCompare8) |
                                                 (value & overflowLineCompare8));
    } else {
        r.crtc[index] = value;
    }
    Access a{Reached::Crtc, index};
    if (lineCompare(r) != compareBefore) {
        a.unmodelled = true;
        a.what = Unmodelled::LineCompare;
    }
    return a;
}

Access notModelled(Unmodelled what) { return Access{Reached::Nothing, 0, 0, 0xFF, true, what}; }

// The rules of writeRegister and readRegister, inlined into writePort and
// readPort, which run at every port access of the program.
[[gnu::always_inline]] inline Access applyWrite(VgaRegisters& r, uint16_t port, uint8_t value) {
    switch (port) {
    case sequencerIndexPort: r.sequencerIndex = value; return {Reached::SequencerIndex, sequencerRegister(value)};
    case sequencerDataPort: {
        const uint8_t index = sequencerRegister(r.sequencerIndex);
        r.sequencer[index] = value;
        return {Reached::Sequencer, index};
    }
    case crtcIndexPort: r.crtcIndex = value; return {Reached::CrtcIndex, crtcRegister(value)};
    case crtcDataPort: return writeCrtc(r, value);
    case miscOutputWritePort: r.miscOutput = value; return {Reached::MiscOutput};
    case attributePort: {
        Access a;
        if (r.attributeIndexState) {
            r.attributeIndex = value & 0x3F;  // bits 0-4 register, bit 5 display on
            a = {Reached::AttributeIndex, static_cast<uint8_t>(value & attrIndexMask)};
        } else {
            const uint8_t index = r.attributeIndex & attrIndexMask;
            r.attribute[index] = value;
            a = {Reached::Attribute, index};
        }
        r.attributeIndexState = !r.attributeIndexState;
        return a;
    }
    case dacReadIndexPort:
        r.dacReadIndex = value;
        r.dacReadComponent = 0;
        r.dacWriting = false;
        return {Reached::DacReadIndex, value};
    case dacWriteIndexPort:
        r.dacWriteIndex = value;
        r.dacComponent = 0;
        r.dacWriting = true;
        return {Reached::DacWriteIndex, value};
    case dacDataPort: {
        Access a{Reached::DacData, r.dacWriteIndex, r.dacComponent};
        if (!r.dacWriting) {
            a.unmodelled = true;
            a.what = Unmodelled::DacDirection;
        }
        r.dac[r.dacWriteIndex][r.dacComponent] = value & dacComponentMask;
        if (++r.dacComponent == 3) {
            r.dacComponent = 0;
            ++r.dacWriteIndex;  // wraps 255 -> 0
        }
        return a;
    }
    case graphicsIndexPort:
    case graphicsDataPort: return notModelled(Unmodelled::GraphicsController);
    default: return notModelled(Unmodelled::PortWrite);
    }
}

[[gnu::always_inline]] inline Access applyRead(VgaRegisters& r, uint16_t port) {
    switch (port) {
    case sequencerIndexPort:
        return {Reached::SequencerIndex, sequencerRegister(r.sequencerIndex), 0, r.sequencerIndex};
    case sequencerDataPort: {
        const uint8_t index = sequencerRegister(r.sequencerIndex);
        return {Reached::Sequencer, index, 0, r.sequencer[index]};
    }
    case crtcIndexPort: return {Reached::CrtcIndex, crtcRegister(r.crtcIndex), 0, r.crtcIndex};
    case crtcDataPort: {
        const uint8_t index = crtcRegister(r.crtcIndex);
        return {Reached::Crtc, index, 0, r.crtc[index]};
    }
    case miscOutputReadPort: return {Reached::MiscOutput, 0, 0, r.miscOutput};
    case attributePort: return {Reached::AttributeIndex, static_cast<uint8_t>(r.attributeIndex & attrIndexMask), 0,
                                r.attributeIndex};
    case attributeReadPort: {
        const uint8_t index = r.attributeIndex & attrIndexMask;
        return {Reached::Attribute, index, 0, r.attribute[index]};
    }
    case dacWriteIndexPort: return {Reached::DacWriteIndex, r.dacWriteIndex, 0, r.dacWriteIndex};
    case dacDataPort: {
        Access a{Reached::DacData, r.dacReadIndex, r.dacReadComponent, r.dac[r.dacReadIndex][r.dacReadComponent]};
        if (r.dacWriting) {
            a.unmodelled = true;
            a.what = Unmodelled::DacDirection;
        }
        if (++r.dacReadComponent == 3) {
            r.dacReadComponent = 0;
            ++r.dacReadIndex;
        }
        return a;
    }
    case inputStatus1Port: r.attributeIndexState = true; return {Reached::InputStatus};
    case graphicsIndexPort:
    case graphicsDataPort: return notModelled(Unmodelled::GraphicsController);
    default: return notModelled(Unmodelled::PortRead);  // an open bus
    }
}

}  // namespace

Access writeRegister(VgaRegisters& r, uint16_t port, uint8_t value) { return applyWrite(r, port, value); }

Access readRegister(VgaRegisters& r, uint16_t port) { return applyRead(r, port); }

void writePort(Machine& m, uint16_t port, uint8_t value) {
    const Access a = applyWrite(m, port, value);
    if (a.unmodelled) [[unlikely]] m.noteUnmodelled(a.what, port, value);
}

uint8_t readPort(Machine& m, uint16_t port) {
    const Access a = applyRead(m, port);
    if (a.unmodelled) [[unlikely]] m.noteUnmodelled(a.what, port, 0xFF);
    if (a.reached == Reached::InputStatus) return readInputStatus(m);
    return a.value;
}

bool setModeRegisters(VgaRegisters& r, uint8_t mode) {
    r.attributeIndexState = true;
    const bool graphics = mode == biosGraphicsMode;
    if (!graphics && mode != biosTextMode) return false;
    const auto& seq = graphics ? sequencerMode13 : sequencerMode03;
    const auto& crtc = graphics ? crtcMode13 : crtcMode03;
    const auto& attr = graphics ? attributeMode13 : attributeMode03;
    r.sequencer.fill(0);
    for (size_t i = 0; i < seq.size(); ++i) r.sequencer[i] = seq[i];
    r.crtc.fill(0);
    for (size_t i = 0; i < crtc.size(); ++i) r.crtc[i] = crtc[i];
    r.attribute.fill(0);
    for (size_t i = 0; i < attr.size(); ++i) r.attribute[i] = attr[i];
    r.miscOutput = graphics ? 0x63 : 0x67;
    r.sequencerIndex = 0;
    r.crtcIndex = 0;
    r.attributeIndex = attrDisplayOn;
    r.dacWriteIndex = 0;
    r.dacComponent = 0;
    r.dacReadIndex = 0;
    r.dacReadComponent = 0;
    r.dacWriting = true;
    if (graphics) {
        r.dac = defaultPalette();
    } else {
        static const Palette text = makeTextPalette();
        r.dac = text;
    }
    r.videoMode = mode;
    r.textMode = !graphics;
    return true;
}

void setVideoMode(Machine& m, uint8_t mode) {
    if (!setModeRegisters(m, mode)) {
        m.noteUnmodelled(Unmodelled::VideoMode, 0, mode);
        return;
    }
    for (auto& plane : m.planes) plane.fill(0);
    if (m.textMode) loadTextMode(m);
}

}  // namespace adapter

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
        adapter::scanOutText(*this, picture);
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
    const unsigned pan = adapter::panPixels(attribute[attrPelPanning]);
    const unsigned lineStep = adapter::lineStep(crtc[crtcOffset]);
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
