// zol3d: the program on the emulated PC with a real-time display clock, its
// screen in an SDL2 window from the program's first instruction to its last:
// the text mode and the 256-colour mode alike, and the exit sequence's
// wait for a key (window.h).
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "native/host/process.h"
#include "native/window/screen.h"
#include "native/window/window.h"
#include "native/window/window_options.h"

int main(int argc, char** argv) {
    native::ensureStandardDescriptors();
    const native::ParsedWindowOptions parsed = native::parseWindowOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        std::fprintf(stderr, "zol3d: %s\nTry 'zol3d --help' for more information.\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help || parsed.options.version)
        return native::printOnStandardOutput("zol3d",
                                             parsed.options.help ? native::windowUsage() : native::windowVersion());
    // The program sees its own name, then what follows the window options.
    const int taken = static_cast<int>(parsed.consumed);
    argv[taken] = argv[0];
    argc -= taken;
    argv += taken;

    if (!native::startVideo()) return 1;
    native::Window window(parsed.options, argc, argv);
    const int status = window.startRecording() && window.open() ? window.run(argc, argv) : 1;
    SDL_Quit();
    return status;
}
