// A picture of the whole video memory, laid out as the logical screen.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "inside/area.h"
#include "platform/emu/emu.h"

namespace inside {

// Where things lie in the memory picture. Video memory fills a rectangle of
// `bytesPerLine` x 4 pixels by `lines` lines whose top left corner is at
// (left, top): pixel (x, y) of it is plane x mod 4 at window offset
// y x bytesPerLine + x / 4. The margins around it hold the outlines, which
// are drawn just outside what they enclose, and the labels on the right.
struct MemoryLayout {
    int left = 0, top = 0;
    unsigned bytesPerLine = 0;  // the logical line as the CRTC's Offset sets it
    unsigned lines = 0;         // all the lines the 64 KB window holds, the last one maybe in part
    int width = 0, height = 0;  // of the whole picture
};

MemoryLayout memoryLayout(const emu::Machine& m);

// The hidden page to outline: the program's, when it has two pages.
struct HiddenPage {
    bool present = false;
    uint16_t offset = 0;
    uint16_t lines = 0;
};

// Colours of the outlines and labels, outside the program's grey ramp.
inline constexpr emu::Rgb shownColour{255, 96, 0};
inline constexpr emu::Rgb hiddenColour{0, 176, 255};

// Video memory in the DAC's colours, with the area the screen shows (from
// the start address the CRTC took at the last retrace, with the pel pan)
// outlined and labelled "SHOWN", and the hidden page outlined and labelled
// "HIDDEN", each with its offset.
emu::RgbImage memoryPicture(const emu::Machine& m, const HiddenPage& hidden);

// memoryPicture's drawing within each of `clips` of an image of the
// layout's size, the pixels outside them left as they are; and the areas
// its outlines and labels take added to `marks` when asked for.
void drawMemoryPicture(emu::RgbImage& image, const MemoryLayout& l, const emu::Machine& m, const HiddenPage& hidden,
                       std::span<const Area> clips, std::vector<Area>* marks = nullptr);

// The DAC's 256 colours, each 6-bit component widened to 8 bits.
std::array<emu::Rgb, 256> dacColours(const emu::Machine& m);

}  // namespace inside
