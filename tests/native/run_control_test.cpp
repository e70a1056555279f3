// The run as the window's keys steer it: where the PC stops after Pause
// and each step key, pressed while it runs and while it is stopped; the
// speeds; the title that says it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/window/run_control.h"

namespace {

using native::RunControl;
using Place = RunControl::Place;
using Stop = RunControl::Stop;

// A key, or the PC coming to a place (and whether it must stop there).
struct Event {
    enum Kind { PauseKey, StepKey, At } kind;
    // Read for StepKey events alone; place and stops are read for At alone.
    Stop step = Stop::None;
    Place place = Place::Poll;
    bool stops = false;
};
Event pauseKey() { return {Event::PauseKey}; }
Event stepKey(Stop to) { return {Event::StepKey, to}; }
// The braces fill Event's members by position, so step must get its None here before place and
// stops; a change in the order of the members has to be made in these three helpers too.
Event at(Place place, bool stops) { return {Event::At, Stop::None, place, stops}; }

struct Case {
    const char* what;
    std::vector<Event> events;
    // Equal to the stops of the last event, since every case ends with an At.
    bool stoppedAtTheEnd;
};

TEST(RunControl, StopsWhereTheKeysSay) {
    const Case cases[] = {
        {"running, it stops nowhere",
         {at(Place::Poll, false), at(Place::Line, false), at(Place::Access, false), at(Place::WaitRetrace, false)},
         false},
        {"Pause stops it at the next poll, not at a line or an access before it",
         {pauseKey(), at(Place::Access, false), at(Place::Line, false), at(Place::Poll, true)},
         true},
        {"Pause stops it at a retrace of the final key wait",
         {pauseKey(), at(Place::WaitRetrace, true)},
         true},
        {"Pause again lets it run on",
         {pauseKey(), at(Place::Poll, true), pauseKey(), at(Place::Poll, false), at(Place::Line, false)},
         false},
        {"stopped, F9 runs to the next poll",
         {pauseKey(), at(Place::Poll, true), stepKey(Stop::Frame), at(Place::Line, false), at(Place::Access, false),
          at(Place::Poll, true)},
         true},
        {"stopped, F10 runs to the next line, past a poll",
         {pauseKey(), at(Place::Poll, true), stepKey(Stop::Line), at(Place::Access, false), at(Place::Poll, false),
          at(Place::Line, true)},
         true},
        {"stopped, F11 runs to the next access",
         {pauseKey(), at(Place::Poll, true), stepKey(Stop::Access), at(Place::Poll, false), at(Place::Access, true)},
         true},
        {"running, a step key stops it at its place",
         {stepKey(Stop::Line), at(Place::Poll, false), at(Place::Line, true)},
         true},
        {"a line or an access step stops at a retrace of the final key wait, where none comes",
         {stepKey(Stop::Line), at(Place::WaitRetrace, true), stepKey(Stop::Access), at(Place::WaitRetrace, true)},
         true},
        {"a step pressed again before the PC gets there is one more step",
         {pauseKey(), at(Place::Poll, true), stepKey(Stop::Line), stepKey(Stop::Line), stepKey(Stop::Line),
          at(Place::Line, false), at(Place::Line, false), at(Place::Line, true)},
         true},
        {"a step of another kind on the way takes the place of those pressed before",
         {stepKey(Stop::Line), stepKey(Stop::Line), stepKey(Stop::Frame), at(Place::Line, false), at(Place::Poll, true)},
         true},
        {"stopped mid-frame, Pause lets it run on",
         {stepKey(Stop::Access), at(Place::Access, true), pauseKey(), at(Place::Access, false), at(Place::Poll, false)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh run for each case: it starts running, with no step pending from the case before.
        RunControl run;
        int n = 0;
        for (const Event& e : c.events) {
            SCOPED_TRACE("event " + std::to_string(n++));
            switch (e.kind) {
            case Event::PauseKey: run.pause(); break;
            case Event::StepKey: run.step(e.step); break;
            case Event::At:
                // stopsAt is more than a question: it uses up pending steps and makes the stop, so
                // it is called just once for each event. With Line, Line, Frame pressed, the two
                // line steps are dropped: the next Line answers false and the first Poll true.
                EXPECT_EQ(run.stopsAt(e.place), e.stops);
                // The state must agree with the answer just given. After a stop and a step key, a
                // place passed on the way therefore reads as not stopped, as with the Line between
                // F9 and its Poll.
                EXPECT_EQ(run.stopped(), e.stops);
                break;
            }
        }
        EXPECT_EQ(run.stopped(), c.stoppedAtTheEnd);
    }
}

TEST(RunControl, HalvesAndDoublesTheSpeedBetweenRealTimeAndASixtyFourth) {
    RunControl run;
    // A new run is at real time, the fastest there is, so faster() refuses and returns false. The
    // loops below count on such a refusal at both limits to end.
    EXPECT_FALSE(run.faster());
    std::vector<unsigned> slowdowns;
    while (run.slower()) slowdowns.push_back(run.slowdown());
    // Six calls double the slowdown from 1 up to 64; the seventh returns false, so no second 64 is
    // pushed.
    EXPECT_EQ(slowdowns, (std::vector<unsigned>{2, 4, 8, 16, 32, 64}));
    EXPECT_TRUE(run.faster());
    EXPECT_EQ(run.slowdown(), 32u);
    // From 32 the halving goes 16, 8, 4, 2, 1, and the next call returns false.
    while (run.faster()) {}
    EXPECT_EQ(run.slowdown(), 1u);
}

// One run is carried through the whole test, so each title depends on the calls above it and the
// order of the steps matters.
TEST(RunControl, TheTitleSaysPausedAndTheSpeed) {
    RunControl run;
    // While it runs, neither the frame nor the line count is shown, and real time is not worth a
    // mention.
    EXPECT_EQ(run.title(7, 3), "zol3d");
    // Three doublings, 1 to 2 to 4 to 8, give the 1/8 of the title.
    run.slower();
    run.slower();
    run.slower();
    EXPECT_EQ(run.title(7, 3), "zol3d - 1/8 speed");
    run.pause();
    EXPECT_EQ(run.title(7, -1), "zol3d - 1/8 speed") << "not stopped before it gets there";
    // Called for its effect, with the answer ignored: reaching the poll is what turns the
    // requested pause into a stop.
    run.stopsAt(Place::Poll);
    // A line count of -1 gives the wording "after frame"; a count from 1 up, as below, gives "in
    // frame" with the lines.
    EXPECT_EQ(run.title(11, -1), "zol3d - paused after frame 11, 1/8 speed");
    while (run.faster()) {}
    EXPECT_EQ(run.title(11, -1), "zol3d - paused after frame 11");
    // A step from the stop at the poll, which ends at the first line reached; the title then
    // speaks of a place inside the frame.
    run.step(Stop::Line);
    run.stopsAt(Place::Line);
    EXPECT_EQ(run.title(12, 1), "zol3d - paused in frame 12 after 1 line");
    // The same stop with another count: the title is made from the arguments at each call, and
    // only 1 takes the singular.
    EXPECT_EQ(run.title(12, 5), "zol3d - paused in frame 12 after 5 lines");
}

}  // namespace
