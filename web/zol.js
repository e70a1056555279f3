// The page: ZOL3D.COM on one of two engines, both showing the DOS screen on
// the canvas and taking the pointer, the buttons and the keys.
// - "light" (the default): this build's program and ZOL.COM on zol3d's own
//   emulated PC compiled to WebAssembly (light.js, zol3d.wasm), the same
//   code as the native window's. It runs at each animation frame up to the
//   present of its display clock, and the screen is drawn when it changed.
// - "dosbox": the real ZOL3D.COM and ZOL.COM in DOSBox compiled to
//   WebAssembly (the emulators package, in a worker), loaded only when
//   chosen. The page draws each frame DOSBox sends (a frame comes only when
//   the screen changed).
// Both pause while the page is hidden. Where there is touch, a finger on
// the picture moves the pointer and the buttons Nearer, Away and End stand
// for the mouse buttons and a key; the arrows and + and - do the same on
// the focused picture. One line says what to do now, following what the
// program does (the engine's screen modes and console text).
"use strict";

(function () {
  const canvas = document.getElementById("dos");
  const context = canvas.getContext("2d", { alpha: false });
  const form = document.getElementById("controls");
  const stepField = document.getElementById("step");
  const engineField = document.getElementById("engine");
  const status = document.getElementById("status");
  const stateLine = document.getElementById("state");
  const touchBar = document.getElementById("touch");
  const nearerButton = document.getElementById("nearer");
  const awayButton = document.getElementById("away");
  const endButton = document.getElementById("end");
  const meta = (name) => document.querySelector(`meta[name="${name}"]`).content;

  // The step goes to the program's command line (DOSBox's autoexec line):
  // only the characters that a number can have get there (a sign, digits,
  // a point, letters for exponents, INF and NAN), so that the line can hold
  // nothing else. Whether the number is a step is the program's own
  // business.
  const stepPattern = /^[-+.0-9A-Za-z]{0,40}$/;

  // The PC keyboard's keys by KeyboardEvent.code: the set-1 make code and
  // whether the key is one of those sent with E0h (the grey block, the right
  // Ctrl and Alt, keypad Enter and /), as the window maps SDL's scancodes.
  const pcKeys = new Map([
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

  // The emulators package's key codes for DOSBox, by KeyboardEvent.code.
  const dosboxKeys = new Map([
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

  // Loads a classic script once; the same promise for every later call.
  const scripts = new Map();
  function loadScript(src) {
    if (!scripts.has(src)) {
      scripts.set(
        src,
        new Promise((resolve, reject) => {
          const script = document.createElement("script");
          script.src = src;
          script.onload = resolve;
          script.onerror = () => reject(new Error(src + " did not load"));
          document.head.append(script);
        }),
      );
    }
    return scripts.get(src);
  }

  // Each engine: its name as the page says it, how its session starts, and
  // what it knows of the program's ways (see `phase` below). A session
  // (from start(step, on)) takes the pointer as a place on the picture (0
  // to 1 across and down), the buttons, the keys by KeyboardEvent.code,
  // and pause(), resume(), exit(). `on` takes frameSize(w, h), frame(image)
  // with an ImageData, mode(mode) for a BIOS mode set, consoleText(text)
  // for the console's text as it comes, ended() when the program is over.
  const engines = {
    light: {
      name: "zol3d's emulated PC",
      // The mouse driver's reset puts the pointer at 320, 100: the middle of
      // that pixel of the driver's 640 x 200.
      resetPlace: [320.5 / 640, 100.5 / 200],
      keys: pcKeys,
      module: null,
      compile() {
        // The page's head started it, or it starts now; a failed early one
        // (a server that does not say application/wasm) is tried again.
        if (!this.module) {
          const early = window.zol3dLightModule;
          const url = meta("zol-light-module");
          this.module = early ? early.catch(() => zol3dLight.compile(url)) : zol3dLight.compile(url);
        }
        return this.module;
      },
      // The program's start-up waits for three retraces (one in the text
      // mode of the power-on, one after its mode set, its first flip's)
      // before the logo shows: the clock is that far ahead from the start
      // on, so that the logo shows on the first run.
      headStartMs: (3 * 1000) / 70.09,
      async start(step, on) {
        const session = new LightSession(on);
        const handlers = {
          modeSet: (mode) => on.mode(mode),
          consoleLine: (text) => session.consoleText(text + "\n"),
          exit: () => on.ended(),
        };
        session.run = await zol3dLight.start(await this.compile(), step, handlers, { headStartMs: this.headStartMs });
        return session;
      },
    },
    dosbox: {
      name: "DOSBox",
      // DOSBox puts the pointer at the place times 639 across and 199 down
      // (the range in the logo's mode), so that the reset's pixel is here.
      resetPlace: [320.5 / 639, 100.5 / 199],
      keys: dosboxKeys,
      bundle: null,
      async start(step, on) {
        await loadScript("emulators/emulators.js");
        emulators.pathPrefix = new URL("emulators/", document.baseURI).href;
        if (!this.bundle) {
          const url = meta("zol-bundle");
          this.bundle = fetch(url).then(function (response) {
            if (!response.ok) throw new Error(url + ": " + response.status);
            return response.arrayBuffer();
          });
        }
        // The worker takes the bytes it is given: each start gets its own copy.
        const bytes = new Uint8Array((await this.bundle).slice(0));
        const config = document.getElementById("dosbox-conf").textContent.replace(/^ZOL3D\.COM\b.*$/m, "ZOL3D.COM " + step);
        const ci = await emulators.backend([bytes, config], dosboxWorker());
        return new DosboxSession(ci, on);
      },
    },
  };

  // The light engine's run, driven by timers at the times its display
  // clock asks for: each runs the program up to the present and draws the
  // screen if it changed (the browser shows the canvas as it is at its next
  // frame). A still picture costs the program's frames and nothing more.
  class LightSession {
    constructor(on) {
      this.run = null;
      this.on = on;
      this.listeners = [];
      this.place = [...engines.light.resetPlace];
      this.buttons = 0;
      this.image = null;
      this.timer = 0;
      this.live = true;
      // The time spent in the program and its screen, in ms.
      this.busyMs = 0;
      this.step = this.step.bind(this);
    }

    get engine() {
      return "light";
    }

    // The program runs from now on (and from a resume on, at once).
    begin() {
      if (this.live && !this.timer && !this.run.paused) this.step();
    }

    // fn(text) for each piece of the console's text from now on.
    onConsole(fn) {
      this.listeners.push(fn);
    }

    consoleText(text) {
      this.on.consoleText(text);
      for (const fn of this.listeners) fn(text);
    }

    step() {
      this.timer = 0;
      if (!this.live || this.run.paused) return;
      const began = performance.now();
      const screen = this.runAndScan();
      this.busyMs += performance.now() - began;
      if (screen) {
        if (!this.image || this.image.width !== screen.width || this.image.height !== screen.height) {
          this.image = new ImageData(screen.width, screen.height);
          this.on.frameSize(screen.width, screen.height);
        }
        this.image.data.set(screen.rgba);
        this.on.frame(this.image);
      }
      // Timers are whole milliseconds: one that came early would only be
      // set again.
      const due = this.run.msUntilDue();
      if (due !== null && this.live) this.timer = setTimeout(this.step, Math.ceil(due));
    }

    // The program up to the present, then the screen when it changed.
    runAndScan() {
      try {
        this.run.advance();
        return this.live ? this.run.scan() : null;
      } catch (error) {
        this.live = false;
        this.on.failed(error);
        return null;
      }
    }

    // The driver's 640 x 200 over the picture, as the window maps its
    // pointer: a place on the picture's right or bottom edge is the last
    // pixel.
    mouse() {
      const x = Math.min(639, Math.floor(this.place[0] * 640));
      const y = Math.min(199, Math.floor(this.place[1] * 200));
      this.run.mouse(x, y, this.buttons);
    }

    moveTo(place) {
      this.place = place;
      this.mouse();
    }

    button(dosButton, down) {
      const bit = 1 << dosButton;
      this.buttons = down ? this.buttons | bit : this.buttons & ~bit;
      this.mouse();
    }

    key(code, pressed) {
      const key = pcKeys.get(code);
      if (key) this.run.key(key[0], key[1], !pressed);
    }

    pressEnd() {
      this.key("Escape", true);
      this.key("Escape", false);
    }

    pause() {
      this.run.pause();
      clearTimeout(this.timer);
      this.timer = 0;
    }

    resume() {
      this.run.resume();
      this.begin();
    }

    async exit() {
      this.live = false;
      clearTimeout(this.timer);
      this.timer = 0;
    }
  }

  // DOSBox in a worker of its own, as emulators.dosboxWorker starts it but
  // for one thing. While DOSBox waits for real time to catch up with the
  // emulated machine, its worker sends "ws-sync-sleep" and the page answers
  // "wc-sync-sleep" at once, over and over until the time has come: a busy
  // loop between two threads for as long as the logo is shown. Here the
  // answer leaves a millisecond later, so that the wait is a timer instead.
  // The worker loads wdosbox.wasm from beside its script.
  function dosboxWorker() {
    const worker = new Worker(emulators.pathPrefix + "wdosbox.js");
    const sessionId = "session-" + Date.now();
    let handler = null;
    const early = [];
    worker.onmessage = function (event) {
      const message = event.data;
      if (!message || message.name === undefined) return;
      if (handler) handler(message.name, message.props);
      else early.push(message);
    };
    worker.onerror = function (event) {
      const props = { type: event.type, filename: event.filename, message: event.message };
      if (handler) handler("ws-err", props);
      else early.push({ name: "ws-err", props: props });
    };
    const transport = {
      sessionId: sessionId,
      net: null,
      sendMessageToServer: function (name, props, transfer) {
        if (name === "wc-sync-sleep") {
          setTimeout(() => worker.postMessage({ name: name, props: props }), 1);
        } else if (transfer) {
          worker.postMessage({ name: name, props: props }, transfer);
        } else {
          worker.postMessage({ name: name, props: props });
        }
      },
      initMessageHandler: function (next) {
        handler = next;
        for (const message of early.splice(0)) handler(message.name, message.props);
      },
      exit: function () {
        worker.terminate();
      },
    };
    transport.sendMessageToServer("wc-install", { sessionId: sessionId });
    return transport;
  }

  class DosboxSession {
    constructor(ci, on) {
      this.ci = ci;
      this.on = on;
      this.keysDown = new Set();
      this.image = null;
      const events = ci.events();
      events.onFrameSize((width, height) => this.size(width, height));
      events.onFrame((rgb, rgba) => this.draw(rgb, rgba));
      events.onStdout((text) => on.consoleText(text));
      this.size(ci.width(), ci.height());
    }

    get engine() {
      return "dosbox";
    }

    onConsole(fn) {
      this.ci.events().onStdout(fn);
    }

    size(width, height) {
      if (width <= 0 || height <= 0) return;
      if (!this.image || this.image.width !== width || this.image.height !== height) {
        this.image = new ImageData(width, height);
        this.image.data.fill(255);
      }
      this.on.frameSize(width, height);
      // The logo's mode is 320 x 200 here, the text mode another size.
      this.on.mode(width === 320 && height === 200 ? 0x13 : 0x03);
    }

    draw(rgb, rgba) {
      const data = this.image.data;
      if (rgba && rgba.length === data.length) {
        data.set(rgba);
      } else if (rgb && rgb.length * 4 === data.length * 3) {
        for (let from = 0, to = 0; to < data.length; from += 3, to += 4) {
          data[to] = rgb[from];
          data[to + 1] = rgb[from + 1];
          data[to + 2] = rgb[from + 2];
        }
      } else {
        return;
      }
      this.on.frame(this.image);
    }

    moveTo(place) {
      this.ci.sendMouseMotion(place[0], place[1]);
    }

    button(dosButton, down) {
      this.ci.sendMouseButton(dosButton, down);
    }

    key(code, pressed) {
      const key = dosboxKeys.get(code);
      if (key === undefined) return;
      if (pressed) this.keysDown.add(key);
      else if (!this.keysDown.delete(key)) return;
      this.ci.sendKeyEvent(key, pressed);
    }

    pressEnd() {
      this.ci.simulateKeyPress(256);
    }

    pause() {
      this.ci.pause();
    }

    resume() {
      this.ci.resume();
    }

    exit() {
      return this.ci.exit();
    }
  }

  let session = null;
  let engine = null;
  let starts = 0;
  const sizesSeen = new Set();
  // The keys (by code) that went to the session down.
  const keysDown = new Set();

  // What the program is doing, as far as the page can tell:
  // "booting"   the engine starts;
  // "starting"  the program was started (DOSBox: its console showed
  //             ZOL3D.COM's command line);
  // "running"   the logo's 320 x 200 mode is on;
  // "ended"     ZOL.COM's note came after the logo: the program waits for
  //             its final key;
  // "refused"   the note came without the logo: the step was refused;
  // "prompt"    DOSBox: the final key was taken: DOS's prompt;
  // "over"      the light engine: the final key was taken, the program
  //             has ended;
  // "failed"    the engine did not start.
  let phase = "booting";
  // The step of the last ZOL3D.COM command line, as typed, and the last
  // one that showed the logo.
  let programStep = "";
  let shownStep = "0.05";
  // DOSBox: a key went to DOS since the console's last line.
  let keySinceLine = false;
  let consoleRest = "";
  // The current session's screen is the logo's 320 x 200 mode.
  let logoMode = false;

  // Each start ends the session before it; a start overtaken by a later one
  // ends its own session as soon as it has one.
  async function start(step, chosen) {
    const mine = ++starts;
    const old = session;
    session = null;
    forgetInput();
    if (old) await Promise.resolve(old.exit()).catch(() => {});
    engine = chosen;
    status.value = "";
    programStep = step;
    consoleRest = "";
    keySinceLine = false;
    logoMode = false;
    setPhase("booting");
    let next;
    const on = {
      frameSize: (width, height) => next === session && resize(width, height),
      frame: (image) => next === session && draw(image),
      mode: (mode) => next === session && modeSet(mode),
      consoleText: (text) => next === session && consoleText(text),
      ended: () => next === session && setPhase("over"),
      failed: (error) => {
        if (next !== session) return;
        status.value = "The program stopped: " + error.message;
        setPhase("failed");
      },
    };
    try {
      next = await engines[chosen].start(step, on);
    } catch (error) {
      if (mine === starts) {
        status.value = "The engine did not start: " + error.message;
        setPhase("failed");
      }
      return;
    }
    if (mine !== starts) {
      next.exit();
      return;
    }
    session = next;
    performance.mark("zol3d emulator ready");
    // For whoever wants the new session from its start on (its console
    // text, say): sent before the events still to come.
    window.dispatchEvent(new CustomEvent("zol3d-start", { detail: session }));
    if (chosen === "light") setPhase("starting");
    if (document.hidden) session.pause();
    else if (session.begin) session.begin();
  }

  function resize(width, height) {
    if (width <= 0 || height <= 0) return;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
  }

  function draw(image) {
    context.putImageData(image, 0, 0);
    const size = image.width + "x" + image.height;
    if (!sizesSeen.has(size)) {
      sizesSeen.add(size);
      performance.mark("zol3d first frame " + size);
    }
  }

  // The logo's mode starts the logo's phase. Leaving it does not end the
  // phase: DOSBox may pass through other sizes while it switches modes, and
  // ZOL.COM's note, which ends it, comes on the console.
  function modeSet(mode) {
    logoMode = mode === 0x13;
    if (logoMode && (phase === "booting" || phase === "starting")) {
      if (programStep !== "") shownStep = programStep;
      setPhase("running");
    }
  }

  // The console's text, line by line as each line is ended. The light
  // engine's program starts with the session; DOSBox's console shows
  // ZOL3D.COM's command line first (the autoexec's or one typed at the
  // prompt). The program itself writes nothing, so the next line is
  // ZOL.COM's note; and in DOSBox a line after a key that came after the
  // note means that the program took its final key and DOS went on.
  const commandLine = /^[A-Z]:\\[^>]*>\s*zol3d(?:\.com)?(?:\s+(\S+))?/i;
  // The first line of ZOL.COM's note: the exit sequence has begun.
  const noteLine = /^ZOL3D shows the word ZOL/;

  function consoleText(text) {
    consoleRest += text;
    for (let newline; (newline = consoleRest.indexOf("\n")) >= 0; ) {
      const line = consoleRest.slice(0, newline).replace(/\x1b\[[0-9;]*[A-Za-z]/g, "").replace(/\r$/, "");
      consoleRest = consoleRest.slice(newline + 1);
      const command = engine === "dosbox" && commandLine.exec(line);
      if (command) {
        programStep = command[1] || "";
        if (session) session.sentPlace = null;
        setPhase("starting");
        // DOSBox's worker's messages need not come in order: the logo's mode
        // may have come before its command line (the prompt is in text mode,
        // so this session's 320 x 200 screen here is the program's).
        if (logoMode) modeSet(0x13);
      } else if (phase === "starting" && noteLine.test(line)) {
        setPhase("refused");
      } else if (phase === "running" && noteLine.test(line)) {
        setPhase("ended");
      } else if (engine === "dosbox" && (phase === "ended" || phase === "refused") && keySinceLine) {
        setPhase("prompt");
      }
      keySinceLine = false;
    }
  }

  // Whether the touch controls and words are the page's: where the primary
  // pointer is coarse, or since the page was first touched.
  const coarsePointer = window.matchMedia("(pointer: coarse)");
  let touched = false;

  function touchDevice() {
    return coarsePointer.matches || touched;
  }

  function showDevice() {
    const touch = touchDevice();
    document.documentElement.classList.toggle("touch", touch);
    touchBar.hidden = !touch;
    showPhase();
  }

  coarsePointer.addEventListener("change", showDevice);
  window.addEventListener(
    "pointerdown",
    function (event) {
      if (event.pointerType === "touch" && !touched) {
        touched = true;
        showDevice();
      }
    },
    true,
  );

  function setPhase(next) {
    if (next !== "running") releaseButtons();
    phase = next;
    showPhase();
  }

  // The state line for the phase, the engine and the device; the touch
  // buttons enabled where they do something.
  function showPhase() {
    const touch = touchDevice();
    const step = programStep;
    const dosbox = engine === "dosbox";
    let text;
    switch (phase) {
      case "booting":
      case "starting":
        text = `Starting ZOL3D.COM with the step ${step} on ${engines[engine || "light"].name}…`;
        break;
      case "running":
        text = touch
          ? "Drag across the picture to turn the logo, hold Nearer to zoom in and Away to zoom out, tap End to end."
          : "Move the pointer over the picture to turn the logo, hold the left button to zoom in and the right one " +
            "to zoom out, press a key to end.";
        break;
      case "ended":
      case "refused": {
        const what =
          phase === "ended"
            ? "The logo has ended"
            : step === ""
              ? "ZOL3D.COM needs a step and ended at once"
              : `ZOL3D.COM refused the step ${step} and ended at once`;
        const next = touch ? "End once more" : "A key";
        const then = dosbox ? "goes on to the DOS prompt" : "ends ZOL3D.COM";
        text = `${what}; on the screen is ZOL.COM's note. ${next} ${then}, Restart starts the logo again.`;
        break;
      }
      case "prompt":
        text = touch
          ? "At the DOS prompt: Restart starts the logo again."
          : `At the DOS prompt: Restart, or typing ZOL3D ${shownStep} and Enter, starts the logo again.`;
        break;
      case "over":
        text = "ZOL3D.COM has ended: Restart starts the logo again.";
        break;
      default:
        text = "The program did not start.";
    }
    if (stateLine.textContent !== text) stateLine.textContent = text;
    const running = phase === "running";
    nearerButton.disabled = !running;
    awayButton.disabled = !running;
    endButton.disabled = !(running || phase === "ended" || phase === "refused");
  }

  // Who holds each DOS mouse button (0 left, 1 right) down: the mouse, a
  // touch button, a key. A button is down while anyone holds it.
  const holders = [new Set(), new Set()];
  const holdResets = [];

  function hold(dosButton, who, down) {
    const set = holders[dosButton];
    const before = set.size > 0;
    if (down) set.add(who);
    else set.delete(who);
    const after = set.size > 0;
    if (before !== after && session) session.button(dosButton, after);
  }

  // Lets go of every button: when the page loses the focus (their release
  // would go elsewhere) and when the logo is no longer shown.
  function releaseButtons() {
    for (const dosButton of [0, 1]) {
      for (const who of [...holders[dosButton]]) hold(dosButton, who, false);
    }
    for (const reset of holdResets) reset();
  }

  // A new session starts with no button and no key down and the pointer
  // where its mouse driver put it.
  function forgetInput() {
    for (const set of holders) set.clear();
    for (const reset of holdResets) reset();
    keysDown.clear();
    zoomKeys.clear();
    finger = null;
    mousePressedHere = false;
  }

  // The pointer's place on the canvas, 0 to 1 across and down. Every place
  // comes from a pointer event's clientX and clientY: a mouse event's are
  // whole CSS pixels where the pointer event's keep the fraction (at 125 %,
  // say), so that a press with one and a move with the other would move the
  // DOS pointer by a pixel.
  function placeOf(event) {
    const box = canvas.getBoundingClientRect();
    const clamp = (v) => Math.min(1, Math.max(0, v));
    return [clamp((event.clientX - box.left) / box.width), clamp((event.clientY - box.top) / box.height)];
  }

  // The last place sent to the session (session.sentPlace); none before
  // the first and after the program's start, when the DOS pointer is where
  // the mouse driver's reset put it (the engine's resetPlace).
  function moveTo(place) {
    if (!session) return;
    const sent = session.sentPlace;
    if (sent && sent[0] === place[0] && sent[1] === place[1]) return;
    session.sentPlace = place;
    session.moveTo(place);
  }

  // The finger that moves the pointer: the first on the picture while no
  // other is; a second finger moves nothing.
  let finger = null;

  // The mouse's buttons count from a press on the canvas on, until all are
  // let go (wherever): a drag from elsewhere onto the picture holds none.
  let mousePressedHere = false;

  // The mouse: its place, and the left and right buttons as they are in
  // this event (a button pressed while another is held comes as a
  // pointermove). The program ignores a middle button, so it is left out.
  // Touch and pen: the place, no button.
  function pointer(event) {
    if (event.pointerType === "mouse") {
      if (event.type === "pointerdown") mousePressedHere = true;
      if (event.buttons === 0) mousePressedHere = false;
      const buttons = mousePressedHere ? event.buttons : 0;
      moveTo(placeOf(event));
      hold(0, "mouse", (buttons & 1) !== 0);
      hold(1, "mouse", (buttons & 2) !== 0);
      return;
    }
    if (event.type === "pointerdown" && finger === null) finger = event.pointerId;
    if (event.pointerId !== finger) return;
    if (event.type === "pointerup" || event.type === "pointercancel") finger = null;
    else moveTo(placeOf(event));
  }

  canvas.addEventListener("pointerdown", function (event) {
    // Moves and releases outside the canvas come here too while pressed.
    canvas.setPointerCapture(event.pointerId);
    if (event.pointerType === "mouse") canvas.focus({ preventScroll: true });
    pointer(event);
  });
  for (const type of ["pointermove", "pointerup", "pointercancel"]) canvas.addEventListener(type, pointer);

  // No middle-click scrolling, no menu on the right button.
  canvas.addEventListener("mousedown", function (event) {
    if (event.button === 1) event.preventDefault();
  });
  canvas.addEventListener("auxclick", function (event) {
    event.preventDefault();
  });
  canvas.addEventListener("contextmenu", function (event) {
    event.preventDefault();
  });

  // Nearer and Away hold the left and right button while a finger (or the
  // mouse's left button) is on them, or while Space or Enter is held on
  // them.
  function holdButton(element, dosButton) {
    const pointers = new Set();
    let byKey = false;
    function update() {
      const down = pointers.size > 0 || byKey;
      element.setAttribute("aria-pressed", String(down));
      hold(dosButton, element.id, down);
    }
    holdResets.push(function () {
      pointers.clear();
      byKey = false;
      element.setAttribute("aria-pressed", "false");
    });
    element.addEventListener("pointerdown", function (event) {
      if (event.button !== 0) return;
      // No focus taken from the picture, no text selected.
      event.preventDefault();
      element.setPointerCapture(event.pointerId);
      pointers.add(event.pointerId);
      update();
    });
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) {
      element.addEventListener(type, function (event) {
        if (pointers.delete(event.pointerId)) update();
      });
    }
    const holdKey = (event) => event.key === " " || event.key === "Enter";
    element.addEventListener("keydown", function (event) {
      if (!holdKey(event)) return;
      event.preventDefault();
      if (!event.repeat && !byKey) {
        byKey = true;
        update();
      }
    });
    element.addEventListener("keyup", function (event) {
      if (!holdKey(event)) return;
      event.preventDefault();
      byKey = false;
      update();
    });
    element.addEventListener("blur", function () {
      if (byKey) {
        byKey = false;
        update();
      }
    });
    element.addEventListener("contextmenu", function (event) {
      event.preventDefault();
    });
  }

  holdButton(nearerButton, 0);
  holdButton(awayButton, 1);

  // End puts a key into DOS's keyboard buffer: Escape, pressed and let go.
  endButton.addEventListener("click", function () {
    if (!session) return;
    session.pressEnd();
    keySinceLine = true;
  });
  endButton.addEventListener("contextmenu", function (event) {
    event.preventDefault();
  });

  window.addEventListener("blur", function () {
    releaseButtons();
    for (const code of keysDown) {
      if (session) session.key(code, false);
    }
    keysDown.clear();
    zoomKeys.clear();
  });

  // The picture's own keys while the logo is shown and the picture has the
  // focus: an arrow moves the DOS pointer by a two-hundredth of its range
  // (at least one of its pixels down, two across), which turns the logo a
  // step; + and - hold the left and right button. Any other key goes to DOS
  // and so ends the program.
  const arrows = new Map([["ArrowLeft", [-1, 0]], ["ArrowRight", [1, 0]], ["ArrowUp", [0, -1]], ["ArrowDown", [0, 1]]]);
  const arrowStep = 1 / 200;
  // The key codes held down as + or -, with their button.
  const zoomKeys = new Map();

  function zoomButtonOf(event) {
    if (event.key === "+" || event.key === "=" || event.code === "NumpadAdd") return 0;
    if (event.key === "-" || event.key === "_" || event.code === "NumpadSubtract") return 1;
    return -1;
  }

  function pictureKey(event, pressed) {
    if (!pressed) {
      if (zoomKeys.has(event.code)) {
        hold(zoomKeys.get(event.code), "key " + event.code, false);
        zoomKeys.delete(event.code);
        return true;
      }
      return false;
    }
    if (event.target !== canvas || phase !== "running" || event.ctrlKey || event.altKey || event.metaKey) return false;
    const arrow = arrows.get(event.code);
    if (arrow) {
      const [x, y] = session.sentPlace || engines[engine].resetPlace;
      const clamp = (v) => Math.min(1, Math.max(0, v));
      moveTo([clamp(x + arrow[0] * arrowStep), clamp(y + arrow[1] * arrowStep)]);
      return true;
    }
    const dosButton = zoomButtonOf(event);
    if (dosButton < 0) return false;
    if (!zoomKeys.has(event.code)) {
      zoomKeys.set(event.code, dosButton);
      hold(dosButton, "key " + event.code, true);
    }
    return true;
  }

  function key(event, pressed) {
    if (event.target instanceof HTMLInputElement || event.target instanceof HTMLButtonElement) return;
    if (event.target instanceof HTMLSelectElement) return;
    if (!session) return;
    if (pictureKey(event, pressed)) {
      event.preventDefault();
      return;
    }
    if (!engines[engine].keys.has(event.code)) return;
    // Browser shortcuts with Ctrl or the system key keep working.
    if (!event.ctrlKey && !event.metaKey) event.preventDefault();
    if (pressed) {
      keysDown.add(event.code);
      keySinceLine = true;
    } else if (!keysDown.delete(event.code)) {
      return;
    }
    session.key(event.code, pressed);
  }

  window.addEventListener("keydown", (event) => key(event, true));
  window.addEventListener("keyup", (event) => key(event, false));

  document.addEventListener("visibilitychange", function () {
    if (!session) return;
    if (document.hidden) session.pause();
    else session.resume();
  });

  // A start asked for by the visitor (Restart, Enter in the field, another
  // engine) gives the picture the focus, so that keys go to DOS; the first
  // start, at load, leaves the focus where it is.
  function submit(byVisitor) {
    const step = stepField.value.trim();
    if (!stepPattern.test(step)) {
      status.value = "A step is a number: digits, a sign, a point, an exponent.";
      return;
    }
    if (byVisitor) canvas.focus({ preventScroll: true });
    start(step, engineField.value in engines ? engineField.value : "light");
  }

  form.addEventListener("submit", function (event) {
    event.preventDefault();
    submit(true);
  });
  engineField.addEventListener("change", function () {
    submit(true);
  });

  // ?step=... chooses the first step, ?engine=dosbox the engine.
  const query = new URLSearchParams(location.search);
  const asked = query.get("step");
  if (asked !== null) stepField.value = asked;
  if (query.get("engine") in engines) engineField.value = query.get("engine");
  // The light engine's module is fetched and compiled from the start.
  if (engineField.value === "light") engines.light.compile().catch(() => {});
  showDevice();
  submit(false);

  // For a look from the browser's console, and for the tests.
  window.zol3dPage = {
    get session() {
      return session;
    },
    get engine() {
      return engine;
    },
    get phase() {
      return phase;
    },
  };
})();
