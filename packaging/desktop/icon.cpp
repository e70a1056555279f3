// The logo's square and its scaling by area, in linear light.

#include "packaging/desktop/icon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace icon {

namespace {

// The sRGB transfer function and its inverse, on 0..1.
double toLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double fromLinear(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

const std::array<double, 256>& linearTable() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (size_t i = 0; i < t.size(); ++i) t[i] = toLinear(static_cast<double>(i) / 255);
        return t;
    }();
    return table;
}

// What one icon pixel along an axis takes of the source: weights of the
// source pixels it overlaps, by the length of the overlap in source pixels.
struct Span {
    int first = 0;
    std::vector<double> weight;
};

// The spans of size icon pixels over [start, start + length) in source
// pixels, of a source count pixels long; pixels outside it are left out
// (they are black).
std::vector<Span> spans(double start, double length, int size, int count) {
    std::vector<Span> out(static_cast<size_t>(size));
    const double step = length / size;
    for (int i = 0; i < size; ++i) {
        const double from = start + step * i, to = start + step * (i + 1);
        Span& s = out[static_cast<size_t>(i)];
        s.first = std::max(0, static_cast<int>(std::floor(from)));
        const int last = std::min(count - 1, static_cast<int>(std::ceil(to)) - 1);
        for (int k = s.first; k <= last; ++k)
            s.weight.push_back(std::min(to, k + 1.0) - std::max(from, static_cast<double>(k)));
    }
    return out;
}

}  // namespace

double pixelAspect(const Picture& picture) { return 3.0 * picture.width / (4.0 * picture.height); }

Square logoSquare(const Picture& picture, double margin) {
    int left = picture.width, right = -1, top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.at(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < 0) return {};
    const double aspect = pixelAspect(picture);
    const double width = right + 1 - left, height = (bottom + 1 - top) * aspect;
    const double side = std::max(width, height) * (1 + 2 * margin);
    return {left + (width - side) / 2, top * aspect + (height - side) / 2, side};
}

Picture scaleSquare(const Picture& picture, const Square& square, int size) {
    const double aspect = pixelAspect(picture);
    const std::vector<Span> columns = spans(square.left, square.side, size, picture.width);
    const std::vector<Span> rows = spans(square.top / aspect, square.side / aspect, size, picture.height);
    const auto& linear = linearTable();

    // Columns first, into linear light: size x height sums.
    std::vector<double> across(static_cast<size_t>(size) * static_cast<size_t>(picture.height) * 3, 0);
    for (int y = 0; y < picture.height; ++y)
        for (int i = 0; i < size; ++i) {
            const Span& s = columns[static_cast<size_t>(i)];
            double* sum = &across[(static_cast<size_t>(y) * static_cast<size_t>(size) + i) * 3];
            for (size_t k = 0; k < s.weight.size(); ++k) {
                const uint8_t* p = picture.at(s.first + static_cast<int>(k), y);
                for (int c = 0; c < 3; ++c) sum[c] += s.weight[k] * linear[p[c]];
            }
        }
    // Then rows, each icon pixel divided by the area it covers.
    const double area = (square.side / size) * (square.side / size / aspect);
    std::vector<double> mean(static_cast<size_t>(size) * static_cast<size_t>(size) * 3, 0);
    for (int j = 0; j < size; ++j) {
        const Span& s = rows[static_cast<size_t>(j)];
        for (int i = 0; i < size; ++i) {
            double* out = &mean[(static_cast<size_t>(j) * static_cast<size_t>(size) + i) * 3];
            for (size_t k = 0; k < s.weight.size(); ++k) {
                const double* in =
                    &across[((static_cast<size_t>(s.first) + k) * static_cast<size_t>(size) + i) * 3];
                for (int c = 0; c < 3; ++c) out[c] += s.weight[k] * in[c];
            }
            for (int c = 0; c < 3; ++c) out[c] /= area;
        }
    }

    double brightestIn = 0, brightestOut = 0;
    for (uint8_t v : picture.rgb) brightestIn = std::max(brightestIn, linear[v]);
    for (double v : mean) brightestOut = std::max(brightestOut, v);
    const double gain = brightestOut > 0 ? std::max(1.0, brightestIn / brightestOut) : 1;

    Picture icon(size, size);
    for (size_t n = 0; n < mean.size(); ++n)
        icon.rgb[n] = static_cast<uint8_t>(std::lround(255 * fromLinear(std::min(1.0, mean[n] * gain))));
    return icon;
}

}  // namespace icon
