// The emulated PC under the native build, as tests and the front ends
// (native/, wasm/) drive it: the machine and its state (machine.h), the
// access log (event.h), the pictures of its screen (picture.h), the
// programs its DOS runs (program.h) and the session a front end holds
// (session.h). The program itself only sees platform/platform.h.
#pragma once

#include "platform/emu/event.h"
#include "platform/emu/machine.h"
#include "platform/emu/picture.h"
#include "platform/emu/program.h"
#include "platform/emu/session.h"
