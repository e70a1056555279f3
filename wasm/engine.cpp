// The program on the emulated PC in WebAssembly, for the web page's light
// engine (web/light.js): the same program, emulated PC and ZOL.COM as the
// window's, with the real-time display clock. The engine runs the program
// until it waits for a vertical retrace that lies in the future (the
// clock's sleep, which the engine turns into a return to the browser),
// passes the pointer and the keys in between, and takes the picture of
// each retrace, as a monitor shows it, when it changed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "driver/driver.h"
#include "note/zolcom.h"
#include "platform/emu/emu.h"
#include "wasm/exports.h"
#include "wasm/inside_view.h"

extern "C" {
// Each line the emulated DOS's console shows, as it is ended.
ZOL_IMPORT(console_line) void hostConsoleLine(const char* text, size_t length);
// After each BIOS mode set.
ZOL_IMPORT(mode_set) void hostModeSet(int mode);
}

namespace {

// The program's command line after its name: the step, as the page has it.
char argument[128];

// The picture of the last vertical retrace, as the monitor shows it, and
// its RGBA form, bytes in the order of a canvas's ImageData; whether it
// changed since the engine last took it.
emu::Picture shown;
bool shownValid = false;
bool changed = false;
uint32_t pixels[emu::Picture::textWidth * emu::Picture::textHeight];

void onRetrace(const emu::Picture& picture) {
    if (shownValid && picture == shown) return;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        const emu::Rgb c = picture.palette[i];
        colours[i] = 0xFF000000u | uint32_t{c.b} << 16 | uint32_t{c.g} << 8 | c.r;
    }
    const size_t count = picture.index.size();
    for (size_t i = 0; i < count; ++i) pixels[i] = colours[picture.index[i]];
    shown = picture;
    shownValid = true;
    changed = true;
}

// The run of the program, from the engine's start to the next: a run ends
// by unwinding the program's stack for good, so the session is not a local
// of the start, and the next start ends it.
std::optional<emu::Session> session;

}  // namespace

ZOL_EXPORT(zol_argument) char* zolArgument() { return argument; }
ZOL_EXPORT(zol_argument_size) size_t zolArgumentSize() { return sizeof argument; }

// Power-on, then the program with the argument; ends (through the engine)
// when the program ends. The frames begin at the key polls and at the
// retraces of DOS's wait for a key, which goes on until one is in the
// keyboard buffer (inside_view.cpp).
ZOL_EXPORT(zol_start) void zolStart() {
    session.emplace(emu::SessionSetup{
        .clock = emu::ClockMode::RealTime,
        .hooks = {.onKeyPoll = [] { wasm::keyPoll(emu::machine()); },
                  .onFrame = onRetrace,
                  .onModeSet = [](uint8_t mode) { hostModeSet(mode); },
                  .waitForKey = [] { wasm::finalKeyWait(emu::machine()); },
                  .onConsoleLine = [](const std::string& line) { hostConsoleLine(line.data(), line.size()); },
                  .programs = {{emu::noteProgram, zolComMain}}}});
    wasm::sessionStarted(session->machine());
    shownValid = false;
    changed = false;
    static char name[] = "C:\\ZOL3D.COM";
    char* argv[] = {name, argument, nullptr};
    programMain(argument[0] != '\0' ? 2 : 1, argv);
}

// The mouse driver's position (0-639, 0-199) and buttons (bit 0 left, 1
// right, 2 middle).
ZOL_EXPORT(zol_mouse) void zolMouse(int x, int y, int buttons) {
    emu::machine().setMouse(x, y, static_cast<uint16_t>(buttons));
}

// A key pressed or let go: its set-1 make code and whether the keyboard
// sends E0h before it.
ZOL_EXPORT(zol_key) void zolKey(int code, int e0, int released) {
    const emu::keyboard::ScanKey key{static_cast<uint8_t>(code & 0x7F), e0 != 0};
    emu::machine().keyEvent(released != 0 ? emu::keyboard::KeyEvent::release(key)
                                          : emu::keyboard::KeyEvent::press(key));
}

// 1 when the picture of the last retrace differs from the one taken
// before, and zol_pixels holds it; 0 when it is the same.
ZOL_EXPORT(zol_scan) int zolScan() {
    const int result = changed ? 1 : 0;
    changed = false;
    return result;
}

ZOL_EXPORT(zol_pixels) const uint32_t* zolPixels() { return pixels; }
ZOL_EXPORT(zol_width) int zolWidth() { return shown.width; }
ZOL_EXPORT(zol_height) int zolHeight() { return shown.height; }
