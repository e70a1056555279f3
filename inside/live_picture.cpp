/*
 * Keeps the inside picture up to date between moments by comparing the machine with what was last
 * drawn. An update either starts afresh through drawWhole or finds the changed bytes, turns them
 * into areas of the memory image, redraws those, and carries them over to the finished picture
 * together with the changed text cells. The copy of the planes, the byte counts, the mark areas
 * and the text lines all describe the last picture drawn, so each update has to leave them
 * matching the new one.
 */
#include "inside/live_picture.h"

#include <algorithm>
#include <cstring>

#include "inside/memory_picture.h"
#include "platform/vga_registers.h"

namespace inside {

using namespace vgaregs;

namespace {

// Lines of memory compared at a time before they are compared one by one.
constexpr unsigned linesAtATime = 16;

unsigned bytesPerLineOf(uint8_t offset, MemoryForm form) {
    // Never 0, since memoryChanges steps and divides by this length.
    if (form == MemoryForm::Planes) return std::max(2u * offset, 1u);
    return offset != 0 ? 2u * offset : 80u;  // as memoryLayout lays it out
}

// Adds `a` to the list, or widens the last area when `a` is the row under it
// and about as wide: a line drawn across many rows is one area, not many.
void addRow(std::vector<Area>& areas, const Area& a) {
    if (!areas.empty()) {
        Area& last = areas.back();
        const int x0 = std::min(last.x, a.x), x1 = std::max(last.x + last.w, a.x + a.w);
        // The slack of 32 pixels lets a slanting line stay one area: {10, 5, 4, 1} followed by
        // {12, 6, 4, 1} becomes {10, 5, 6, 2}.
        if (a.y == last.y + last.h && a.h == 1 && x1 - x0 <= std::max(last.w, a.w) + 32) {
            last = {x0, last.y, x1 - x0, last.h + 1};
            return;
        }
    }
    areas.push_back(a);
}

}  // namespace

// Read from the running counts, which saves a scan of all four planes at each update.
BytesInUse LivePicture::inUse() const {
    BytesInUse used{};
    for (unsigned v = 0; v < 256; ++v) used[v] = counts_[v] != 0;
    return used;
}

void LivePicture::drawMemory(const emu::Machine& m, const HiddenPage& hidden, const std::vector<Area>& clips,
                             std::vector<Area>* marks) {
    if (form_ == MemoryForm::Screen) drawMemoryPicture(memory_, memoryLayout(m), m, hidden, clips, marks);
    else drawPlanesPicture(memory_, m, planesLayout(m, static_cast<unsigned>(memory_.height - 2)), hidden, clips, marks);
}

// The order matters: drawMemory reads form_ and the height of memory_, and inUse needs the counts
// filled.
void LivePicture::drawWhole(const emu::Machine& m, MemoryForm form, const Moment& moment) {
    valid_ = true;
    whole_ = true;
    form_ = form;
    offset_ = m.crtc[crtcOffset];
    dac_ = m.dac;
    marks_ = {m.latchedStartAddress, m.attribute[attrPelPanning], moment.hidden};
    planes_ = m.planes;
    counts_.fill(0);
    for (const auto& plane : planes_)
        for (const uint8_t v : plane) ++counts_[v];
    memory_ = memoryImage(m, form, moment.hidden);
    markAreas_.clear();
    // With no clips nothing is drawn; the call just collects where the marks lie.
    drawMemory(m, moment.hidden, {}, &markAreas_);
    text_ = pictureText(m, form, moment, inUse());
    picture_ = emu::RgbImage(width, height);
    changed_ = {wholeOf(picture_)};
    composePicture(picture_, memory_, text_, changed_);
}

// The memory picture's pixels of bytes first to last of a line of memory in
// one plane.
void LivePicture::lineChanged(unsigned line, int plane, unsigned first, unsigned last,
                              std::vector<Area>& areas) const {
    if (form_ == MemoryForm::Screen) {
        const MemoryLayout l{2, 2, bytesPerLineOf(offset_, form_), 0, 0, 0};
        // Neighbouring bytes of a plane are 4 pixels apart: bytes 3 to 5 of plane 2 start at x = 2
        // + 12 + 2 = 16 and span 9 pixels, the other planes' pixels between them included.
        addRow(areas, Area{l.left + static_cast<int>(first * 4) + plane, l.top + static_cast<int>(line),
                           static_cast<int>((last - first) * 4) + 1, 1});
        return;
    }
    PlanesLayout l;
    l.bytesPerLine = bytesPerLineOf(offset_, form_);
    addRow(areas, Area{l.leftOf(plane) + static_cast<int>(first), 1 + static_cast<int>(line),
                       static_cast<int>(last - first) + 1, 1});
}

// Where memory differs from the copy, in the memory picture's pixels; the
// copy and the counts of its bytes brought up to date.
std::vector<Area> LivePicture::memoryChanges(const emu::Machine& m) {
    std::vector<Area> areas;
    const unsigned line = bytesPerLineOf(offset_, form_);
    // A whole number of lines, so that every start below begins a line and start / line is exact.
    const unsigned block = line * linesAtATime;
    for (unsigned from = 0; from < 65536; from += block) {
        const unsigned to = std::min(from + block, 65536u);
        bool same = true;
        for (int p = 0; p < 4 && same; ++p) same = std::memcmp(&m.planes[p][from], &planes_[p][from], to - from) == 0;
        if (same) continue;
        for (unsigned start = from; start < to; start += line) {
            const unsigned end = std::min(start + line, 65536u);
            for (int p = 0; p < 4; ++p) {
                const uint8_t* now = &m.planes[p][0];
                uint8_t* was = &planes_[p][0];
                if (std::memcmp(now + start, was + start, end - start) == 0) continue;
                // The two searches need no bounds, as memcmp has just found a difference in this
                // range.
                unsigned first = start, last = end - 1;
                while (now[first] == was[first]) ++first;
                while (now[last] == was[last]) --last;
                // Equal bytes in between take one off a count and put it back, so they do no harm.
                for (unsigned i = first; i <= last; ++i) {
                    --counts_[was[i]];
                    ++counts_[now[i]];
                    was[i] = now[i];
                }
                lineChanged(start / line, p, first - start, last - start, areas);
            }
        }
    }
    return areas;
}

const emu::RgbImage& LivePicture::update(const emu::Machine& m, MemoryForm form, const Moment& moment) {
    // Any of these can alter pixels whose bytes stayed the same, which comparing memory would
    // miss.
    if (!valid_ || form != form_ || m.crtc[crtcOffset] != offset_ || m.dac != dac_) {
        drawWhole(m, form, moment);
        return picture_;
    }
    whole_ = false;
    changed_.clear();
    // Before pictureText, which is given the byte values in use from the counts this updates.
    std::vector<Area> memory = memoryChanges(m);
    const Marks marks{m.latchedStartAddress, m.attribute[attrPelPanning], moment.hidden};
    std::vector<Area> markAreas;
    drawMemory(m, moment.hidden, {}, &markAreas);
    // The old places need redrawing to bring back the memory under the marks, the new ones to show
    // them.
    if (!(marks == marks_)) {
        // Where the outlines and labels were and where they are now.
        memory.insert(memory.end(), markAreas_.begin(), markAreas_.end());
        memory.insert(memory.end(), markAreas.begin(), markAreas.end());
        marks_ = marks;
        markAreas_ = markAreas;
    }
    if (!memory.empty()) {
        // Marks crossing a clip are drawn again over the memory, so a changed byte under an
        // outline doesn't break it.
        drawMemory(m, moment.hidden, memory, nullptr);
        const Area shown = memoryArea(memory_);
        for (const Area& a : memory) {
            // From the memory image's coordinates to the picture's; what falls outside the shown
            // part is dropped.
            const Area placed = meet(Area{a.x + shown.x, a.y + shown.y, a.w, a.h}, shown);
            if (!placed.empty()) changed_.push_back(placed);
        }
    }
    std::vector<TextLine> text = pictureText(m, form, moment, inUse());
    for (size_t i = 0; i < std::max(text.size(), text_.size()); ++i) {
        // An empty line in the same place stands in where one list is shorter, so a line that
        // appears or goes has its characters' cells redrawn.
        const TextLine none = i < text.size() ? TextLine{text[i].x, text[i].y, {}, text[i].ink, text[i].columns}
                                              : TextLine{text_[i].x, text_[i].y, {}, text_[i].ink, text_[i].columns};
        const Area cells = differingCells(i < text_.size() ? text_[i] : none, i < text.size() ? text[i] : none);
        if (!cells.empty()) changed_.push_back(cells);
    }
    text_ = std::move(text);
    // Last, since it composes from the memory image and the words as they are now.
    composePicture(picture_, memory_, text_, changed_);
    return picture_;
}

}  // namespace inside
