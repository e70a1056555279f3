// The emulated PC under the native build: a VGA adapter modelled at the port
// level, the BIOS, DOS, keyboard and mouse services the program calls, and the
// display clock. Tests and the front ends (native/) drive it through this
// header; the program itself only sees platform/platform.h.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/emu/keyboard.h"
#include "platform/platform.h"

namespace emu {

// One entry of the access log: every port access, store, fill, interrupt
// flag change and service call, in the order the program made them, and the
// notes of what the emulated PC does not model. Build events with the named
// constructors of Event, which say what each field holds for each kind.
enum class Op : uint8_t {
    // One event a call of the machine interface (platform/machine_calls.def).
#define MACHINE_CALL(group, ends, name, event, result, parameters, arguments) event,
#define UNLOGGED_MACHINE_CALL(group, ends, name, result, parameters, arguments)
#include "platform/machine_calls.def"
    // The BIOS's teletype output of one character (INT 10h AH=0Eh), which the
    // emulated DOS's console calls, not the program.
    Teletype,
    // An access the emulated PC took but does not model as a real PC would
    // (see Unmodelled); it follows the access it is about.
    Unmodelled,
};

// What a call of the machine interface reaches (machine_calls.def's groups).
enum class CallGroup : uint8_t { Port, Window, Processor, BiosVideo, BiosKeyboard, Mouse, Dos, Maths, None };

constexpr CallGroup groupOf(Op op) {
    switch (op) {
#define MACHINE_CALL(group, ends, name, event, result, parameters, arguments) \
    case Op::event: return CallGroup::group;
#define UNLOGGED_MACHINE_CALL(group, ends, name, result, parameters, arguments)
#include "platform/machine_calls.def"
    case Op::Teletype: return CallGroup::BiosVideo;
    case Op::Unmodelled: return CallGroup::None;
    }
    return CallGroup::None;
}

// The hardware accesses: ports, the video window, the interrupt flag.
constexpr bool isHardware(Op op) {
    const CallGroup g = groupOf(op);
    return g == CallGroup::Port || g == CallGroup::Window || g == CallGroup::Processor;
}
// The BIOS, DOS and mouse services.
constexpr bool isService(Op op) {
    const CallGroup g = groupOf(op);
    return g == CallGroup::BiosVideo || g == CallGroup::BiosKeyboard || g == CallGroup::Mouse ||
           g == CallGroup::Dos;
}

// What an Unmodelled event is about. A program that only does what this one
// does never causes one; a change that does would show a picture unlike a
// real VGA's, and the note says why.
enum class Unmodelled : uint8_t {
    PortWrite,           // a port with nothing attached here; the write is dropped
    PortRead,            // likewise; the read gives FFh
    GraphicsController,  // 3CEh/3CFh: write mode, bit mask and the rest are absent
    VideoMode,           // a BIOS mode other than 03h and 13h: the call changes nothing
    LineCompare,         // the CRTC line compare changed: the scan-out shows no split screen
    DacDirection,        // a 3C9h access against the direction of the last index write:
                         // the emulator keeps a read and a write position, a VGA one
};

struct Event {
    Op op{};
    uint16_t address = 0;  // port or window offset; 0 for services
    uint32_t value = 0;    // byte or word moved, or the service's argument or result
    uint32_t count = 0;    // fills: stores; folded polls: reads; Unmodelled: its kind
    bool operator==(const Event&) const = default;

    static constexpr Event outByte(uint16_t port, uint8_t v) { return {Op::OutByte, port, v, 0}; }
    static constexpr Event outWord(uint16_t port, uint16_t v) { return {Op::OutWord, port, v, 0}; }
    // reads: 1 for a single read, or the number of reads folded (foldPolls)
    static constexpr Event inByte(uint16_t port, uint8_t v, uint32_t reads = 0) {
        return {Op::InByte, port, v, reads};
    }
    static constexpr Event storeByte(uint16_t offset, uint8_t v) { return {Op::StoreByte, offset, v, 0}; }
    static constexpr Event storeWord(uint16_t offset, uint16_t v) { return {Op::StoreWord, offset, v, 0}; }
    static constexpr Event storeDword(uint16_t offset, uint32_t v) { return {Op::StoreDword, offset, v, 0}; }
    static constexpr Event fillWords(uint16_t offset, uint16_t v, uint32_t n) { return {Op::FillWords, offset, v, n}; }
    static constexpr Event fillDwords(uint16_t offset, uint32_t v, uint32_t n) {
        return {Op::FillDwords, offset, v, n};
    }
    static constexpr Event disableInterrupts() { return {Op::DisableInterrupts, 0, 0, 0}; }
    static constexpr Event enableInterrupts() { return {Op::EnableInterrupts, 0, 0, 0}; }

