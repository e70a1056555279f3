// The emulated PC's access log, its events and their helpers: tests compare
// logs, the capture tool's trace prints them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The port writes, stores and fills of a log, as frames.tsv and the inside
// view count a frame's accesses.
struct AccessCounts {
    uint64_t portWrites = 0;  // outByte and outWord
    uint64_t stores = 0;      // storeByte, storeWord and storeDword
    uint64_t fills = 0;       // fillWords and fillDwords, one each
    bool operator==(const AccessCounts&) const = default;
};
AccessCounts countAccesses(const std::vector<Event>& log);

}  // namespace emu
