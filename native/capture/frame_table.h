// frames.tsv: a row for each frame, of the program's state as it stands
// when the frame is shown and the accesses that made the frame.
#pragma once

#include <cstdio>
#include <vector>

#include "platform/emu/emu.h"

namespace native {

// The header line: the columns' names.
void writeFrameTableHeader(std::FILE* f);
// Frame `frame`'s row: the program's state now, and the accesses of `log`.
void writeFrameTableRow(std::FILE* f, int frame, const std::vector<emu::Event>& log);

}  // namespace native