    static constexpr Event setVideoMode(uint8_t mode) { return {Op::SetVideoMode, 0, mode, 0}; }
    // address = row, value = column, count = page
    static constexpr Event setCursor(uint8_t page, uint8_t row, uint8_t column) {
        return {Op::SetCursor, row, column, page};
    }
    // value = AL | BL << 8 as answered
    static constexpr Event displayCombination(uint8_t al, uint8_t active) {
        return {Op::DisplayCombination, 0, static_cast<uint32_t>(al | active << 8), 0};
    }
    static constexpr Event keyWaiting(bool waiting) { return {Op::KeyWaiting, 0, waiting ? 1u : 0u, 0}; }
    static constexpr Event mouseReset(uint16_t ax) { return {Op::MouseReset, 0, ax, 0}; }
    // address = x, value = buttons, count = y
    static constexpr Event mouseStatus(uint16_t x, uint16_t y, uint16_t buttons) {
        return {Op::MouseStatus, x, buttons, y};
    }
    static constexpr Event switchChar(char c) { return {Op::SwitchChar, 0, static_cast<uint8_t>(c), 0}; }
    static constexpr Event environment(bool set) { return {Op::Environment, 0, set ? 1u : 0u, 0}; }
    // value = index into Machine::executions
    static constexpr Event execute(uint32_t index) { return {Op::Execute, 0, index, 0}; }
    // DOS write to a handle: address = handle, value = index into
    // Machine::writes (the bytes), count = bytes asked for
    static constexpr Event write(uint16_t handle, uint32_t index, uint32_t bytes) {
        return {Op::Write, handle, index, bytes};
    }
    // The BIOS's teletype output of one character (INT 10h AH=0Eh), as the
    // emulated DOS's console writes the screen: value = the character,
    // address = the cursor's row << 8 | column after it
    static constexpr Event teletype(uint8_t c, uint8_t row, uint8_t column) {
        return {Op::Teletype, static_cast<uint16_t>(row << 8 | column), c, 0};
    }
    // value = the character read (0 at end of input)
    static constexpr Event flushAndReadKey(uint8_t c) { return {Op::FlushAndReadKey, 0, c, 0}; }
    static constexpr Event terminate(uint8_t code) { return {Op::Terminate, 0, code, 0}; }

    // address = port (0 for a mode), value = the byte written or the mode
    static constexpr Event unmodelled(Unmodelled what, uint16_t address, uint32_t v) {
        return {Op::Unmodelled, address, v, static_cast<uint32_t>(what)};
    }
    constexpr Unmodelled unmodelledKind() const { return static_cast<Unmodelled>(count); }
};

const char* opName(Op op);
std::string describe(const Event& event);  // for test failure messages

// A run of consecutive reads of one port folded into one event: value is the
// last byte read, count the number of reads. Other events are kept as they are.
std::vector<Event> foldPolls(const std::vector<Event>& log);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// One frame's picture as the screen shows it: palette indices, rows top
// down, and the DAC's colours widened from 6 to 8 bits as (v << 2) | (v >> 4).
// The 256-colour mode shows 320 x 200 pixels; the 80 x 25 text mode 720 x
// 400 dots (characters of 9 x 16 dots; 640 x 400 with 8-dot characters).
struct Picture {
    static constexpr int graphicsWidth = 320;
    static constexpr int graphicsHeight = 200;
    static constexpr int textWidth = 720;
    static constexpr int textHeight = 400;
    int width = graphicsWidth;
    int height = graphicsHeight;
    std::vector<uint8_t> index = std::vector<uint8_t>(size_t{graphicsWidth} * graphicsHeight);
    std::array<Rgb, 256> palette{};

