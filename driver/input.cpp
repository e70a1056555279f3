// Keyboard and mouse polling and the exit sequence.
#include "driver/driver.h"
#include "platform/platform.h"

MouseState mouseState;

void pollKeyboard() {
    if (biosKeyWaiting()) {
        quitToShell();  // the key stays in the buffer for the sibling program
    }
}

void resetMouse() {
    if (mouseReset() == 0) {
        quitToShell();  // no mouse driver
    }
}

void requireVga() {
    if (!isVga(biosDisplayCombination())) quitToShell();
}

void readMouse() {
    const MouseRegisters registers = mouseStatus();
    mouseState.vertical = static_cast<int16_t>(registers.y);
    mouseState.horizontal = static_cast<int16_t>(registers.x);
    mouseState.rightButton = (registers.buttons & 2) != 0 ? 255 : 0;
    mouseState.leftButton = (registers.buttons & 1) != 0 ? 255 : 0;
}

namespace {

// Command tail for "<switch>c ZOL.COM": length byte, text, carriage return.
// The switch character is filled in when the tail is used.
uint8_t commandTail[] = {10, '/', 'c', ' ', 'Z', 'O', 'L', '.', 'C', 'O', 'M', '\r'};

}  // namespace

void quitToShell() {
    biosSetVideoMode(3);
    const char* shell = environmentValue("COMSPEC");
    if (shell != nullptr) {
        commandTail[1] = static_cast<uint8_t>(dosSwitchChar());
        dosExecute(shell, commandTail);  // whatever happens, the sequence goes on
    }
    biosSetCursor(0, 23, 0);
    dosFlushAndReadKey();
    dosTerminate(0);
}
