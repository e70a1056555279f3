// The logo model's invariants, found from the data itself: the sections, the
// closed chains, the bounds and the depth edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/render.h"

namespace {

struct Point {
    int x, y, z;
    bool operator==(const Point&) const = default;
};

Point firstEnd(const LogoSegment& s) { return {s.x1, s.y1, s.z1}; }
Point secondEnd(const LogoSegment& s) { return {s.x2, s.y2, s.z2}; }

std::string show(const Point& p) {
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ")";
}

bool isFront(const LogoSegment& s) { return s.z1 == 0 && s.z2 == 0; }
bool isDepthEdge(const LogoSegment& s) {
    return s.x1 == s.x2 && s.y1 == s.y2 && s.z1 == 0 && s.z2 == 10;
}

// The leading run of entries that lie wholly at z = 0.
int frontCount() {
    int n = 0;
    while (n < logoSegmentCount && isFront(logoSegments[n])) {
        ++n;
    }
    return n;
}

struct Chain {
    int first, last;  // entry indices, both included
};

// Splits the front section into chains: a chain goes on while each entry
// starts where the previous one ended, and it ends with the entry that
// returns to the chain's start.
std::vector<Chain> frontChains(int count) {
    std::vector<Chain> chains;
    int first = 0;
    for (int k = 0; k < count; ++k) {
        if (k > first) {
            EXPECT_EQ(firstEnd(logoSegments[k]), secondEnd(logoSegments[k - 1]))
                << "entry " << k << " does not continue entry " << k - 1 << " and no chain closed there";
        }
        if (secondEnd(logoSegments[k]) == firstEnd(logoSegments[first])) {
            chains.push_back({first, k});
            first = k + 1;
        }
    }
    EXPECT_EQ(first, count) << "entries " << first << " to " << count - 1 << " never close";
    return chains;
}

// Chain corners in chain order: the start of each entry whose direction
// differs from the previous entry's (a point in the middle of a straight run
// is no corner).
std::vector<Point> corners(const std::vector<Chain>& chains) {
    std::vector<Point> out;
    for (const Chain& c : chains) {
        for (int k = c.first; k <= c.last; ++k) {
            const LogoSegment& in = logoSegments[k == c.first ? c.last : k - 1];
            const LogoSegment& outgoing = logoSegments[k];
            const int cross = (in.x2 - in.x1) * (outgoing.y2 - outgoing.y1) -
                              (in.y2 - in.y1) * (outgoing.x2 - outgoing.x1);
            if (cross != 0) {
                out.push_back(firstEnd(outgoing));
            }
        }
    }
    return out;
}

TEST(LogoModel, SecondSectionIsTheFirstAtDepthTen) {
    const int n = frontCount();
    ASSERT_GT(n, 0);
    ASSERT_LE(2 * n, logoSegmentCount);
    for (int k = 0; k < n; ++k) {
        const LogoSegment& front = logoSegments[k];
        const LogoSegment& back = logoSegments[n + k];
        EXPECT_EQ(secondEnd(back), (Point{front.x2, front.y2, 10})) << "entry " << n + k;
        EXPECT_EQ(firstEnd(back), (Point{front.x1, front.y1, 10})) << "entry " << n + k;
    }
    // Everything after the two faces is a depth edge.
    for (int k = 2 * n; k < logoSegmentCount; ++k) {
        EXPECT_TRUE(isDepthEdge(logoSegments[k])) << "entry " << k;
    }
}

TEST(LogoModel, OutlinesAreClosedChainsOfRealSegments) {
    const int n = frontCount();
    const std::vector<Chain> chains = frontChains(n);
    ASSERT_FALSE(chains.empty());
    for (const Chain& c : chains) {
        EXPECT_GE(c.last - c.first + 1, 3) << "chain from entry " << c.first;
        EXPECT_EQ(secondEnd(logoSegments[c.last]), firstEnd(logoSegments[c.first]));
    }
    for (int k = 0; k < n; ++k) {
        EXPECT_NE(firstEnd(logoSegments[k]), secondEnd(logoSegments[k])) << "entry " << k << " has no length";
    }
}

// Z, O and L side by side: chains whose x ranges overlap belong to one
// letter; there are three letters in increasing x, and only the middle one,
// the O, has a second chain, its hole, lying inside the first.
TEST(LogoModel, ThreeLettersInReadingOrderWithTheHoleInTheMiddleOne) {
    struct Box {
        int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
    };
    const std::vector<Chain> chains = frontChains(frontCount());
    std::vector<Box> boxes;
    for (const Chain& c : chains) {
        Box b;
        for (int k = c.first; k <= c.last; ++k) {
            b.minX = std::min(b.minX, int{logoSegments[k].x1});
            b.maxX = std::max(b.maxX, int{logoSegments[k].x1});
            b.minY = std::min(b.minY, int{logoSegments[k].y1});
            b.maxY = std::max(b.maxY, int{logoSegments[k].y1});
        }
        boxes.push_back(b);
    }
    std::vector<std::vector<Box>> letters;
    for (const Box& b : boxes) {
        if (!letters.empty() && b.minX <= letters.back().front().maxX) {
            letters.back().push_back(b);
        } else {
            if (!letters.empty()) {
                EXPECT_GT(b.minX, letters.back().front().maxX) << "letters out of reading order";
            }
            letters.push_back({b});
        }
    }
    ASSERT_EQ(letters.size(), 3u);
    EXPECT_EQ(letters[0].size(), 1u);
    EXPECT_EQ(letters[2].size(), 1u);
    ASSERT_EQ(letters[1].size(), 2u);
    const Box& outer = letters[1][0];
    const Box& hole = letters[1][1];
    EXPECT_GT(hole.minX, outer.minX);
    EXPECT_LT(hole.maxX, outer.maxX);
    EXPECT_GT(hole.minY, outer.minY);
    EXPECT_LT(hole.maxY, outer.maxY);
}

TEST(LogoModel, EveryPointOnTheGridWithinTheBounds) {
    for (int k = 0; k < logoSegmentCount; ++k) {
        for (const Point& p : {firstEnd(logoSegments[k]), secondEnd(logoSegments[k])}) {
            const std::string where = "entry " + std::to_string(k) + " " + show(p);
            EXPECT_EQ(p.x % 5, 0) << where;
            EXPECT_EQ(p.y % 5, 0) << where;
            EXPECT_GE(p.x, -85) << where;
            EXPECT_LE(p.x, 70) << where;
            EXPECT_GE(p.y, -35) << where;
            EXPECT_LE(p.y, 40) << where;
            EXPECT_TRUE(p.z == 0 || p.z == 10) << where;
            EXPECT_LT(p.x * p.x + p.y * p.y + p.z * p.z, 95 * 95) << where;
        }
    }
}

TEST(LogoModel, DepthEdgesJoinEveryCornerInChainOrder) {
    const int n = frontCount();
    const std::vector<Point> chainCorners = corners(frontChains(n));
    ASSERT_FALSE(chainCorners.empty());
    // Walk the depth edges alongside the corners: each edge belongs to the
    // current corner or a later one, and no corner is passed without an edge.
    size_t corner = 0;
    bool cornerHasEdge = false;
    for (int k = 2 * n; k < logoSegmentCount; ++k) {
        const Point at{logoSegments[k].x1, logoSegments[k].y1, 0};
        while (corner < chainCorners.size() && !(chainCorners[corner] == at)) {
            EXPECT_TRUE(cornerHasEdge) << "corner " << show(chainCorners[corner]) << " has no depth edge";
            ++corner;
            cornerHasEdge = false;
        }
        ASSERT_LT(corner, chainCorners.size()) << "depth edge " << k << " at " << show(at)
                                               << " is out of chain order or at no corner";
        cornerHasEdge = true;
    }
    EXPECT_EQ(corner + 1, chainCorners.size()) << "corners after " << show(chainCorners[corner]) << " have no depth edge";
    EXPECT_TRUE(cornerHasEdge);
}

}  // namespace
