// The keyboard's keys by KeyboardEvent.code, as each engine takes them: a
// key that is in neither table stays the browser's.

// The PC keyboard's keys: the set-1 make code and whether the key is one of
// those sent with E0h (the grey block, the right Ctrl and Alt, keypad Enter
// and /), as the window maps SDL's scancodes. The light engine's keyboard
// BIOS turns them into keyboard buffer words.
export const pcKeys = new Map([
  ["Escape", 0x01], ["Backquote", 0x29], ["Minus", 0x0c], ["Equal", 0x0d], ["Backspace", 0x0e], ["Tab", 0x0f],
  ["BracketLeft", 0x1a], ["BracketRight", 0x1b], ["Backslash", 0x2b], ["CapsLock", 0x3a], ["Semicolon", 0x27],
  ["Quote", 0x28], ["Enter", 0x1c], ["ShiftLeft", 0x2a], ["IntlBackslash", 0x56], ["Comma", 0x33],
  ["Period", 0x34], ["Slash", 0x35], ["ShiftRight", 0x36], ["ControlLeft", 0x1d], ["AltLeft", 0x38],
  ["Space", 0x39], ["F11", 0x57], ["F12", 0x58], ["ScrollLock", 0x46], ["NumLock", 0x45],
  ["NumpadMultiply", 0x37], ["NumpadSubtract", 0x4a], ["NumpadAdd", 0x4e], ["NumpadDecimal", 0x53],
  ["Numpad7", 0x47], ["Numpad8", 0x48], ["Numpad9", 0x49], ["Numpad4", 0x4b], ["Numpad5", 0x4c],
  ["Numpad6", 0x4d], ["Numpad1", 0x4f], ["Numpad2", 0x50], ["Numpad3", 0x51], ["Numpad0", 0x52],
].map(([code, scan]) => [code, [scan, false]]));
for (const [code, scan] of [
  ["MetaLeft", 0x5b], ["AltRight", 0x38], ["MetaRight", 0x5c], ["ContextMenu", 0x5d], ["ControlRight", 0x1d],
  ["PrintScreen", 0x37], ["Pause", 0x46], ["Insert", 0x52], ["Home", 0x47], ["PageUp", 0x49], ["Delete", 0x53],
  ["End", 0x4f], ["PageDown", 0x51], ["ArrowUp", 0x48], ["ArrowLeft", 0x4b], ["ArrowDown", 0x50],
  ["ArrowRight", 0x4d], ["NumpadDivide", 0x35], ["NumpadEnter", 0x1c],
]) {
  pcKeys.set(code, [scan, true]);
}
["1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"].forEach((row, r) => {
  const first = [0x02, 0x10, 0x1e, 0x2c][r];
  [...row].forEach((c, i) => pcKeys.set(r === 0 ? "Digit" + c : "Key" + c, [first + i, false]));
});
for (let i = 1; i <= 10; ++i) pcKeys.set("F" + i, [0x3a + i, false]);

// The emulators package's key codes for DOSBox.
export const dosboxKeys = new Map([
  ["Space", 32], ["Quote", 39], ["Comma", 44], ["Minus", 45], ["Period", 46], ["Slash", 47],
  ["Semicolon", 59], ["Equal", 61], ["BracketLeft", 91], ["Backslash", 92], ["BracketRight", 93],
  ["Backquote", 96], ["Escape", 256], ["Enter", 257], ["Tab", 258], ["Backspace", 259],
  ["Insert", 260], ["Delete", 261], ["ArrowRight", 262], ["ArrowLeft", 263], ["ArrowDown", 264],
  ["ArrowUp", 265], ["PageUp", 266], ["PageDown", 267], ["Home", 268], ["End", 269],
  ["CapsLock", 280], ["ScrollLock", 281], ["NumLock", 282], ["PrintScreen", 283], ["Pause", 284],
  ["NumpadDecimal", 330], ["NumpadDivide", 331], ["NumpadMultiply", 332], ["NumpadSubtract", 333],
  ["NumpadAdd", 334], ["NumpadEnter", 335], ["ShiftLeft", 340], ["ControlLeft", 341],
  ["AltLeft", 342], ["ShiftRight", 344], ["ControlRight", 345], ["AltRight", 346],
  ["IntlBackslash", 348],
]);
for (let i = 0; i < 10; ++i) {
  dosboxKeys.set("Digit" + i, 48 + i);
  dosboxKeys.set("Numpad" + i, 320 + i);
}
for (let i = 0; i < 26; ++i) dosboxKeys.set("Key" + String.fromCharCode(65 + i), 65 + i);
for (let i = 1; i <= 12; ++i) dosboxKeys.set("F" + i, 289 + i);
