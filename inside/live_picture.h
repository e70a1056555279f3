// The inside picture kept from one moment to the next, for a front end that
// shows it as the program runs: each update makes the picture that
// inside::picture makes of the moment, but draws it again only where video
// memory, the outlines or the words changed since the last update, and says
// where that was, so that only those parts need showing again. Memory is
// compared with a copy of it line by line; a change of the DAC, the line
// length or the form draws the picture whole.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "inside/area.h"
#include "inside/inside.h"
#include "inside/picture_parts.h"

namespace inside {

class LivePicture {
public:
    // The picture of the moment, equal to inside::picture(m, form, moment).
    const emu::RgbImage& update(const emu::Machine& m, MemoryForm form, const Moment& moment);
    const emu::RgbImage& picture() const { return picture_; }
    // What the last update drew again (the areas may overlap): all of the
    // picture when it was drawn whole, nothing when nothing changed.
    const std::vector<Area>& changed() const { return changed_; }
    bool drawnWhole() const { return whole_; }

private:
    // What the outlines are drawn from; when it changes, they move.
    struct Marks {
        uint16_t start = 0;
        uint8_t pan = 0;
        HiddenPage hidden;
        bool operator==(const Marks& o) const {
            return start == o.start && pan == o.pan && hidden.present == o.hidden.present &&
                   hidden.offset == o.hidden.offset && hidden.lines == o.hidden.lines;
        }
    };

    void drawWhole(const emu::Machine& m, MemoryForm form, const Moment& moment);
    void drawMemory(const emu::Machine& m, const HiddenPage& hidden, const std::vector<Area>& clips,
                    std::vector<Area>* marks);
    std::vector<Area> memoryChanges(const emu::Machine& m);
    void lineChanged(unsigned line, int plane, unsigned first, unsigned last, std::vector<Area>& areas) const;
    BytesInUse inUse() const;

    bool valid_ = false;
    bool whole_ = false;
    MemoryForm form_ = MemoryForm::Screen;
    uint8_t offset_ = 0;  // the CRTC's Offset: the line length the layout follows
    std::array<std::array<uint8_t, 3>, 256> dac_{};
    Marks marks_;
    std::vector<Area> markAreas_;
    std::array<std::array<uint8_t, 65536>, 4> planes_{};  // video memory as last drawn
    std::array<uint32_t, 256> counts_{};                   // how many of its bytes hold each value
    std::vector<TextLine> text_;
    emu::RgbImage memory_;
    emu::RgbImage picture_;
    std::vector<Area> changed_;
};

}  // namespace inside
