// Planar line drawing into a page of the unchained mode.
#pragma once

#include <cstdint>

void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour, uint16_t pageOffset);
