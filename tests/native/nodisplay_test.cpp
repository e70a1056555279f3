// Without any display zol3d says so and ends with status 1.
#include <gtest/gtest.h>

#include "tests/native/support.h"

namespace ts = testsupport;

TEST(WindowWithoutDisplay, FailsWithStatus1AndSaysWhy) {
    for (const char* step : {"0.05", "0.3"}) {
        SCOPED_TRACE(step);
        const ts::Result r =
            ts::run({ZOL3D_WINDOW, step}, {{}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "COMSPEC"}});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("zol3d: no display"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(WindowWithoutDisplay, OnlyItsOwnMessageReachesStandardError) {
    // Without XDG_RUNTIME_DIR the Wayland library that SDL tries first
    // complains on standard error; zol3d's message says the same, alone.
    const ts::Result r = ts::run({ZOL3D_WINDOW, "0.05"},
                                 {{}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "COMSPEC", "XDG_RUNTIME_DIR"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("zol3d: no display", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
}
