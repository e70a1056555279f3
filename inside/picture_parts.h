// The inside picture's parts, as inside::picture puts them together and as
// LivePicture (live_picture.h) draws them again where they changed: the
// memory in one of its forms, the words beside and under it, and the step
// that composes them within a clip. Drawn whole or within clips, by the same
// steps, the pixels are the same.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "inside/area.h"
#include "inside/inside.h"

namespace inside {

// Which byte values some byte of video memory holds: the DAC entries in use.
using BytesInUse = std::array<bool, 256>;
BytesInUse bytesInUse(const emu::Machine& m);

// The planes picture's geometry: plane p's bytes from column leftOf(p) and
// row 1, a line of memory a row.
struct PlanesLayout {
    unsigned bytesPerLine = 0;
    unsigned lines = 0;
    int width = 0, height = 0;
    int leftOf(int plane) const;
};
PlanesLayout planesLayout(const emu::Machine& m, unsigned lines);

// One of the planes picture's frames: an edge, drawn over its plane.
struct PlaneMark {
    int plane;
    Area area;
    emu::Rgb colour;
};

// planesPicture's drawing within each of `clips` of an image of the
// layout's size, the pixels outside them left as they are; and the areas
// its frames take added to `marks` when asked for.
void drawPlanesPicture(emu::RgbImage& image, const emu::Machine& m, const PlanesLayout& l, const HiddenPage& hidden,
                       std::span<const Area> clips, std::vector<Area>* marks = nullptr);

// The memory in the form asked for, and where the picture shows it.
emu::RgbImage memoryImage(const emu::Machine& m, MemoryForm form, const HiddenPage& hidden);
Area memoryArea(const emu::RgbImage& memory);

// A line of the picture's words: its place, text, colour and the columns
// it may take.
struct TextLine {
    int x = 0, y = 0;
    std::string text;
    emu::Rgb ink;
    int columns = 0;
    bool operator==(const TextLine&) const = default;
    Area box() const;  // the cells it takes in the picture
    // The cells of the columns first to last (counted from 0), in the picture.
    Area cells(int first, int last) const;
};

// The cells in which two lines of the same place show different
// characters, a column beyond a line's end showing none; empty when they
// show the same.
Area differingCells(const TextLine& a, const TextLine& b);

// The headings, the frame's counts and the registers beside the memory,
// and the last accesses under it, in the order they are drawn.
std::vector<TextLine> pictureText(const emu::Machine& m, MemoryForm form, const Moment& moment,
                                  const BytesInUse& used);

// Within `clip` of the 640 x 1024 picture: the background, the memory image
// placed under its heading, and the words over them.
void composePicture(emu::RgbImage& image, const emu::RgbImage& memory, const std::vector<TextLine>& text,
                    std::span<const Area> clips);

}  // namespace inside
