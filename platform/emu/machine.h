// The emulated PC's state and the one machine the machine interface's calls
// reach: the VGA adapter's registers and memory, the display clock, the
// log, the keyboard buffer and the mouse, the BIOS's text screen and DOS;
// the hooks that front ends and tests attach to it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/emu/bios_keyboard.h"
#include "platform/emu/event.h"
#include "platform/emu/picture.h"
#include "platform/emu/program.h"
#include "platform/platform.h"

namespace emu {

enum class ClockMode {
    Virtual,   // each read of 3DAh jumps to the next edge of its bits
    RealTime,  // the same edges, never ahead of the wall clock (sleeps instead)
};

// Mode 13h timing: 25.175 MHz dot clock, 800 dots a line, 449 lines a frame,
// 400 displayed lines of 640 dots, vertical retrace on lines 412 and 413.
inline constexpr uint32_t dotsPerLine = 800;
inline constexpr uint32_t linesPerFrame = 449;
inline constexpr uint32_t dotsPerFrame = dotsPerLine * linesPerFrame;
inline constexpr double dotClockHz = 25175000.0;

// The VGA adapter's registers as its ports and the BIOS's mode set leave
// them, at their power-on values: everything of the adapter but its video
// memory and its clock. The adapter's rules for them (vga_ports.h) work on
// this part alone, so that the capture tool's trace can follow a copy of it
// through the access log by the same rules.
struct VgaRegisters {
    uint8_t sequencerIndex = 0;
    std::array<uint8_t, 8> sequencer{};
    uint8_t crtcIndex = 0;
    std::array<uint8_t, 32> crtc{};
    uint8_t miscOutput = 0;
    bool attributeIndexState = true;     // flip-flop: next 3C0h write is an index
    uint8_t attributeIndex = 0;
    std::array<uint8_t, 32> attribute{};
    uint8_t dacWriteIndex = 0;
    uint8_t dacComponent = 0;            // 0 red, 1 green, 2 blue
    uint8_t dacReadIndex = 0;            // 3C7h: entry the 3C9h reads come from
    uint8_t dacReadComponent = 0;
    bool dacWriting = true;              // the last index written was 3C8h's
    std::array<std::array<uint8_t, 3>, 256> dac{};  // 6-bit components
    uint8_t videoMode = 3;
    bool textMode = true;                // stores into A000h reach nothing
};

// Everything the emulated PC holds, at its power-on values: Machine::reset
// assigns a fresh MachineState and then sets the BIOS's text mode.
struct MachineState : VgaRegisters {
    // ---- video memory (the registers: VgaRegisters) -----------------------
    std::array<std::array<uint8_t, 65536>, 4> planes{};
    bool interruptsEnabled = true;
    uint16_t latchedStartAddress = 0;    // taken at the start of each vertical retrace
    // The picture scanned out at the last vertical retrace and handed to
    // onFrame; written over at each retrace while onFrame is set.
    Picture retracePicture;

    // ---- clock -----------------------------------------------------------
    ClockMode clockMode = ClockMode::Virtual;
    uint64_t dots = 0;                   // emulated time in dot-clock ticks
    uint64_t frames = 0;                 // vertical retraces begun so far
    // ClockMode::RealTime: the steady_clock time (ns since its epoch) at
    // which `dots` would have been 0; taken at reset and whenever the clock
    // is switched to real time (noticed at the next read of 3DAh).
    int64_t realTimeOriginNs = 0;
    ClockMode originClockMode = ClockMode::Virtual;
    // ClockMode::RealTime: the emulated PC runs this many times slower than
    // the wall clock (slow motion, 1 to 64).
    unsigned slowdown = 1;

    // ---- log -------------------------------------------------------------
    bool logging = false;
    std::vector<Event> log;
    // The Unmodelled events of the run, also while logging is off; at most
    // maxUnmodelled are kept, unmodelledCount counts them all.
    static constexpr size_t maxUnmodelled = 64;
    std::vector<Event> unmodelled;
    uint64_t unmodelledCount = 0;

    // What INT 10h AX=1A00h answers: a VGA with a colour display. A test
    // gives another adapter's answer ({0x00, 0x00} for a BIOS without the
    // call, as on an EGA or a Hercules card).
    DisplayCombination displayCombination{0x1A, 0x08};

    // ---- keyboard and mouse ----------------------------------------------
    // The BIOS keyboard buffer: a word a keystroke, the scan code in the
    // high byte and the character (or 00h, E0h for the extended keys) in the
    // low one. Like the BIOS's, it holds 15 and drops what comes beyond.
    std::deque<uint16_t> keys;
    static constexpr size_t keyBufferSize = 15;
    keyboard::BiosKeyboard keyboard;     // the shift state that INT 09h keeps
    bool mousePresent = true;
    int mouseX = 0, mouseY = 0;          // driver coordinates, 0..639 x 0..199
    uint16_t mouseButtons = 0;           // bit 0 left, bit 1 right, bit 2 middle

