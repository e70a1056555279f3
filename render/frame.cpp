// Drawing one frame: clear the hidden page, project and draw every segment of
// the logo in one colour that follows the zoom, then show the page.
#include "render/render.h"

#include "line/line.h"
#include "vga/vga.h"

ScreenPoint lineStart = {0, 0};
int16_t segmentIndex = 0;

void renderFrame() {
    updateTrig();
    // Nearer is brighter: the grey palette maps colour n to grey level n.
    // Division truncates toward zero, so small negative distances give 0.
    const int16_t lineColour = static_cast<int16_t>(viewDistance / 15);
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
}
