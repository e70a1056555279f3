// The emulated PC under the native build: a VGA adapter modelled at the port
// level, the BIOS, DOS, keyboard and mouse services the program calls, and the
// display clock. Tests and the front ends (native/) drive it through this
// header; the program itself only sees platform/platform.h.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace emu {

// One entry of the access log: every port access, store, fill, interrupt
// flag change and service call, in the order the program made them.
enum class Op : uint8_t {
    OutByte,            // address = port, value = byte
    OutWord,            // address = port, value = word
    InByte,             // address = port, value = byte read
    StoreByte,          // address = window offset, value
    StoreWord,          // address = window offset, value
    StoreDword,         // address = window offset, value
    FillWords,          // address = first offset, value, count
    FillDwords,         // address = first offset, value, count
    DisableInterrupts,
    EnableInterrupts,
    SetVideoMode,       // value = mode
    SetCursor,          // address = row, value = column, count = page
    KeyWaiting,         // value = 1 when a key was waiting
    MouseReset,         // value = AX returned
    MouseStatus,        // value = buttons, address = x, count = y
    SwitchChar,         // value = character returned
    Environment,        // value = 1 when the variable was set
    Execute,            // value = index into Machine::executions
    FlushAndReadKey,    // value = character read (or 0 at end of input)
    Terminate,          // value = return code
};

struct Event {
    Op op{};
    uint16_t address = 0;
    uint32_t value = 0;
    uint32_t count = 0;
    bool operator==(const Event&) const = default;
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

// The 320 x 200 picture of one frame, as palette indices and the DAC's
// colours widened from 6 to 8 bits as (v << 2) | (v >> 4).
struct Picture {
    static constexpr int width = 320;
    static constexpr int height = 200;
    std::array<uint8_t, width * height> index{};
    std::array<Rgb, 256> palette{};
    uint8_t at(int x, int y) const { return index[y * width + x]; }
    Rgb rgbAt(int x, int y) const { return palette[at(x, y)]; }
};

bool writePng(const Picture& picture, const std::string& path);   // RGB PNG
bool writePgm(const Picture& picture, const std::string& path);   // binary PGM of indices

// Thrown by dosTerminate: the front end or test catches it to end the run.
struct ProgramExit {
    int code;
};

// A load-and-execute request as the program made it.
struct Execution {
    std::string program;
    std::string commandTail;             // the text between length byte and CR
    uint8_t lengthByte = 0;
    std::vector<std::string> arguments;  // the tail's words
    bool ran = false;                    // the program was started and waited for
};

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

struct Machine {
    // ---- video memory and registers -------------------------------------
    std::array<std::array<uint8_t, 65536>, 4> planes{};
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
    std::array<std::array<uint8_t, 3>, 256> dac{};  // 6-bit components
    uint8_t videoMode = 3;
    bool textMode = true;                // stores into A000h reach nothing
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

    // ---- keyboard, mouse, DOS --------------------------------------------
    std::deque<uint8_t> keys;            // BIOS keyboard buffer
    bool mousePresent = true;
    int mouseX = 0, mouseY = 0;          // driver coordinates, 0..639 x 0..199
    uint16_t mouseButtons = 0;           // bit 0 left, bit 1 right, bit 2 middle
    std::vector<Execution> executions;
    bool runPrograms = true;             // dosExecute really starts the program
    int cursorRow = 0, cursorColumn = 0;
    bool terminated = false;
    int exitCode = -1;

    // ---- hooks for front ends and tests -----------------------------------
    std::function<void()> onKeyPoll;                 // before each INT 16h AH=01h answer
    std::function<void(const Picture&)> onFrame;     // at each vertical retrace, picture scanned out
    std::function<void(uint8_t mode)> onModeSet;     // after each BIOS set-mode call
    std::function<const char*(const char*)> getEnvironment;  // default: the process environment
    std::function<int()> readKey;                    // default: the terminal (see dosFlushAndReadKey)

    // Power-on state: text mode 3, memory zero, default registers, log empty,
    // hooks kept. Every other field, also clockMode, logging, runPrograms
    // and mousePresent, returns to its default.
    void reset();

    // What the screen shows now: the planes read from the latched start
    // address with the current line length, addressing mode and pel panning,
    // through the DAC. Black while the text mode is on; the overscan colour
    // (attribute 11h) while bit 5 of the attribute index (display on) is clear.
    Picture scanOut() const;

    // Mouse input from a front end or script: clamped to the driver's range.
    void setMouse(int x, int y, uint16_t buttons);
    void pressKey(uint8_t key = ' ');

    void clearLog() { log.clear(); }
};

Machine& machine();

// The BIOS's default 256-colour table, loaded by the mode 13h set (6-bit).
const std::array<std::array<uint8_t, 3>, 256>& defaultPalette();

}  // namespace emu
