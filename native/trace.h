// The capture tool's trace: the emulated PC's access log as lines a person
// reads and diff compares, one access a line, grouped under header lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/emu/emu.h"

namespace native {

// Where the program's pages lie in the video window, to say which page a
// store reaches: the display state as the program set it up.
struct PageLayout {
    uint16_t bytesPerLine = 0;  // 0: no mode set yet, offsets only
    uint16_t pageSize = 0;      // bytes of one page; 0: one page from offset 0
};

// Follows the adapter's index registers (Sequencer, CRTC, the Attribute
// Controller's flip-flop, the DAC's entry and component) and the Map Mask
// through the events it is given, so that each access is named by the
// register it reaches, and each store by the planes it reaches. It starts
// from the PC at power-on, as the capture tool's machine does.
class TraceDecoder {
public:
    // One event as a line, without indentation or newline. Reads (InByte)
    // may be folded polls (emu::foldPolls): the count is then given.
    // The machine gives what the DOS calls refer to (its executions and
    // writes).
    std::string describe(const emu::Event& e, const PageLayout& layout, const emu::MachineState& machine);

private:
    std::string port(const emu::Event& e);
    std::string store(const emu::Event& e, const PageLayout& layout) const;
    std::string service(const emu::Event& e, const emu::MachineState& machine) const;
    std::string sequencerSetting(uint8_t index, uint8_t value);
    std::string crtcSetting(uint8_t index, uint8_t value);
    std::string crtcValue(uint8_t index, uint8_t value) const;

    uint8_t mode_ = 0x03;              // BIOS mode: stores reach nothing in text mode
    uint8_t sequencerIndex_ = 0;
    uint8_t mapMask_ = 0x03;           // as the text mode leaves it
    uint8_t crtcIndex_ = 0;
    uint8_t startHigh_ = 0, startLow_ = 0;
    bool attributeIndexNext_ = true;
    uint8_t attributeIndex_ = 0;
    uint8_t dacEntry_ = 0;
    uint8_t dacComponent_ = 0;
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

}  // namespace native
