// The VGA adapter's registers behind their ports, by the rules that both
// the emulated adapter and the capture tool's trace run.

#include "platform/emu/vga_ports.h"

#include "platform/emu/display_clock.h"

namespace emu::vga {

using namespace vgaregs;

namespace {

// The CRTC's line compare: bits 0-7 in 18h, bit 8 in bit 4 of 07h, bit 9 in
// bit 6 of 09h. The scan-out does not model a split screen.
uint16_t lineCompare(const VgaRegisters& r) {
    return static_cast<uint16_t>(r.crtc[crtcLineCompare] | (r.crtc[crtcOverflow] & overflowLineCompare8) << 4 |
                                 (r.crtc[crtcMaximumScanLine] & scanLineLineCompare9) << 3);
}

[[gnu::always_inline]] inline Access writeCrtc(VgaRegisters& r, uint8_t value) {
    const uint8_t index = crtcRegister(r.crtcIndex);
    const uint16_t compareBefore = lineCompare(r);
    if (index <= crtcLastProtected && (r.crtc[crtcVerticalRetraceEnd] & retraceEndProtect)) {
        // Write-protected, but for the line compare's bit 8 in 07h.
        if (index == crtcOverflow)
            r.crtc[index] = static_cast<uint8_t>((r.crtc[index] & ~overflowLineCompare8) |
                                                 (value & overflowLineCompare8));
    } else {
        r.crtc[index] = value;
    }
    Access a{Reached::Crtc, index};
    if (lineCompare(r) != compareBefore) {
        a.unmodelled = true;
        a.what = Unmodelled::LineCompare;
    }
    return a;
}

Access notModelled(Unmodelled what) { return Access{Reached::Nothing, 0, 0, 0xFF, true, what}; }

// The rules of writeRegister and readRegister, inlined into writePort and
// readPort, which run at every port access of the program.
[[gnu::always_inline]] inline Access applyWrite(VgaRegisters& r, uint16_t port, uint8_t value) {
    switch (port) {
    case sequencerIndexPort: r.sequencerIndex = value; return {Reached::SequencerIndex, sequencerRegister(value)};
    case sequencerDataPort: {
        const uint8_t index = sequencerRegister(r.sequencerIndex);
        r.sequencer[index] = value;
        return {Reached::Sequencer, index};
    }
    case crtcIndexPort: r.crtcIndex = value; return {Reached::CrtcIndex, crtcRegister(value)};
    case crtcDataPort: return writeCrtc(r, value);
    case miscOutputWritePort: r.miscOutput = value; return {Reached::MiscOutput};
    case attributePort: {
        Access a;
        if (r.attributeIndexState) {
            r.attributeIndex = value & 0x3F;  // bits 0-4 register, bit 5 display on
            a = {Reached::AttributeIndex, static_cast<uint8_t>(value & attrIndexMask)};
        } else {
            const uint8_t index = r.attributeIndex & attrIndexMask;
            r.attribute[index] = value;
            a = {Reached::Attribute, index};
        }
        r.attributeIndexState = !r.attributeIndexState;
        return a;
    }
    case dacReadIndexPort:
        r.dacReadIndex = value;
        r.dacReadComponent = 0;
        r.dacWriting = false;
        return {Reached::DacReadIndex, value};
    case dacWriteIndexPort:
        r.dacWriteIndex = value;
        r.dacComponent = 0;
        r.dacWriting = true;
        return {Reached::DacWriteIndex, value};
    case dacDataPort: {
        Access a{Reached::DacData, r.dacWriteIndex, r.dacComponent};
        if (!r.dacWriting) {
            a.unmodelled = true;
            a.what = Unmodelled::DacDirection;
        }
        r.dac[r.dacWriteIndex][r.dacComponent] = value & dacComponentMask;
        if (++r.dacComponent == 3) {
            r.dacComponent = 0;
            ++r.dacWriteIndex;  // wraps 255 -> 0
        }
        return a;
    }
    case graphicsIndexPort:
    case graphicsDataPort: return notModelled(Unmodelled::GraphicsController);
    default: return notModelled(Unmodelled::PortWrite);
    }
}

[[gnu::always_inline]] inline Access applyRead(VgaRegisters& r, uint16_t port) {
    switch (port) {
    case sequencerIndexPort:
        return {Reached::SequencerIndex, sequencerRegister(r.sequencerIndex), 0, r.sequencerIndex};
    case sequencerDataPort: {
        const uint8_t index = sequencerRegister(r.sequencerIndex);
        return {Reached::Sequencer, index, 0, r.sequencer[index]};
    }
    case crtcIndexPort: return {Reached::CrtcIndex, crtcRegister(r.crtcIndex), 0, r.crtcIndex};
    case crtcDataPort: {
        const uint8_t index = crtcRegister(r.crtcIndex);
        return {Reached::Crtc, index, 0, r.crtc[index]};
    }
    case miscOutputReadPort: return {Reached::MiscOutput, 0, 0, r.miscOutput};
    case attributePort: return {Reached::AttributeIndex, static_cast<uint8_t>(r.attributeIndex & attrIndexMask), 0,
                                r.attributeIndex};
    case attributeReadPort: {
        const uint8_t index = r.attributeIndex & attrIndexMask;
        return {Reached::Attribute, index, 0, r.attribute[index]};
    }
    case dacWriteIndexPort: return {Reached::DacWriteIndex, r.dacWriteIndex, 0, r.dacWriteIndex};
    case dacDataPort: {
        Access a{Reached::DacData, r.dacReadIndex, r.dacReadComponent, r.dac[r.dacReadIndex][r.dacReadComponent]};
        if (r.dacWriting) {
            a.unmodelled = true;
            a.what = Unmodelled::DacDirection;
        }
        if (++r.dacReadComponent == 3) {
            r.dacReadComponent = 0;
            ++r.dacReadIndex;
        }
        return a;
    }
    case inputStatus1Port: r.attributeIndexState = true; return {Reached::InputStatus};
    case graphicsIndexPort:
    case graphicsDataPort: return notModelled(Unmodelled::GraphicsController);
    default: return notModelled(Unmodelled::PortRead);  // an open bus
    }
}

}  // namespace

Access writeRegister(VgaRegisters& r, uint16_t port, uint8_t value) { return applyWrite(r, port, value); }

Access readRegister(VgaRegisters& r, uint16_t port) { return applyRead(r, port); }

void writePort(Machine& m, uint16_t port, uint8_t value) {
    const Access a = applyWrite(m, port, value);
    if (a.unmodelled) [[unlikely]] m.noteUnmodelled(a.what, port, value);
}

uint8_t readPort(Machine& m, uint16_t port) {
    const Access a = applyRead(m, port);
    if (a.unmodelled) [[unlikely]] m.noteUnmodelled(a.what, port, 0xFF);
    if (a.reached == Reached::InputStatus) return readInputStatus(m);
    return a.value;
}

}  // namespace emu::vga
