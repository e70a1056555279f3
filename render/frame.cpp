// Drawing one frame: clear the hidden page, project and draw every segment of
// the logo in one colour that follows the zoom, then show the page.
#include "render/render.h"

#include "line/line.h"
#include "vga/vga.h"

ScreenPoint lineStart = {0, 0};
int16_t segmentIndex = 0;

namespace {

#if ZOL_X87_EXTENDED
// Precision control (bits 8 and 9) 11b, 64-bit significands; rounding
// control (bits 10 and 11) 00b, to nearest, ties to even. The exception
// masks stay as they were. (The software extended type has its rounding
// built in.)
constexpr uint16_t controlFields = 0x0F00;
constexpr uint16_t extendedToNearest = 0x0300;
#endif

#if defined(__SSE__)
// The native build's compiler may do a float step in SSE where that gives
// the same bits as the x87 would (a float quotient, for one), so there the
// SSE unit's rounding is set too: rounding control (bits 13 and 14) to
// nearest, no flushing of subnormal results (bit 15) or operands (bit 6).
constexpr uint32_t sseFields = 0xE040;
#endif

struct Rounding {
#if ZOL_X87_EXTENDED
    uint16_t x87;
#endif
#if defined(__SSE__)
    uint32_t sse;
#endif
};

// Puts the rounding of the frame in force and returns the caller's.
Rounding enterFrameRounding() {
    Rounding callers;
#if ZOL_X87_EXTENDED
    asm volatile("fnstcw %0" : "=m"(callers.x87));
    const auto frame = static_cast<uint16_t>((callers.x87 & ~controlFields) | extendedToNearest);
    asm volatile("fldcw %0" : : "m"(frame) : "memory");
#endif
#if defined(__SSE__)
    asm volatile("stmxcsr %0" : "=m"(callers.sse));
    const uint32_t sse = callers.sse & ~sseFields;
    asm volatile("ldmxcsr %0" : : "m"(sse) : "memory");
#endif
    return callers;
}

void leaveFrameRounding([[maybe_unused]] const Rounding& callers) {
#if ZOL_X87_EXTENDED
    asm volatile("fldcw %0" : : "m"(callers.x87) : "memory");
#endif
#if defined(__SSE__)
    asm volatile("ldmxcsr %0" : : "m"(callers.sse) : "memory");
#endif
}

}  // namespace

// The frame is worked out under its own rounding, whatever the code before
// it left: every float and double store and every integer store of the
// projection rounds to nearest, ties to even, from 64-bit results. The
// caller's rounding is put back at the end.
void renderFrame() {
    const Rounding callers = enterFrameRounding();
    updateTrig();
    const int16_t lineColour = lineColourAt(viewDistance);
    clearHiddenPage();
    for (segmentIndex = 0; segmentIndex < logoSegmentCount; ++segmentIndex) {
        const LogoSegment& segment = logoSegments[segmentIndex];
        workPoint.x = segment.x1;
        workPoint.y = segment.y1;
        workPoint.z = segment.z1;
        projectPoint();
        mapToViewport();
        lineStart = screenPoint;

        workPoint.x = segment.x2;
        workPoint.y = segment.y2;
        workPoint.z = segment.z2;
        projectPoint();
        mapToViewport();

        drawLine(lineStart.x, lineStart.y, screenPoint.x, screenPoint.y, lineColour, hiddenPageOffset);
    }
    flipPage(0, 0);
    leaveFrameRounding(callers);
}
