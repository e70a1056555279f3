// The state line: what the program is doing, as far as the page can tell
// from the engine's screen modes and console text, and what to do now.

// The phases:
// "booting"   the engine starts;
// "starting"  the program was started (DOSBox: its console showed
//             ZOL3D.COM's command line);
// "running"   the logo's 320 x 200 mode is on;
// "ended"     ZOL.COM's note came after the logo: the program waits for
//             its final key;
// "refused"   the note came without the logo: the step was refused;
// "prompt"    DOSBox: the final key was taken: DOS's prompt;
// "over"      the light engine: the final key was taken, the program has
//             ended;
// "failed"    the engine did not start.

// The console's text, line by line as each line is ended. The light
// engine's program starts with the session; DOSBox's console shows
// ZOL3D.COM's command line first (the autoexec's or one typed at the
// prompt). The program itself writes nothing, so the next line is ZOL.COM's
// note; and in DOSBox a line after a key that came after the note means
// that the program took its final key and DOS went on.
const commandLine = /^[A-Z]:\\[^>]*>\s*zol3d(?:\.com)?(?:\s+(\S+))?/i;
// The first line of ZOL.COM's note: the exit sequence has begun.
const noteLine = /^ZOL3D shows the word ZOL/;

export class StateLine {
  // element: the line; engine: the engine that the line names until the
  // first start. The page's parts: touchDevice() tells whether the words
  // are for touch; releaseButtons() when the logo is no longer shown;
  // programStarted() when a ZOL3D.COM command line shows (the mouse
  // driver's reset puts the pointer back); shown(phase) after each showing.
  constructor(element, engine, { touchDevice, releaseButtons, programStarted, shown }) {
    this.element = element;
    this.engine = engine;
    this.touchDevice = touchDevice;
    this.releaseButtons = releaseButtons;
    this.programStarted = programStarted;
    this.shown = shown;
    this.phase = "booting";
    // The step of the last ZOL3D.COM command line, as typed, and the last
    // one that showed the logo.
    this.programStep = "";
    this.shownStep = "0.05";
    // DOSBox: a key went to DOS since the console's last line.
    this.keySinceLine = false;
    this.consoleRest = "";
    // The current session's screen is the logo's 320 x 200 mode.
    this.logoMode = false;
  }

  // A start of the program with the step on the engine.
  begin(step, engine) {
    this.engine = engine;
    this.programStep = step;
    this.consoleRest = "";
    this.keySinceLine = false;
    this.logoMode = false;
    this.set("booting");
  }

  // A key went to DOS.
  keyToDos() {
    this.keySinceLine = true;
  }

  set(next) {
    if (next !== "running") this.releaseButtons();
    this.phase = next;
    this.show();
  }

  // The logo's mode starts the logo's phase. Leaving it does not end the
  // phase: DOSBox may pass through other sizes while it switches modes, and
  // ZOL.COM's note, which ends it, comes on the console.
  modeSet(mode) {
    this.logoMode = mode === 0x13;
    if (this.logoMode && (this.phase === "booting" || this.phase === "starting")) {
      if (this.programStep !== "") this.shownStep = this.programStep;
      this.set("running");
    }
  }

  consoleText(text) {
    this.consoleRest += text;
    for (let newline; (newline = this.consoleRest.indexOf("\n")) >= 0; ) {
      const line = this.consoleRest.slice(0, newline).replace(/\x1b\[[0-9;]*[A-Za-z]/g, "").replace(/\r$/, "");
      this.consoleRest = this.consoleRest.slice(newline + 1);
      this.consoleLine(line);
      this.keySinceLine = false;
    }
  }

  consoleLine(line) {
    const phase = this.phase;
    const command = this.engine.prompt && commandLine.exec(line);
    if (command) {
      this.programStep = command[1] || "";
      this.programStarted();
      this.set("starting");
      // DOSBox's worker's messages need not come in order: the logo's mode
      // may have come before its command line (the prompt is in text mode,
      // so this session's 320 x 200 screen here is the program's).
      if (this.logoMode) this.modeSet(0x13);
    } else if (phase === "starting" && noteLine.test(line)) {
      this.set("refused");
    } else if (phase === "running" && noteLine.test(line)) {
      this.set("ended");
    } else if (this.engine.prompt && (phase === "ended" || phase === "refused") && this.keySinceLine) {
      this.set("prompt");
    }
  }

  // The line for the phase, the engine and the device.
  show() {
    const text = this.words(this.touchDevice());
    if (this.element.textContent !== text) this.element.textContent = text;
    this.shown(this.phase);
  }

  words(touch) {
    const step = this.programStep;
    switch (this.phase) {
      case "booting":
      case "starting":
        return `Starting ZOL3D.COM with the step ${step} on ${this.engine.name}…`;
      case "running":
        return touch
          ? "Drag across the picture to turn the logo, hold Nearer to zoom in and Away to zoom out, tap End to end."
          : "Move the pointer over the picture to turn the logo, hold the left button to zoom in and the right one " +
              "to zoom out, press a key to end.";
      case "ended":
      case "refused": {
        const what =
          this.phase === "ended"
            ? "The logo has ended"
            : step === ""
              ? "ZOL3D.COM needs a step and ended at once"
              : `ZOL3D.COM refused the step ${step} and ended at once`;
        const next = touch ? "End once more" : "A key";
        const then = this.engine.prompt ? "goes on to the DOS prompt" : "ends ZOL3D.COM";
        return `${what}; on the screen is ZOL.COM's note. ${next} ${then}, Restart starts the logo again.`;
      }
      case "prompt":
        return touch
          ? "At the DOS prompt: Restart starts the logo again."
          : `At the DOS prompt: Restart, or typing ZOL3D ${this.shownStep} and Enter, starts the logo again.`;
      case "over":
        return "ZOL3D.COM has ended: Restart starts the logo again.";
      default:
        return "The program did not start.";
    }
  }
}
