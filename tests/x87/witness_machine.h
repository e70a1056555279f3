// The machine under the x87 witness: the part of the program it links calls
// sine and cosine alone, which the hosted half gives (witness.cpp); any other
// call traps.
#pragma once

#include "platform/trapping_machine.h"

struct WitnessMachine : TrappingMachine {
    static double sine(double x);
    static double cosine(double x);
};
