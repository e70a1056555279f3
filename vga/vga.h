// Unchained 256-colour display: display state, mode setting, double
// buffering, grey palette and page clearing.
#pragma once

#include <cstdint>

// Display state; all zero at load and at the start of every setUnchainedMode.
extern int16_t screenWidth;
extern int16_t screenHeight;
extern uint16_t bytesPerLine;
extern uint16_t maxRows;
extern int16_t doubleBufferOn;
extern uint16_t visiblePageOffset;
extern uint16_t hiddenPageOffset;

// modeTable holds the packed parameter blocks for the mode numbers 0 upward,
// each a run of bytes read front to back:
//   miscOutput     1 byte   Miscellaneous Output value; 0 keeps the BIOS's
//   crtcCount      1 byte   number N of CRTC settings
//   crtcSettings   N x 2    index byte, value byte
//   width          2 bytes  displayed width, signed, little-endian
//   height         2 bytes  displayed height, signed, little-endian
extern const uint8_t modeTable[];

// One block as read from modeTable; crtcSettings points into the table.
struct ModeParameterBlock {
    uint8_t miscOutput;
    uint8_t crtcCount;
    const uint8_t* crtcSettings;
    int16_t width;
    int16_t height;
};

// Reads the block of a mode number; false when the table has none for it.
bool findModeBlock(int16_t mode, ModeParameterBlock& block);

int16_t setUnchainedMode(int16_t mode, int16_t logicalWidth);
uint16_t setLogicalWidth(int16_t logicalWidth);
void clearVideoWindow();

extern const uint8_t pelPanTable[4];
void setupDoubleBuffer(int16_t requestedHeight);
void flipPage(uint16_t panX, uint16_t panY);

void setGreyPalette();
void clearHiddenPage();
