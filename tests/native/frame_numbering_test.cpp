// The frame numbers both programs give: polls, then the final key wait's
// retraces going on from the poll that found the key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/script/frame_numbering.h"

namespace {

TEST(FrameNumbering, PollsThenTheFinalKeyWait) {
    struct Case {
        const char* what;
        const char* steps;  // p: a poll, w: the final key wait begins, n: its next retrace
        std::vector<int> frames;  // the frame of each step, which is then the one shown
    };
    const Case cases[] = {
        {"the logo's polls", "ppp", {1, 2, 3}},
        {"a key found at poll 5: the wait begins at frame 5", "pppppwnn", {1, 2, 3, 4, 5, 5, 6, 7}},
        {"a key at the first poll", "pwn", {1, 1, 2}},
        {"the program ends before its first poll: the wait begins at frame 1", "wnn", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        native::FrameNumbering numbering;
        EXPECT_EQ(numbering.shown(), 0);
        std::vector<int> frames, shown;
        for (const char* step = c.steps; *step; ++step) {
            frames.push_back(*step == 'p' ? numbering.poll()
                             : *step == 'w' ? numbering.startFinalWait()
                                            : numbering.nextWaitFrame());
            shown.push_back(numbering.shown());
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(shown, c.frames);
    }
}

}  // namespace
