// ZOL3D.COM in DOSBox compiled to WebAssembly (the emulators package, in a
// worker). The page draws each frame the emulator sends on its canvas (a
// frame comes only when the screen changed, so a still logo costs nothing
// here), passes the pointer as absolute positions and the left and right
// buttons, passes the keys, and pauses the emulator while the page is hidden.
// Where there is touch, a finger on the picture moves the pointer and the
// buttons Nearer, Away and End stand for the mouse buttons and a key; the
// arrows and + and - do the same on the focused picture. One line says what
// to do now, following what the program does (from DOSBox's console text
// and its screen modes).
"use strict";

(function () {
  const canvas = document.getElementById("dos");
  const context = canvas.getContext("2d", { alpha: false });
  const form = document.getElementById("controls");
  const stepField = document.getElementById("step");
  const status = document.getElementById("status");
  const stateLine = document.getElementById("state");
  const touchBar = document.getElementById("touch");
  const nearerButton = document.getElementById("nearer");
  const awayButton = document.getElementById("away");
  const endButton = document.getElementById("end");
  const bundleUrl = document.querySelector('meta[name="zol-bundle"]').content;
  const configTemplate = document.getElementById("dosbox-conf").textContent;

  emulators.pathPrefix = new URL("emulators/", document.baseURI).href;

  // The step goes into the autoexec line of DOSBox's configuration: only the
  // characters that a number can have get there (a sign, digits, a point,
  // letters for exponents, INF and NAN), so that the line can hold nothing
  // else. Whether the number is a step is the program's own business.
  const stepPattern = /^[-+.0-9A-Za-z]{0,40}$/;

  function configFor(step) {
    return configTemplate.replace(/^ZOL3D\.COM\b.*$/m, "ZOL3D.COM " + step);
  }

  const bundle = fetch(bundleUrl).then(function (response) {
    if (!response.ok) throw new Error(bundleUrl + ": " + response.status);
    return response.arrayBuffer();
  });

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

  let ci = null;
  let starts = 0;
  let image = null;
  const sizesSeen = new Set();
  // The emulator's keys that are down.
  const keysDown = new Set();

  // What the program is doing, as far as the page can tell:
  // "booting"   DOSBox starts;
  // "starting"  its console showed ZOL3D.COM's command line;
  // "running"   the logo's 320 x 200 mode is on;
  // "ended"     ZOL.COM's note came after the logo: the program waits for
  //             its final key;
  // "refused"   the note came without the logo: the step was refused;
  // "prompt"    the final key was taken: DOS's prompt;
  // "failed"    the emulator did not start.
  let phase = "booting";
  // The step of the last ZOL3D.COM command line, as typed, and the last
  // one that showed the logo.
  let programStep = "";
  let shownStep = "0.05";
  // A key went to DOS since the console's last line.
  let keySinceLine = false;
  let consoleRest = "";
  // The current emulator's screen is the logo's 320 x 200 mode.
  let logoMode = false;

  // Each start ends the session before it; a start overtaken by a later one
  // ends its own emulator as soon as it has one.
  async function start(step) {
    const mine = ++starts;
    const old = ci;
    ci = null;
    forgetInput();
    if (old) await old.exit().catch(() => {});
    status.value = "";
    programStep = step;
    consoleRest = "";
    keySinceLine = false;
    logoMode = false;
    setPhase("booting");
    let next;
    try {
      // The worker takes the bytes it is given: each start gets its own copy.
      const bytes = new Uint8Array((await bundle).slice(0));
      next = await emulators.backend([bytes, configFor(step)], dosboxWorker());
    } catch (error) {
      if (mine === starts) {
        status.value = "The emulator did not start: " + error.message;
        setPhase("failed");
      }
      return;
    }
    if (mine !== starts) {
      next.exit();
      return;
    }
    ci = next;
    performance.mark("zol3d emulator ready");
    // For whoever wants the new emulator's command interface from its start
    // on (its console text, say): sent before the messages still to come.
    window.dispatchEvent(new CustomEvent("zol3d-start", { detail: ci }));
    const events = ci.events();
    events.onFrameSize(function (width, height) {
      if (ci === next) frameSize(width, height);
    });
    events.onFrame(function (rgb, rgba) {
      if (ci === next) draw(rgb, rgba);
    });
    events.onStdout(function (text) {
      if (ci === next) consoleText(text);
    });
    resize(ci.width(), ci.height());
    if (document.hidden) ci.pause();
  }

  function resize(width, height) {
    if (width <= 0 || height <= 0) return;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    if (!image || image.width !== width || image.height !== height) {
      image = context.createImageData(width, height);
      image.data.fill(255);
    }
  }

  function draw(rgb, rgba) {
    const data = image.data;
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
    context.putImageData(image, 0, 0);
    const size = image.width + "x" + image.height;
    if (!sizesSeen.has(size)) {
      sizesSeen.add(size);
      performance.mark("zol3d first frame " + size);
    }
  }

  // The logo's mode starts the logo's phase. Leaving it does not end the
  // phase: the emulator may pass through other sizes while it switches
  // modes, and ZOL.COM's note, which ends it, comes on the console.
  function frameSize(width, height) {
    resize(width, height);
    logoMode = width === 320 && height === 200;
    if (logoMode && (phase === "booting" || phase === "starting")) {
      if (programStep !== "") shownStep = programStep;
      setPhase("running");
    }
  }

  // DOSBox's console text comes line by line, each line when it is ended.
  // ZOL3D.COM's command line starts the program (the autoexec's or one
  // typed at the prompt); the program itself writes nothing, so the next
  // line is ZOL.COM's note; and a line after a key that came after the note
  // means that the program took its final key and DOS went on.
  const commandLine = /^[A-Z]:\\[^>]*>\s*zol3d(?:\.com)?(?:\s+(\S+))?/i;
  // The first line of ZOL.COM's note: the exit sequence has begun.
  const noteLine = /^ZOL3D shows the word ZOL/;

  function consoleText(text) {
    consoleRest += text;
    for (let newline; (newline = consoleRest.indexOf("\n")) >= 0; ) {
      const line = consoleRest.slice(0, newline).replace(/\x1b\[[0-9;]*[A-Za-z]/g, "").replace(/\r$/, "");
      consoleRest = consoleRest.slice(newline + 1);
      const command = commandLine.exec(line);
      if (command) {
        programStep = command[1] || "";
        sent = null;
        setPhase("starting");
        // The worker's messages need not come in order: the logo's mode may
        // have come before its command line (the prompt is in text mode, so
        // this emulator's 320 x 200 screen here is the program's).
        if (logoMode) frameSize(320, 200);
      } else if (phase === "starting" && noteLine.test(line)) {
        setPhase("refused");
      } else if (phase === "running" && noteLine.test(line)) {
        setPhase("ended");
      } else if ((phase === "ended" || phase === "refused") && keySinceLine) {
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

  // The state line for the phase and the device; the touch buttons enabled
  // where they do something.
  function showPhase() {
    const touch = touchDevice();
    const step = programStep;
    let text;
    switch (phase) {
      case "booting":
      case "starting":
        text = `Starting ZOL3D.COM with the step ${step} in DOSBox…`;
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
        text = `${what}; on the screen is ZOL.COM's note. ${next} goes on to the DOS prompt, Restart starts the logo again.`;
        break;
      }
      case "prompt":
        text = touch
          ? "At the DOS prompt: Restart starts the logo again."
          : `At the DOS prompt: Restart, or typing ZOL3D ${shownStep} and Enter, starts the logo again.`;
        break;
      default:
        text = "DOSBox did not start.";
    }
    if (stateLine.textContent !== text) stateLine.textContent = text;
    const running = phase === "running";
    nearerButton.disabled = !running;
    awayButton.disabled = !running;
    endButton.disabled = !(running || phase === "ended" || phase === "refused");
  }

  // Who holds each DOSBox button (0 left, 1 right) down: the mouse, a touch
  // button, a key. A button is down while anyone holds it.
  const holders = [new Set(), new Set()];
  const holdResets = [];

  function hold(dosButton, who, down) {
    const set = holders[dosButton];
    const before = set.size > 0;
    if (down) set.add(who);
    else set.delete(who);
    const after = set.size > 0;
    if (before !== after && ci) ci.sendMouseButton(dosButton, after);
  }

  // Lets go of every button: when the page loses the focus (their release
  // would go elsewhere) and when the logo is no longer shown.
  function releaseButtons() {
    for (const dosButton of [0, 1]) {
      for (const who of [...holders[dosButton]]) hold(dosButton, who, false);
    }
    for (const reset of holdResets) reset();
  }

  // A new emulator starts with no button and no key down and the pointer
  // where its mouse driver put it.
  function forgetInput() {
    for (const set of holders) set.clear();
    for (const reset of holdResets) reset();
    keysDown.clear();
    zoomKeys.clear();
    sent = null;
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

  // The last place sent to DOSBox; null before the first and after the
  // program's start, when the DOS pointer is where the mouse driver's reset
  // put it: the middle, 320, 100. DOSBox puts the pointer at the place
  // times 639 across and 199 down (the range in the logo's mode), so that
  // the reset's pixel is the place below.
  let sent = null;
  const resetPlace = [320.5 / 639, 100.5 / 199];

  function moveTo(place) {
    if (!ci || (sent && sent[0] === place[0] && sent[1] === place[1])) return;
    sent = place;
    ci.sendMouseMotion(place[0], place[1]);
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
    if (!ci) return;
    ci.simulateKeyPress(256);
    keySinceLine = true;
  });
  endButton.addEventListener("contextmenu", function (event) {
    event.preventDefault();
  });

  window.addEventListener("blur", function () {
    releaseButtons();
    for (const code of keysDown) {
      if (ci) ci.sendKeyEvent(code, false);
    }
    keysDown.clear();
    zoomKeys.clear();
  });

  // Keys for the emulator, by KeyboardEvent.code; the numbers are the
  // emulator's key codes.
  const keyCodes = new Map([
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
    keyCodes.set("Digit" + i, 48 + i);
    keyCodes.set("Numpad" + i, 320 + i);
  }
  for (let i = 0; i < 26; ++i) keyCodes.set("Key" + String.fromCharCode(65 + i), 65 + i);
  for (let i = 1; i <= 12; ++i) keyCodes.set("F" + i, 289 + i);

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
      const [x, y] = sent || resetPlace;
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
    if (!ci) return;
    if (pictureKey(event, pressed)) {
      event.preventDefault();
      return;
    }
    const code = keyCodes.get(event.code);
    if (code === undefined) return;
    // Browser shortcuts with Ctrl or the system key keep working.
    if (!event.ctrlKey && !event.metaKey) event.preventDefault();
    if (pressed) {
      keysDown.add(code);
      keySinceLine = true;
    } else if (!keysDown.delete(code)) {
      return;
    }
    ci.sendKeyEvent(code, pressed);
  }

  window.addEventListener("keydown", (event) => key(event, true));
  window.addEventListener("keyup", (event) => key(event, false));

  document.addEventListener("visibilitychange", function () {
    if (!ci) return;
    if (document.hidden) ci.pause();
    else ci.resume();
  });

  // A start asked for by the visitor (Restart, Enter in the field) gives
  // the picture the focus, so that keys go to DOS; the first start, at
  // load, leaves the focus where it is.
  function submit(byVisitor) {
    const step = stepField.value.trim();
    if (!stepPattern.test(step)) {
      status.value = "A step is a number: digits, a sign, a point, an exponent.";
      return;
    }
    if (byVisitor) canvas.focus({ preventScroll: true });
    start(step);
  }

  form.addEventListener("submit", function (event) {
    event.preventDefault();
    submit(true);
  });

  // ?step=... chooses the first step.
  const asked = new URLSearchParams(location.search).get("step");
  if (asked !== null) stepField.value = asked;
  showDevice();
  submit(false);

  // For a look from the browser's console, and for the tests.
  window.zol3dPage = {
    get commandInterface() {
      return ci;
    },
    get phase() {
      return phase;
    },
  };
})();
