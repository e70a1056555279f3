// Unchained 256-colour display: the display state, the mode set from a
// parameter block, the two pages and their exchange on the vertical retrace,
// the grey palette and the clearing of the hidden page.
#include "vga/vga.h"

#include "platform/platform.h"
#include "platform/vga_registers.h"

namespace {

using namespace vgaregs;

// Horizontal PEL Panning selected with the display kept on.
constexpr uint8_t pelPanningIndex = attrDisplayOn | attrPelPanning;

// Waits for the start of a vertical retrace, then for its end.
void waitForRetraceEnd() {
    while ((inByte(inputStatus1Port) & statusVerticalRetrace) == 0) {
    }
    while ((inByte(inputStatus1Port) & statusVerticalRetrace) != 0) {
    }
}

// Low 16 bits of the unsigned product, without the signed overflow that the
// promotion of two 16-bit values to int would allow.
uint16_t product16(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>(static_cast<uint32_t>(a) * b);
}

int16_t readInt16(const uint8_t* bytes) {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

}  // namespace

int16_t screenWidth = 0;
int16_t screenHeight = 0;
uint16_t bytesPerLine = 0;
uint16_t maxRows = 0;
int16_t doubleBufferOn = 0;
uint16_t visiblePageOffset = 0;
uint16_t hiddenPageOffset = 0;

// The packed parameter blocks, one after the other, for the mode numbers
// 0 upward. Mode 0: the BIOS's Miscellaneous Output kept; Underline Location
// 00h (doubleword addressing off) and Mode Control E3h (byte addressing on);
// a 320 x 200 picture.
const uint8_t modeTable[] = {
    0x00, 0x02, 0x14, 0x00, 0x17, 0xE3, 0x40, 0x01, 0xC8, 0x00,
};

namespace {

constexpr int16_t modeCount = 1;

// Reads the block that starts at bytes, front to back; returns the first
// byte after it.
const uint8_t* readModeBlock(const uint8_t* bytes, ModeParameterBlock& block) {
    block.miscOutput = bytes[0];
    block.crtcCount = bytes[1];
    block.crtcSettings = bytes + 2;
    const uint8_t* size = block.crtcSettings + 2 * block.crtcCount;
    block.width = readInt16(size);
    block.height = readInt16(size + 2);
    return size + 4;
}

}  // namespace

bool findModeBlock(int16_t mode, ModeParameterBlock& block) {
    if (mode < 0 || mode >= modeCount) {
        return false;
    }
    const uint8_t* bytes = modeTable;
    for (int16_t n = 0; n <= mode; ++n) {
        bytes = readModeBlock(bytes, block);
    }
    return true;
}

int16_t setUnchainedMode(int16_t mode, int16_t logicalWidth) {
    screenWidth = 0;
    screenHeight = 0;
    bytesPerLine = 0;
    maxRows = 0;
    doubleBufferOn = 0;
    visiblePageOffset = 0;
    hiddenPageOffset = 0;

    ModeParameterBlock block{};
    if (!findModeBlock(mode, block)) {
        return -1;
    }

    clearVideoWindow();
    biosSetVideoMode(biosGraphicsMode);

    // Chain-4 off, odd/even off, extended memory on; under a synchronous
    // reset while the clock source may change.
    outWord(sequencerIndexPort, setting(seqMemoryMode, memoryModeOddEvenOff | memoryModeExtended));
    outWord(sequencerIndexPort, setting(seqReset, resetSynchronous));
    if (block.miscOutput != 0) {
        outByte(miscOutputWritePort, block.miscOutput);
    }
    outWord(sequencerIndexPort, setting(seqReset, resetRunning));

    // Lift the write protection of CRTC registers 0 to 7.
    outByte(crtcIndexPort, crtcVerticalRetraceEnd);
    const uint8_t retraceEnd = inByte(crtcDataPort);
    outByte(crtcDataPort, static_cast<uint8_t>(retraceEnd & ~retraceEndProtect));

    for (uint8_t n = 0; n < block.crtcCount; ++n) {
        outWord(crtcIndexPort, setting(block.crtcSettings[2 * n], block.crtcSettings[2 * n + 1]));
    }

    // All four planes: 32768 words clear the whole 256 KB.
    outWord(sequencerIndexPort, setting(seqMapMask, allPlanes));
    fillWords(0, 0, 32768);

    screenWidth = block.width;
    screenHeight = block.height;
    return static_cast<int16_t>(setLogicalWidth(logicalWidth));
}

uint16_t setLogicalWidth(int16_t logicalWidth) {
    outByte(crtcIndexPort, crtcOffset);
    const int16_t width = logicalWidth >= screenWidth ? logicalWidth : screenWidth;
    // The Offset register counts two-byte units of each plane: width / 8.
    const auto offsetValue = static_cast<uint8_t>(static_cast<uint16_t>(width) >> 3);
    outByte(crtcDataPort, offsetValue);
    bytesPerLine = static_cast<uint16_t>(offsetValue * 2);
    // From 2048 pixels on, width / 8 no longer fits the 8-bit register and
    // keeps only its low byte (2056 gives Offset 01h, a line of 2 bytes).
    // Where that byte is 0 (widths from 2048 to 2055, 4096 to 4103, ...) the
    // line has 0 bytes: no whole line fits, and the division would fault.
    maxRows = bytesPerLine != 0 ? static_cast<uint16_t>(65535u / bytesPerLine) : uint16_t{0};
    return product16(bytesPerLine, static_cast<uint16_t>(screenHeight));
}

void clearVideoWindow() {
    outWord(sequencerIndexPort, setting(seqMapMask, allPlanes));
    waitForRetraceEnd();
    // 65535 words from offset 0: the window wraps, so all of it is zeroed.
    fillWords(0, 0, 65535);
}

const uint8_t pelPanTable[4] = {0, 2, 4, 6};

void setupDoubleBuffer(int16_t requestedHeight) {
    if (doubleBufferOn != 0) {
        return;
    }
    // A negative request lies outside the interface; it gets no lines.
    const uint16_t requested = requestedHeight < 0 ? 0 : static_cast<uint16_t>(requestedHeight);
    const uint16_t half = static_cast<uint16_t>(maxRows / 2);
    const uint16_t pageHeight = requested < half ? requested : half;
    maxRows = pageHeight;
    visiblePageOffset = 0;
    hiddenPageOffset = product16(pageHeight, bytesPerLine);
    doubleBufferOn = 1;
}

void flipPage(uint16_t panX, uint16_t panY) {
    uint16_t start = product16(panY, bytesPerLine);
    if (doubleBufferOn == 1) {
        const uint16_t drawn = hiddenPageOffset;
        hiddenPageOffset = visiblePageOffset;
        visiblePageOffset = drawn;
        start = static_cast<uint16_t>(start + visiblePageOffset);
    }
    start = static_cast<uint16_t>(start + (panX >> 2));
    const uint8_t pel = pelPanTable[panX & 3];

    // Change the start address only during the active display, so that
    // both halves are latched together at the next retrace.
    while ((inByte(inputStatus1Port) & statusDisplayDisabled) != 0) {
    }
    disableInterrupts();
    outWord(crtcIndexPort, setting(crtcStartAddressLow, static_cast<uint8_t>(start & 0xFF)));
    outWord(crtcIndexPort, setting(crtcStartAddressHigh, static_cast<uint8_t>(start >> 8)));
    enableInterrupts();

    // The new start address is taken at this retrace; once it is over, the
    // other page is no longer shown. The last read of 3DAh also put the
    // attribute flip-flop into its index state.
    waitForRetraceEnd();
    disableInterrupts();
    outByte(attributePort, pelPanningIndex);
    outByte(attributePort, pel);
    enableInterrupts();
}

void setGreyPalette() {
    disableInterrupts();
    for (uint8_t n = 66; n >= 1; --n) {
        outByte(dacWriteIndexPort, n);
        outByte(dacDataPort, n);
        outByte(dacDataPort, n);
        outByte(dacDataPort, n);
    }
    enableInterrupts();
}

void clearHiddenPage() {
    outWord(sequencerIndexPort, setting(seqMapMask, allPlanes));
    fillDwords(hiddenPageOffset, 0, 8000);
}