    // A picture of w x h, all index 0.
    void resize(int w, int h) {
        width = w;
        height = h;
        index.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    }
    bool isGraphics() const { return width == graphicsWidth && height == graphicsHeight; }
    uint8_t at(int x, int y) const { return index[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    Rgb rgbAt(int x, int y) const { return palette[at(x, y)]; }
    bool operator==(const Picture&) const = default;
};

// Any RGB picture, rows top down.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    RgbImage() = default;
    RgbImage(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// An 8-bit indexed PNG with the 256 colours of the palette.
bool writePng(const Picture& picture, const std::string& path);
bool writeRgbPng(const RgbImage& image, const std::string& path);
bool writePgm(const Picture& picture, const std::string& path);   // binary PGM of indices
// The same into a file opened for writing, flushed and left open: false if
// any write failed.
bool writePng(const Picture& picture, std::FILE* file);
bool writeRgbPng(const RgbImage& image, std::FILE* file);
bool writePgm(const Picture& picture, std::FILE* file);

// Thrown by dosTerminate: the front end or test catches it to end the run.
// A program that the emulated DOS runs as a child ends the same way, and
// the DOS catches it and goes back to its parent.
struct ProgramExit {
    int code;
};

// DOS error codes the emulated DOS gives.
inline constexpr uint16_t dosFileNotFound = 0x02;
inline constexpr uint16_t dosInvalidHandle = 0x06;

// A load-and-execute request as the program (depth 0) or the command
// interpreter it ran (depth 1) made it, and what came of it.
struct Execution {
    std::string program;
    std::string commandTail;             // the text between length byte and CR
    uint8_t lengthByte = 0;
    std::vector<std::string> arguments;  // the tail's words
    int depth = 0;
    bool ran = false;                    // the program was found, started and waited for
    uint16_t error = 0;                  // when it was not: the DOS error code the call gave
    int exitCode = -1;                   // when it ran: its return code
};

// A program the emulated DOS knows by name: its entry point, which ends by
// dosTerminate (or returns, as with return code 0).
using DosProgram = void (*)(int argc, char** argv);

// How a program's run ends, the one part of the emulated DOS that depends
// on the build (program.cpp natively, wasm/program.cpp in WebAssembly,
// which has no exceptions there). callProgram calls the entry and returns
// the code it ended with; endProgram, the last step of dosTerminate, ends
// the program that runs now: natively it throws ProgramExit, which
// callProgram catches for a child and the front end for the program itself.
int callProgram(DosProgram program, int argc, char** argv);
[[noreturn]] void endProgram(int code);

// The command interpreter of the emulated DOS, its own.
inline constexpr const char* commandInterpreter = "C:\\COMMAND.COM";
// Where the logo program's sibling lies, beside it in the current folder.
inline constexpr const char* noteProgram = "C:\\ZOL.COM";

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
// memory and its clock. The adapter's rules for them (adapter.h) work on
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

    // ---- clock -----------------------------------------------------------
    ClockMode clockMode = ClockMode::Virtual;
    uint64_t dots = 0;                   // emulated time in dot-clock ticks
    uint64_t frames = 0;                 // vertical retraces begun so far
    // ClockMode::RealTime: the steady_clock time (ns since its epoch) at
    // which `dots` would have been 0; taken at reset and whenever the clock
    // is switched to real time (noticed at the next read of 3DAh).
    int64_t realTimeOriginNs = 0;
    ClockMode originClockMode = ClockMode::Virtual;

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
struct MachineHooks {
    std::function<void()> onKeyPoll;                 // before each INT 16h AH=01h answer
    std::function<void(uint16_t word)> onKeyStored;  // a keystroke went into the keyboard buffer
    std::function<void(const Picture&)> onFrame;     // at each vertical retrace, picture scanned out
    std::function<void(uint8_t mode)> onModeSet;     // after each BIOS set-mode call
    // DOS's key wait with the keyboard buffer empty: runs the PC until a key
    // is in the buffer (or ends the run by an exception). Without it the
    // wait reads 00h at once, as at the end of redirected input.
    std::function<void()> waitForKey;
    // Each line the console shows, as it is ended by a line feed (without
    // CR or LF), and a line left open when the program ends.
    std::function<void(const std::string& line)> onConsoleLine;
    // The programs the emulated DOS can load by their full names (C:\ZOL.COM),
    // beside its own command interpreter.
    std::map<std::string, DosProgram> programs;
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
