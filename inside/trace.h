// The capture tool's trace: the emulated PC's access log as lines a person
// reads and diff compares, one access a line, grouped under header lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace inside {

// The BIOS's answer that a DisplayCombination event records.
inline DisplayCombination displayCombinationOf(const emu::Event& e) {
    return {static_cast<uint8_t>(e.value), static_cast<uint8_t>(e.value >> 8)};
}

// Where the program's pages lie in the video window, to say which page a
// store reaches: the display state as the program set it up.
struct PageLayout {
    uint16_t bytesPerLine = 0;  // 0: no mode set yet, offsets only
    uint16_t pageSize = 0;      // bytes of one page; 0: one page from offset 0
};

// Names each access by the register it reaches and each store by the
// planes it reaches. It keeps a copy of the adapter's registers and moves it
// through the events by the adapter's own rules (platform/emu/vga_ports.h
// and the mode set's of platform/emu/bios_video.h: the index registers, the
// Attribute Controller's flip-flop, the DAC's position, the Map Mask, the
// mode set), so that what it prints follows
// what the adapter does. It starts from the PC at power-on, as the capture
// tool's machine does.
class TraceDecoder {
public:
    TraceDecoder();
    // From the registers as they are, for a log that begins now.
    explicit TraceDecoder(const emu::VgaRegisters& registers) : registers_(registers) {}

    // What the event does to the registers, as describe() would, without
    // the words.
    void follow(const emu::Event& e);

    // One event as a line, without indentation or newline. Reads (InByte)
    // may be folded polls (emu::foldPolls): the count is then given.
    // The machine gives what the DOS calls refer to (its executions and
    // writes).
    std::string describe(const emu::Event& e, const PageLayout& layout, const emu::MachineState& machine);

    // The registers as the events so far have left them.
    const emu::VgaRegisters& registers() const { return registers_; }

private:
    std::string port(const emu::Event& e);
    std::string portWord(const emu::Event& e);
    std::string store(const emu::Event& e, const PageLayout& layout, unsigned size, uint32_t count, bool fill,
                      std::string text) const;
    std::string sequencerSetting(uint8_t written, uint8_t index, uint8_t value) const;
    std::string crtcSetting(uint8_t written, uint8_t index, uint8_t value) const;

    emu::VgaRegisters registers_;
};

// Writes groups of events: a header line "== TEXT", then the group's
// events, polls of one port folded into one line, a run of teletype output
// into one line with its text, each line indented by two blanks (notes of
// what is not modelled by four).
class TraceWriter {
public:
    explicit TraceWriter(std::FILE* out) : out_(out) {}
    void group(const std::string& header, const std::vector<emu::Event>& log, const PageLayout& layout,
               const emu::MachineState& machine);

private:
    std::FILE* out_;
    TraceDecoder decoder_;
};

}  // namespace inside
