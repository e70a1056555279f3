// The emulated PC as a whole: the one machine the machine interface's calls
// reach, its power-on, and the notes of what it does not model.

#include "platform/emu/machine.h"

#include "platform/emu/bios_video.h"

namespace emu {

Machine& machine() {
    static Machine* const instance = [] {
        auto* m = new Machine;
        m->reset();
        return m;
    }();
    return *instance;
}

void Machine::reset() {
    static_cast<MachineState&>(*this) = MachineState{};
    bios::setVideoMode(*this, 0x03);  // what the BIOS leaves at power-on
}

void Machine::noteUnmodelled(Unmodelled what, uint16_t address, uint32_t value) {
    const Event e = Event::unmodelled(what, address, value);
    record(e);
    if (unmodelled.size() < maxUnmodelled) unmodelled.push_back(e);
    ++unmodelledCount;
}

}  // namespace emu
