// The frames as the capture script numbers them, which replay depends on:
// zol3d counts them as it records a session and zol3d-capture as it
// replays one, both here, so that each command comes at the same frame.
//
// While the logo runs a frame is numbered by its keyboard poll: poll F is
// frame F's, and a script's commands for frame F apply just before it. The
// page drawn for frame F is flipped at the next retrace, so from then until
// poll F + 1 the screen shows frame F.
//
// The exit sequence's final key wait goes on from there, a frame at each
// retrace: its first is the frame of the poll that found the key (whose
// page the logo never drew), or frame 1 when the program ended before its
// first poll.
//
// So the frame F whose poll ends the logo has two moments for keys: before
// the poll, and the wait's first retrace, after the exit sequence has
// emptied the keyboard buffer. Its keys go to the first until the buffer
// holds one that the poll reports, and the rest to the second: one key
// ends the logo and the next the program, both in frame F. zol3d writes of
// the keys in the buffer at that poll only those up to the one reported
// (the rest are emptied unread), then those of the wait's first retrace;
// zol3d-capture types them so.
#pragma once

#include <algorithm>

namespace native {

class FrameNumbering {
public:
    // A keyboard poll of the logo: the number of its frame.
    int poll() { return ++polls_; }
    int polls() const { return polls_; }

    // The final key wait begins: its first frame.
    int startFinalWait() { return waitFrame_ = std::max(polls_, 1); }
    // The wait's next retrace: its frame.
    int nextWaitFrame() { return ++waitFrame_; }

    // The frame on the screen: the one last polled for (0 before the first
    // poll), or the wait's.
    int shown() const { return waitFrame_ != 0 ? waitFrame_ : polls_; }

private:
    int polls_ = 0;
    int waitFrame_ = 0;  // 0 until the final key wait
};

}  // namespace native
