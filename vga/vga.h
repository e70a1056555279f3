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

// modeTable holds the packed parameter blocks (see vga.cpp for the layout).
extern const uint8_t modeTable[];

int16_t setUnchainedMode(int16_t mode, int16_t logicalWidth);
uint16_t setLogicalWidth(int16_t logicalWidth);
void clearVideoWindow();

extern const uint8_t pelPanTable[4];
void setupDoubleBuffer(int16_t requestedHeight);
void flipPage(uint16_t panX, uint16_t panY);

void setGreyPalette();
void clearHiddenPage();
