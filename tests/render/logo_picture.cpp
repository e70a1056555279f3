// logo-picture [--enlarge] PATH: draws one frame of the logo at the view
// state of load time on the emulated PC, with the display set up as at start,
// and writes what the screen shows as a PNG. With --enlarge a 160 x 100 part
// of the screen centred on the logo is shown twice as large in each
// direction instead.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/emu/emu.h"
#include "render/render.h"
#include "tests/render/display_setup.h"

int main(int argc, char** argv) {
    const bool enlarge = argc == 3 && std::strcmp(argv[1], "--enlarge") == 0;
    if (argc != 2 && !enlarge) {
        std::fprintf(stderr, "usage: logo-picture [--enlarge] PATH\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    support::startDisplay();
    renderFrame();
    const emu::Picture screen = emu::machine().scanOut();
    emu::Picture out = screen;
    if (enlarge) {
        constexpr int cropWidth = emu::Picture::graphicsWidth / 2, cropHeight = emu::Picture::graphicsHeight / 2;
        int minX = emu::Picture::graphicsWidth, maxX = -1, minY = emu::Picture::graphicsHeight, maxY = -1;
        for (int y = 0; y < emu::Picture::graphicsHeight; ++y) {
            for (int x = 0; x < emu::Picture::graphicsWidth; ++x) {
                if (screen.at(x, y) != 0) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
        }
        if (maxX < 0 || maxX - minX >= cropWidth || maxY - minY >= cropHeight) {
            std::fprintf(stderr, "logo-picture: the logo does not fit a %d x %d crop\n", cropWidth, cropHeight);
            return 1;
        }
        const int left = std::clamp((minX + maxX + 1 - cropWidth) / 2, 0, emu::Picture::graphicsWidth - cropWidth);
        const int top = std::clamp((minY + maxY + 1 - cropHeight) / 2, 0, emu::Picture::graphicsHeight - cropHeight);
        for (int y = 0; y < emu::Picture::graphicsHeight; ++y) {
            for (int x = 0; x < emu::Picture::graphicsWidth; ++x) {
                out.index[y * emu::Picture::graphicsWidth + x] = screen.at(left + x / 2, top + y / 2);
            }
        }
    }
    if (!emu::writePng(out, path)) {
        std::fprintf(stderr, "logo-picture: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
