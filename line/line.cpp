// Planar line drawing: Bresenham's midpoint line into one page of the
// unchained 256-colour mode, with as few Map Mask writes and stores as each
// kind of line allows, clipped to the page.
//
// Clipping. The page is columns 0 to 4 * bytesPerLine - 1 and rows 0 to
// maxRows - 1. A clipped line stores exactly those of its pixels that lie in
// the page, the same pixels the unclipped line would have, and nothing else.
// A line wholly inside the page takes the plain path with no extra work.
//
// How a shallow or steep line is clipped. Number the pixels i = 0 to major
// from the left-hand end along the major axis. Pixel i lies i steps along the
// major axis and m(i) = floor((2 * minor * i + major) / (2 * major)) steps
// along the minor axis. m never falls and grows by at most one per step,
// so the pixels inside the page form one run of i: the major axis bounds i
// directly, and the minor axis bounds m(i), which is turned into bounds on i
// in closed form. The ordinary loop then starts at the first visible pixel,
// with m and the decision value it would have reached there, and runs for
// the visible count only: a far end costs a few divisions, not a walk.
//
// Width of the arithmetic. The arguments are 16-bit, but their differences
// can need 17 bits (from -32768 to 32767 is 65535), so all differences, the
// decision value and its increments are 32-bit. With major and minor at most
// 65535, minor * i fits an unsigned 32-bit product (65535^2 < 2^32); it is
// split into q * major + r, so m(i) = q + (2r >= major) and the decision
// value at pixel i, 2 * minor * (i + 1) - major - 2 * major * m(i), becomes
// 2r + 2 * minor - major - 2 * major * (2r >= major), all small. Inside the
// page these values are the same as 16-bit ones would be. Only 32-bit
// multiplication and division are used, never 64-bit ones.
#include "line/line.h"

#include "platform/platform.h"
#include "platform/vga_registers.h"
#include "vga/vga.h"

