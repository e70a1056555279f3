// The inside picture kept from moment to moment: at every moment a front end
// shows it (each key poll, after a line, after an access, each retrace of
// the final key wait), the picture LivePicture keeps is the one
// inside::picture makes afresh, byte for byte, and every pixel that changed
// since the last update lies in the areas it says it drew again; through a
// session that turns the logo, zooms it (the DAC changes), switches the
// form, and ends in the text mode.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "inside/frame_watch.h"
#include "inside/line_probe.h"
#include "inside/live_picture.h"
#include "platform/emu/emu.h"

namespace {

using inside::MemoryForm;

struct Kept {
    const char* name;
    MemoryForm first;
    int switchEvery;  // moments between switches of the form; 0: never
};

const Kept kept[] = {
    {"the logical screen", MemoryForm::Screen, 0},
    {"the planes", MemoryForm::Planes, 0},
    {"switching every fifth moment", MemoryForm::Screen, 5},
};

// One kept picture followed through the session, held against a fresh one.
struct Follower {
    Kept how;
    inside::LivePicture live;
    emu::RgbImage before;
    int moments = 0, drawnInPart = 0;

    void check(const emu::Machine& m, const inside::Moment& moment, const std::string& where) {
        SCOPED_TRACE(std::string(how.name) + ", " + where);
        const bool other = how.switchEvery > 0 && (moments / how.switchEvery) % 2 == 1;
        const MemoryForm form = other ? MemoryForm::Planes : how.first;
        ++moments;
        const emu::RgbImage& picture = live.update(m, form, moment);
        const emu::RgbImage fresh = inside::picture(m, form, moment);
        ASSERT_EQ(picture.width, fresh.width);
        ASSERT_EQ(picture.height, fresh.height);
        ASSERT_TRUE(picture.pixels == fresh.pixels);
        if (!live.drawnWhole()) {
            ++drawnInPart;
            int outside = 0;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    if (picture.at(x, y) == before.at(x, y)) continue;
                    bool in = false;
                    for (const inside::Area& a : live.changed())
                        in = in || (x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h);
                    outside += !in;
                }
            EXPECT_EQ(outside, 0) << "pixels changed outside the areas drawn again";
        }
        before = picture;
    }
};

struct Ended {};

TEST(LivePicture, IsThePictureMadeAfreshAtEveryMomentAndSaysWhereItChanged) {
    const emu::Session session({.logging = true});
    emu::Machine& m = session.machine();
    std::vector<Follower> followers;
    for (const Kept& k : kept) followers.push_back({k, {}, {}});
    std::optional<inside::FrameWatch> watch;
    watch.emplace(m);
    auto checkAll = [&](const std::string& where) {
        const inside::Moment moment = watch->moment(m);
        for (Follower& f : followers) {
            f.check(m, moment, where);
            if (testing::Test::HasFatalFailure()) throw Ended{};
        }
    };
    int polls = 0;
    m.onKeyPoll = [&] {
        ++polls;
        checkAll("poll " + std::to_string(polls));
        watch->begin(m, polls);
        m.clearLog();
        // Turning every frame; the left button held in frames 6 to 9; a key
        // ends the logo at poll 12.
        m.setMouse(330 + 7 * polls, 100 - 3 * polls, polls >= 6 && polls <= 9 ? 1 : 0);
        if (polls == 12) m.pressKey();
    };
    int accesses = 0;
    inside::onLineDrawn = [&] {
        if (polls == 4) checkAll("frame 4 after line " + std::to_string(watch->linesDrawn()));
    };
    m.onAccess = [&] {
        if (polls == 5 && ++accesses % 97 == 0) checkAll("frame 5 after access " + std::to_string(accesses));
    };
    int retraces = 0;
    m.waitForKey = [&] {
        m.onAccess = nullptr;
        watch->begin(m, polls);
        m.clearLog();
        for (retraces = 1; retraces <= 3; ++retraces) {
            m.runToNextRetrace();
            checkAll("final key wait, retrace " + std::to_string(retraces));
            watch->begin(m, polls + retraces);
            m.clearLog();
        }
        m.pressKey();
    };
    static char name[] = "zol3d", step[] = "0.05";
    char* argv[] = {name, step, nullptr};
    try {
        programMain(2, argv);
    } catch (const emu::ProgramExit&) {
    } catch (const Ended&) {
    }
    inside::onLineDrawn = nullptr;
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    EXPECT_EQ(polls, 12);
    EXPECT_EQ(retraces, 4);
    for (const Follower& f : followers) {
        SCOPED_TRACE(f.how.name);
        // Polls, a picture after each of the 84 lines of frame 4, some
        // accesses of frame 5, the retraces: most drawn only in part.
        EXPECT_GT(f.moments, 12 + 84 + 3);
        EXPECT_GT(f.drawnInPart, f.moments / 2);
    }
}

}  // namespace
