// The light engine's frames, inside view and steps (inside_view.cpp), as
// the engine's session (engine.cpp) hooks them into the machine.
#pragma once

#include "platform/emu/emu.h"

namespace wasm {

// After the session's power-on: the frames counted afresh, the inside
// view's account of them from here when it is shown, the speed as chosen.
void sessionStarted(emu::Machine& m);
// The program's key poll: a frame begins.
void keyPoll(emu::Machine& m);
// DOS's wait for a key: a frame at each retrace until one is in the buffer.
void finalKeyWait(emu::Machine& m);

}  // namespace wasm
