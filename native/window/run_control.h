// The emulated PC's run as the window's keys steer it: running at a speed
// (real time, or slowed down to 1/64 of it), or stopped at one of the
// places the program passes, and to which place it runs on from there.
// Logic only: the window (window.cpp) holds the PC where this says it
// stops, and takes the window's events meanwhile.
#pragma once

#include <cstdint>
#include <string>

namespace native {

class RunControl {
public:
    // The places of the program's run where the PC can stop.
    enum class Place : uint8_t {
        Poll,         // a key poll of the logo: a frame is done
        WaitRetrace,  // a retrace of the exit sequence's final key wait: a frame too
        Line,         // a drawLine call has returned
        Access,       // a port write, a store or a fill
    };
    // What the running PC stops at next.
    enum class Stop : uint8_t { None, Frame, Line, Access };

    static constexpr unsigned slowest = 64;

    // Pause: running, stop at the next frame; stopped, run on.
    void pause();
    // F9, F10, F11: stopped, run on to the next frame, line or access;
    // running, stop there. Pressed again before the PC gets there, one
    // more of them: each press is a step.
    void step(Stop to);
    // Ctrl+F11 and Ctrl+F12: half and twice the speed; false where it is
    // already the slowest or real time.
    bool slower();
    bool faster();

    // The PC has come to a place: whether it stops there (and is stopped
    // from now on). In the final key wait no line or access comes, so a
    // step of those stops at its next retrace.
    bool stopsAt(Place place);
    bool stopped() const { return stopped_; }
    Stop next() const { return next_; }
    // The real-time clock runs this many times slower than the wall clock.
    unsigned slowdown() const { return slowdown_; }

    // The window's title: "zol3d", "zol3d - 1/8 speed", "zol3d - paused
    // after frame 11", "zol3d - paused in frame 12 after 5 lines, 1/8 speed".
    // Stopped, `frame` is the frame on the screen and `lines` the lines drawn
    // since it was polled, or -1 where a frame is done.
    std::string title(int frame, int lines) const;

private:
    bool stopped_ = false;
    Stop next_ = Stop::None;
    unsigned owed_ = 0;  // steps of the kind of next_ pressed beyond the one on its way
    unsigned slowdown_ = 1;
};

}  // namespace native
