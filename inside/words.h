// The small pieces of wording that the inside view's register column and its
// decoded trace share, so that both say a register's value the same way.
#pragma once

#include <cstdint>
#include <string>

namespace inside {

// printf into a string, for the short lines of the view (up to 255 characters).
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));

// The planes a Map Mask enables: "no plane", "plane 2", "planes 0, 1", "planes 0-3".
std::string planeList(uint8_t mask);

}  // namespace inside
