// The desktop icon of zol3d: a frame of the logo, as the capture tool draws
// it, cut to the square around the logo and scaled to the icon's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace icon {

// 3 bytes a pixel (sRGB), rows top down.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Picture() = default;
    Picture(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0) {}
    uint8_t* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3]; }
    const uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3];
    }
};

// The height of a picture's pixel on the screen, its width taken as 1: the
// screen shows a picture at 4:3 whatever its size (1.2 for 320 x 200).
double pixelAspect(const Picture& picture);

// A square of the picture as it is shown (pixels pixelAspect tall): left
// and top in source columns and in source rows times the aspect, side in
// columns. It may reach past the picture's edges, which count as black.
struct Square {
    double left = 0, top = 0, side = 0;
};

// The square with the lit (not black) pixels in its middle, their box's
// longer side plus margin times that side on each side; empty (side 0) when
// nothing is lit.
Square logoSquare(const Picture& picture, double margin);

// The square scaled to size x size pixels by area: each icon pixel the mean
// of the picture over its part of the square, weighted by how much of each
// picture pixel it covers, taken in linear light, so that a line of one
// pixel keeps its share of the light instead of sinking into the black.
// Then all of it is brightened together until the brightest pixel is as
// bright as the picture's brightest: a thin line stays visible at 16 x 16.
Picture scaleSquare(const Picture& picture, const Square& square, int size);

}  // namespace icon
