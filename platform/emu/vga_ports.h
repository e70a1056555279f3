// The VGA adapter's registers behind their ports: the Sequencer, the CRTC,
// the Miscellaneous Output, the Attribute Controller and the DAC, by one set
// of rules that work on the registers alone (VgaRegisters), so that the
// capture tool's trace follows a copy of them through the access log by the
// same rules as the emulated adapter. writePort and readPort are those rules
// on the machine, with the notes of what is not modelled and Input Status 1
// from the display clock.
#pragma once

#include <cstdint>

#include "platform/emu/machine.h"
#include "platform/vga_registers.h"

namespace emu::vga {

// What a port access reached.
enum class Reached : uint8_t {
    Nothing,         // no register of the adapter here (or the absent Graphics Controller)
    SequencerIndex,  // index: the register the index chose
    Sequencer,       // index: the register
    CrtcIndex,       // index: the register the index chose
    Crtc,            // index: the register
    MiscOutput,
    AttributeIndex,  // index: the register the index chose
    Attribute,       // index: the register
    DacReadIndex,
    DacWriteIndex,
    DacData,         // index: the DAC entry, component: 0 red, 1 green, 2 blue
    InputStatus,
};

struct Access {
    Reached reached = Reached::Nothing;
    uint8_t index = 0;
    uint8_t component = 0;
    uint8_t value = 0xFF;     // reads: the byte read (3DAh: from the clock, not here)
    bool unmodelled = false;  // the access is one the adapter does not model as a VGA would
    Unmodelled what{};        // and which
};

// A byte written to a port: the register it reaches takes it (the CRTC's
// 00h-07h but for bit 4 of 07h not while 11h protects them), the attribute
// flip-flop turns, the DAC's position moves.
Access writeRegister(VgaRegisters& r, uint16_t port, uint8_t value);
// A byte read from a port: 3DAh puts the attribute flip-flop back to its
// index, a 3C9h read moves the DAC's read position.
Access readRegister(VgaRegisters& r, uint16_t port);

// Port accesses as the adapter sees them (no logging here): the rules above
// with a note of each access not modelled; a read of 3DAh gives Input
// Status 1 and moves the display clock to its next edge.
void writePort(Machine& m, uint16_t port, uint8_t value);
uint8_t readPort(Machine& m, uint16_t port);

// The register the Sequencer's and the CRTC's data ports reach: the low
// three and the low five bits of their index.
inline uint8_t sequencerRegister(uint8_t index) { return index & 0x07; }
inline uint8_t crtcRegister(uint8_t index) { return index & 0x1F; }

// The CRTC's start address, from its high and low registers.
inline uint16_t startAddress(const VgaRegisters& r) {
    return static_cast<uint16_t>(r.crtc[vgaregs::crtcStartAddressHigh] << 8 | r.crtc[vgaregs::crtcStartAddressLow]);
}
// The CRTC's Offset register as the step of its address counter from one
// row to the next: in the 256-colour mode's byte addressing, the bytes of a
// line in each plane; in the text mode, the characters of a row.
inline unsigned lineStep(uint8_t offset) { return offset * 2u; }
// Horizontal PEL Panning as the pixels the 256-colour mode's picture moves
// left: half its low four bits.
inline unsigned panPixels(uint8_t pelPanning) { return (pelPanning & 0x0Fu) / 2u; }

}  // namespace emu::vga
