#include "tests/render/display_fakes.h"

#include <cmath>

#include "line/line.h"
#include "platform/platform.h"
#include "render/render.h"
#include "vga/vga.h"

namespace fakes {

std::vector<Record> calls;
std::vector<TrigCall> trigCalls;
std::function<void()> onClear;
std::function<void()> afterLine;

void reset() {
    calls.clear();
    trigCalls.clear();
    onClear = nullptr;
    afterLine = nullptr;
}

namespace {
Record snapshot(Call call) {
    Record r{call};
    r.segmentIndex = ::segmentIndex;
    for (int i = 0; i < 3; ++i) {
        r.sines[i] = ::sines[i];
    }
    r.workPoint = ::workPoint;
    r.tempP = ::tempP;
    r.tempQ = ::tempQ;
    r.tempR = ::tempR;
    r.scaleX = ::scaleX;
    r.scaleY = ::scaleY;
#if defined(__i386__) || defined(__x86_64__)
    asm volatile("fnstcw %0" : "=m"(r.controlWord));
#endif
    r.trigCallsBefore = trigCalls.size();
    return r;
}
}  // namespace

}  // namespace fakes

uint16_t hiddenPageOffset = 0;

void clearHiddenPage() {
    fakes::calls.push_back(fakes::snapshot(fakes::Call::Clear));
    if (fakes::onClear) {
        fakes::onClear();
    }
}

void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour, uint16_t pageOffset) {
    fakes::Record r = fakes::snapshot(fakes::Call::Line);
    r.x1 = x1;
    r.y1 = y1;
    r.x2 = x2;
    r.y2 = y2;
    r.colour = colour;
    r.pageOffset = pageOffset;
    fakes::calls.push_back(r);
    if (fakes::afterLine) {
        fakes::afterLine();
    }
}

void flipPage(uint16_t panX, uint16_t panY) {
    fakes::Record r = fakes::snapshot(fakes::Call::Flip);
    r.panX = panX;
    r.panY = panY;
    fakes::calls.push_back(r);
}

double sine(double x) {
    fakes::trigCalls.push_back({fakes::Trig::Sine, x});
    return std::sin(x);
}

double cosine(double x) {
    fakes::trigCalls.push_back({fakes::Trig::Cosine, x});
    return std::cos(x);
}