    // ---- the BIOS's text screen --------------------------------------------
    // The cursor of page 0 as the BIOS keeps it (0040:0050 column, 0040:0051
    // row); the CRTC's cursor location follows it.
    int cursorRow = 0, cursorColumn = 0;

    // ---- DOS ----------------------------------------------------------------
    // The environment every program gets, NAME=value a string.
    std::vector<std::string> environment{std::string("COMSPEC=") + commandInterpreter, "PATH=C:\\DOS",
                                         "PROMPT=$P$G"};
    std::vector<Execution> executions;
    std::vector<std::string> writes;     // the bytes of each DOS write, in order
    std::string console;                 // every byte written to the console
    std::string consoleLine;             // the console's line not yet ended by a line feed
    int depth = 0;                       // 0: the program runs; 1 or more: a child of it
    bool terminated = false;
    int exitCode = -1;
};

// What front ends and tests attach to the machine; a reset keeps them.
// Each member defaults to empty, so that a front end names only the hooks
// it sets (emu::SessionSetup{.hooks = {.onFrame = show}}).
struct MachineHooks {
    std::function<void()> onKeyPoll{};                 // before each INT 16h AH=01h answer
    std::function<void(uint16_t word)> onKeyStored{};  // a keystroke went into the keyboard buffer
    std::function<void(const Picture&)> onFrame{};     // at each vertical retrace, picture scanned out
    std::function<void(uint8_t mode)> onModeSet{};     // after each BIOS set-mode call
    std::function<void()> onAccess{};                  // after each port write, store and fill
    // DOS's key wait with the keyboard buffer empty: runs the PC until a key
    // is in the buffer (or ends the run by an exception). Without it the
    // wait reads 00h at once, as at the end of redirected input.
    std::function<void()> waitForKey{};
    // Each line the console shows, as it is ended by a line feed (without
    // CR or LF), and a line left open when the program ends.
    std::function<void(const std::string& line)> onConsoleLine{};
    // The programs the emulated DOS can load by their full names (C:\ZOL.COM),
    // beside its own command interpreter.
    std::map<std::string, DosProgram> programs{};
};

struct Machine : MachineState, MachineHooks {
    // Power-on: a fresh MachineState (memory zero, default registers, log
    // empty, clockMode, logging, mousePresent and the environment at their
    // defaults), then text mode 3 as the BIOS leaves it. Hooks are kept.
    void reset();
    MachineHooks& hooks() { return *this; }

    // What the screen shows now. In the 256-colour mode, 320 x 200: the
    // planes read from the latched start address with the current line
    // length, addressing mode and pel panning. In the text mode, 720 x 400
    // (640 with 8-dot characters): characters and attributes from planes 0
    // and 1, glyphs from plane 2, the colours through the Attribute
    // Controller, the blink attribute and the cursor in their phase of this
    // frame. Both through the DAC; the overscan colour (attribute 11h) while
    // bit 5 of the attribute index (display on) is clear.
    Picture scanOut() const;
    // The same into `picture`, every byte of it written (a picture kept from
    // frame to frame is not cleared first), resized to the mode's size.
    void scanOut(Picture& picture) const;

    // The text mode's memory as a program sees it at B800:offset: even
    // offsets the characters (plane 0), odd ones the attributes (plane 1).
    uint8_t textMemory(uint16_t offset) const;

    // Runs the emulated time to the start of the next vertical retrace (the
    // clock's way: at once on the virtual clock, by the wall clock in real
    // time), which shows a frame; for waits that read no port.
    // The real-time clock follows the wall clock afresh from now on, at
    // 1/slowdown of its pace: time spent paused, or at another speed, is
    // neither made up nor held against the program.
    void restartWallClock() { originClockMode = ClockMode::Virtual; }

    void runToNextRetrace();

    // Mouse input from a front end or script: clamped to the driver's range.
    void setMouse(int x, int y, uint16_t buttons);
    // A keystroke into the keyboard buffer, as the BIOS stores it (scan code
    // << 8 | character); the space bar by default. False when the buffer is
    // full and the keystroke is lost.
    bool pressKey(uint16_t word = 0x3920);
    // A key pressed or let go, as the keyboard controller delivers it: the
    // BIOS's translation puts what it gives into the buffer (Ctrl+Break
    // empties the buffer first).
    void keyEvent(keyboard::KeyEvent e);

    void clearLog() { log.clear(); }

    // Logs e when logging is on.
    void record(const Event& e) {
        if (logging) log.push_back(e);
    }
    // An access that is not modelled: logged, and kept in `unmodelled`.
    void noteUnmodelled(Unmodelled what, uint16_t address, uint32_t value);
};

Machine& machine();

// The BIOS's default 256-colour table, loaded by the mode 13h set (6-bit).
const std::array<std::array<uint8_t, 3>, 256>& defaultPalette();

}  // namespace emu
