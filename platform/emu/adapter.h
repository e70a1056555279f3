// The register rules by the names the capture tool's trace (native/trace.cpp)
// calls them: the VGA adapter's own (vga_ports.h) and the BIOS mode set's
// part in the registers (bios_video.h).
#pragma once

#include "platform/emu/bios_video.h"
#include "platform/emu/vga_ports.h"

namespace emu::adapter {

using bios::setModeRegisters;
using vga::Access;
using vga::lineStep;
using vga::panPixels;
using vga::Reached;
using vga::readRegister;
using vga::startAddress;
using vga::writeRegister;

}  // namespace emu::adapter