namespace {

// The word of a Map Mask write: the plane set in the high byte, the index
// in the low one.
uint16_t mapMaskWord(uint8_t planes) {
    return vgaregs::setting(vgaregs::seqMapMask, planes);
}

void setMapMask(uint8_t planes) {
    outWord(vgaregs::sequencerIndexPort, mapMaskWord(planes));
}

// Window offset of pixel (x, y) of the page, x and y inside the page.
uint16_t pixelOffset(uint16_t pageOffset, int32_t x, int32_t y) {
    return static_cast<uint16_t>(pageOffset + static_cast<uint32_t>(y) * bytesPerLine +
                                 (static_cast<uint32_t>(x) >> 2));
}

// One pixel's plane in both halves: 11h, 22h, 44h or 88h.
uint8_t planePattern(int32_t x) {
    return static_cast<uint8_t>((1u << (x & 3)) * 0x11u);
}

// The plane pattern of the next column. It comes back to 11h exactly when
// it wraps from plane 3 to plane 0, that is when the next column lies in
// the next byte.
uint8_t rotated(uint8_t pattern) {
    return static_cast<uint8_t>(pattern << 1 | pattern >> 7);
}
constexpr uint8_t planeZeroPattern = 0x11;

void drawVertical(int32_t x, int32_t top, int32_t bottom, uint8_t colour, uint16_t pageOffset) {
    uint16_t offset = pixelOffset(pageOffset, x, top);
    setMapMask(static_cast<uint8_t>(1u << (x & 3)));
    for (int32_t count = bottom - top + 1; count > 0; --count) {
        storeByte(offset, colour);
        offset = static_cast<uint16_t>(offset + bytesPerLine);
    }
}

void drawHorizontal(int32_t left, int32_t right, int32_t y, uint8_t colour, uint16_t pageOffset) {
    uint16_t offset = pixelOffset(pageOffset, left, y);
    const auto leftMask = static_cast<uint8_t>(0x0Fu << (left & 3));
    const auto rightMask = static_cast<uint8_t>(~(0x0Eu << (right & 3)));
    const int32_t span = (right >> 2) - (left >> 2);
    if (span == 0) {
        setMapMask(static_cast<uint8_t>(leftMask & rightMask));
        storeByte(offset, colour);
        return;
    }
    setMapMask(leftMask);
    storeByte(offset, colour);
    if (span > 1) {
        setMapMask(vgaregs::allPlanes);
        for (int32_t n = span - 1; n > 0; --n) {
            offset = static_cast<uint16_t>(offset + 1);
            storeByte(offset, colour);
        }
    }
    setMapMask(rightMask);
    storeByte(static_cast<uint16_t>(offset + 1), colour);
}

// The state of the loops at their first pixel.
struct Walk {
    uint16_t offset;
    uint8_t pattern;
    int32_t decision;
    int32_t straight;  // added when the minor coordinate stays
    int32_t diagonal;  // added when it moves on
    uint16_t rowStep;  // +bytesPerLine or -bytesPerLine, as a 16-bit step
    int32_t count;
};

// One column per pixel, left to right; the pixels of one row in one byte
// gathered into one store. The walks keep their state in locals, which
// stay in registers; the count is at least 1.
void walkShallow(const Walk& w, uint8_t colour) {
    uint16_t offset = w.offset;
    uint8_t pattern = w.pattern;
    int32_t decision = w.decision;
    int32_t count = w.count;
    uint8_t pending = 0;
    do {
        pending = static_cast<uint8_t>(pending | pattern);
        pattern = rotated(pattern);
        if (pattern == planeZeroPattern) {
            setMapMask(pending);
            storeByte(offset, colour);
            pending = 0;
            offset = static_cast<uint16_t>(offset + 1);
        }
        if (decision >= 0) {
            decision += w.diagonal;
            if (pending != 0) {
                setMapMask(pending);
                storeByte(offset, colour);
                pending = 0;
            }
            offset = static_cast<uint16_t>(offset + w.rowStep);
        } else {
            decision += w.straight;
        }
    } while (--count != 0);
    if (pending != 0) {
        setMapMask(pending);
        storeByte(offset, colour);
    }
}

// One row per pixel; one Map Mask write and one store each. The word of the
// Map Mask write changes only with the column.
void walkSteep(const Walk& w, uint8_t colour) {
    uint16_t offset = w.offset;
    uint8_t pattern = w.pattern;
    uint16_t mask = mapMaskWord(pattern);
    int32_t decision = w.decision;
    int32_t count = w.count;
    do {
        outWord(vgaregs::sequencerIndexPort, mask);
        storeByte(offset, colour);
        offset = static_cast<uint16_t>(offset + w.rowStep);
        if (decision >= 0) {
            decision += w.diagonal;
            pattern = rotated(pattern);
            if (pattern == planeZeroPattern) {
                offset = static_cast<uint16_t>(offset + 1);
            }
            mask = mapMaskWord(pattern);
        } else {
            decision += w.straight;
        }
    } while (--count != 0);
}

// The steps i in [0, last] for which start + sign * i lies in [0, limit - 1];
// false when there are none.
bool stepsInside(int32_t start, int32_t sign, int32_t limit, int32_t last, int32_t& lo, int32_t& hi) {
    if (sign > 0) {
        lo = -start;
        hi = limit - 1 - start;
    } else {
        lo = start - (limit - 1);
        hi = start;
    }
    if (lo < 0) {
        lo = 0;
    }
    if (hi > last) {
        hi = last;
    }
    return lo <= hi;
}

// minor * i split by major: minor * i = q * major + r, 0 <= r < major.
struct Split {
    uint32_t q;
    uint32_t r;
};

Split split(uint32_t major, uint32_t minor, int32_t i) {
    const uint32_t product = minor * static_cast<uint32_t>(i);
    return {product / major, product % major};
}

// m(i), the minor steps at pixel i, from its split.
int32_t minorSteps(Split s, uint32_t major) {
    return static_cast<int32_t>(s.q + (2 * s.r >= major ? 1u : 0u));
}

// The first pixel i >= base at which m(i) reaches k, given that m(base) < k.
// 2 * minor * i + major >= 2 * major * k, with i = base + t, gives
// 2 * minor * t >= major * (2 * (k - q) - 1) - 2r, where minor * base =
// q * major + r. The right side is positive and below 2^28: k is at most
// m of the last pixel in the page's extent along the major axis, so k - q is
// at most that extent (2040 columns or 819 rows) plus one.
int32_t firstReaching(int32_t k, int32_t base, Split s, uint32_t major, uint32_t minor) {
    const uint32_t need = major * (2 * (static_cast<uint32_t>(k) - s.q) - 1) - 2 * s.r;
    const uint32_t t = (need + 2 * minor - 1) / (2 * minor);
    return base + static_cast<int32_t>(t);
}

// A shallow or steep line from its left-hand end (ax, ay), as drawLine has
// worked it out.
struct ClipInput {
    bool shallow;
    int32_t major, minor;
    int32_t ax, ay;
    int32_t rowSign;
    int32_t pageWidth, pageHeight;
};

// The walk's start (offset, pattern, decision value) and count for the part
// of the line inside the page; false when no pixel of it is.
bool clipWalk(const ClipInput& line, uint16_t pageOffset, Walk& w) {
    // Pixel i lies at (a0 + aSign * i) on the major axis and at
    // (b0 + bSign * m(i)) on the minor one.
    const bool shallow = line.shallow;
    const int32_t major = line.major;
    const int32_t minor = line.minor;
    const int32_t a0 = shallow ? line.ax : line.ay;
    const int32_t aSign = shallow ? 1 : line.rowSign;
    const int32_t aLimit = shallow ? line.pageWidth : line.pageHeight;
    const int32_t b0 = shallow ? line.ay : line.ax;
    const int32_t bSign = shallow ? line.rowSign : 1;
    const int32_t bLimit = shallow ? line.pageHeight : line.pageWidth;
    const auto uMajor = static_cast<uint32_t>(major);
    const auto uMinor = static_cast<uint32_t>(minor);

    int32_t first = 0, last = 0, minorLo = 0, minorHi = 0;
    if (!stepsInside(a0, aSign, aLimit, major, first, last) ||
        !stepsInside(b0, bSign, bLimit, minor, minorLo, minorHi)) {
        return false;
    }
    const Split atFirst = first == 0 ? Split{0, 0} : split(uMajor, uMinor, first);
    const int32_t mFirst = minorSteps(atFirst, uMajor);
    const int32_t mLast = last == major ? minor : minorSteps(split(uMajor, uMinor, last), uMajor);
    if (mLast < minorLo || mFirst > minorHi) {
        return false;
    }
    if (mLast > minorHi) {
        last = firstReaching(minorHi + 1, first, atFirst, uMajor, uMinor) - 1;
    }
    Split atStart = atFirst;
    if (mFirst < minorLo) {
        first = firstReaching(minorLo, first, atFirst, uMajor, uMinor);
        atStart = split(uMajor, uMinor, first);
    }

    // The first visible pixel and the decision value the loop has there.
    const int32_t mStart = minorSteps(atStart, uMajor);
    const int32_t a = aSign > 0 ? a0 + first : a0 - first;
    const int32_t b = bSign > 0 ? b0 + mStart : b0 - mStart;
    const int32_t x = shallow ? a : b;
    const int32_t y = shallow ? b : a;
    const bool carried = mStart != static_cast<int32_t>(atStart.q);

    w.offset = pixelOffset(pageOffset, x, y);
    w.pattern = planePattern(x);
    w.decision = 2 * static_cast<int32_t>(atStart.r) + 2 * minor - major - (carried ? 2 * major : 0);
    w.count = last - first + 1;
    return true;
}

}  // namespace

