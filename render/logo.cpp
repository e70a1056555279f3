// The logo model: the word ZOL in block capitals, extruded 10 units deep.
//
// Letters stand on the 5-unit grid, side by side along x in reading order,
// +y up. Z spans x -85..-40, O spans x -30..20, L spans x 30..70, all three
// y -35..40. Strokes are 15 units thick (the Z's diagonal 20 units across
// horizontally).
//
// The table has three sections:
//   1. the outlines at z = 0 as closed chains, letter by letter: the Z
//      (10 corners), the O's outer octagon (8 corners) and its hole
//      (4 corners), the L (6 corners);
//   2. the same chains, entry for entry, at z = 10;
//   3. one depth edge from each corner at z = 0 to the same corner at z = 10,
//      in chain order.
#include "render/render.h"

// The table is also a run of points, three 16-bit integers each, back to back.
static_assert(sizeof(LogoSegment) == 6 * sizeof(int16_t));

namespace {

// One corner of an outline chain; a chain of n corners gives n entries,
// each from a corner to the next, the last back to the first.
#define EDGE(xa, ya, xb, yb, z) {xa, ya, z, xb, yb, z}
#define DEPTH(xa, ya) {xa, ya, 0, xa, ya, 10}

// Z: top bar, diagonal from top right to bottom left, bottom bar.
#define Z_CHAIN(z)                       \
    EDGE(-85, 40, -40, 40, z),           \
    EDGE(-40, 40, -40, 25, z),           \
    EDGE(-40, 25, -65, -20, z),          \
    EDGE(-65, -20, -40, -20, z),         \
    EDGE(-40, -20, -40, -35, z),         \
    EDGE(-40, -35, -85, -35, z),         \
    EDGE(-85, -35, -85, -20, z),         \
    EDGE(-85, -20, -60, 25, z),          \
    EDGE(-60, 25, -85, 25, z),           \
    EDGE(-85, 25, -85, 40, z)

// O, outside: a rectangle with its corners cut off by 10 units.
#define O_OUTER_CHAIN(z)                 \
    EDGE(-20, 40, 10, 40, z),            \
    EDGE(10, 40, 20, 30, z),             \
    EDGE(20, 30, 20, -25, z),            \
    EDGE(20, -25, 10, -35, z),           \
    EDGE(10, -35, -20, -35, z),          \
    EDGE(-20, -35, -30, -25, z),         \
    EDGE(-30, -25, -30, 30, z),          \
    EDGE(-30, 30, -20, 40, z)

// O, the hole.
#define O_INNER_CHAIN(z)                 \
    EDGE(-15, 25, 5, 25, z),             \
    EDGE(5, 25, 5, -20, z),              \
    EDGE(5, -20, -15, -20, z),           \
    EDGE(-15, -20, -15, 25, z)

// L: the upright stroke and the foot to the right.
#define L_CHAIN(z)                       \
    EDGE(30, 40, 45, 40, z),             \
    EDGE(45, 40, 45, -20, z),            \
    EDGE(45, -20, 70, -20, z),           \
    EDGE(70, -20, 70, -35, z),           \
    EDGE(70, -35, 30, -35, z),           \
    EDGE(30, -35, 30, 40, z)

}  // namespace

extern const LogoSegment logoSegments[] = {
    // Outlines at z = 0.
    Z_CHAIN(0), O_OUTER_CHAIN(0), O_INNER_CHAIN(0), L_CHAIN(0),
    // The same outlines at z = 10.
    Z_CHAIN(10), O_OUTER_CHAIN(10), O_INNER_CHAIN(10), L_CHAIN(10),
    // Depth edges, one per corner, in chain order.
    DEPTH(-85, 40), DEPTH(-40, 40), DEPTH(-40, 25), DEPTH(-65, -20), DEPTH(-40, -20),
    DEPTH(-40, -35), DEPTH(-85, -35), DEPTH(-85, -20), DEPTH(-60, 25), DEPTH(-85, 25),
    DEPTH(-20, 40), DEPTH(10, 40), DEPTH(20, 30), DEPTH(20, -25),
    DEPTH(10, -35), DEPTH(-20, -35), DEPTH(-30, -25), DEPTH(-30, 30),
    DEPTH(-15, 25), DEPTH(5, 25), DEPTH(5, -20), DEPTH(-15, -20),
    DEPTH(30, 40), DEPTH(45, 40), DEPTH(45, -20), DEPTH(70, -20), DEPTH(70, -35), DEPTH(30, -35),
};

extern const int16_t logoSegmentCount = static_cast<int16_t>(sizeof(logoSegments) / sizeof(logoSegments[0]));