void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour, uint16_t pageOffset) {
    const int32_t pageWidth = static_cast<int32_t>(bytesPerLine) * 4;
    const int32_t pageHeight = maxRows;
    const auto value = static_cast<uint8_t>(colour);

    int32_t ax = x1, ay = y1, bx = x2, by = y2;
    int32_t dx = bx - ax;
    if (dx == 0) {
        int32_t top = ay < by ? ay : by;
        int32_t bottom = ay < by ? by : ay;
        if (top < 0) {
            top = 0;
        }
        if (bottom > pageHeight - 1) {
            bottom = pageHeight - 1;
        }
        if (ax >= 0 && ax < pageWidth && top <= bottom) {
            drawVertical(ax, top, bottom, value, pageOffset);
        }
        return;
    }
    if (dx < 0) {
        // Draw from the left-hand end, so that both orders give one line.
        int32_t t = ax;
        ax = bx;
        bx = t;
        t = ay;
        ay = by;
        by = t;
        dx = -dx;
    }
    int32_t dy = by - ay;
    if (dy == 0) {
        const int32_t left = ax < 0 ? 0 : ax;
        const int32_t right = bx > pageWidth - 1 ? pageWidth - 1 : bx;
        if (ay >= 0 && ay < pageHeight && left <= right) {
            drawHorizontal(left, right, ay, value, pageOffset);
        }
        return;
    }
    int32_t rowSign = 1;
    if (dy < 0) {
        dy = -dy;
        rowSign = -1;
    }

    const bool shallow = dy <= dx;
    const int32_t major = shallow ? dx : dy;
    const int32_t minor = shallow ? dy : dx;
    Walk w{};
    w.straight = 2 * minor;
    w.diagonal = 2 * minor - 2 * major;
    w.rowStep = rowSign > 0 ? bytesPerLine : static_cast<uint16_t>(-bytesPerLine);
    const int32_t top = rowSign > 0 ? ay : by;
    const int32_t bottom = rowSign > 0 ? by : ay;
    if (ax >= 0 && bx < pageWidth && top >= 0 && bottom < pageHeight) {
        // Wholly inside the page: the walk starts at the left-hand end.
        w.offset = pixelOffset(pageOffset, ax, ay);
        w.pattern = planePattern(ax);
        w.decision = 2 * minor - major;
        w.count = major + 1;
    } else {
        const ClipInput line{shallow, major, minor, ax, ay, rowSign, pageWidth, pageHeight};
        if (!clipWalk(line, pageOffset, w)) {
            return;
        }
    }
    if (shallow) {
        walkShallow(w, value);
    } else {
        walkSteep(w, value);
    }
}
