// ZOL3D.COM in DOSBox compiled to WebAssembly (the emulators package, in a
// worker). The page draws each frame the emulator sends on its canvas (a
// frame comes only when the screen changed, so a still logo costs nothing
// here), passes the pointer as absolute positions and the left and right
// buttons, passes the keys, and pauses the emulator while the page is hidden.
"use strict";

(function () {
  const canvas = document.getElementById("dos");
  const context = canvas.getContext("2d", { alpha: false });
  const form = document.getElementById("controls");
  const stepField = document.getElementById("step");
  const status = document.getElementById("status");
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
  // The DOSBox buttons and the emulator's keys that are down.
  const held = new Set();
  const keysDown = new Set();
  let image = null;
  const sizesSeen = new Set();

  // Each start ends the session before it; a start overtaken by a later one
  // ends its own emulator as soon as it has one.
  async function start(step) {
    const mine = ++starts;
    const old = ci;
    ci = null;
    held.clear();
    keysDown.clear();
    if (old) await old.exit().catch(() => {});
    status.value = "";
    let next;
    try {
      // The worker takes the bytes it is given: each start gets its own copy.
      const bytes = new Uint8Array((await bundle).slice(0));
      next = await emulators.backend([bytes, configFor(step)], dosboxWorker());
    } catch (error) {
      if (mine === starts) status.value = "The emulator did not start: " + error.message;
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
    events.onFrameSize(resize);
    events.onFrame(function (rgb, rgba) {
      if (ci === next) draw(rgb, rgba);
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

  // The pointer's place on the canvas, 0 to 1 across and down.
  function pointerAt(event) {
    const box = canvas.getBoundingClientRect();
    const clamp = (v) => Math.min(1, Math.max(0, v));
    return [clamp((event.clientX - box.left) / box.width), clamp((event.clientY - box.top) / box.height)];
  }

  // The left and right buttons go to DOSBox as its buttons 0 and 1. The
  // program ignores a middle button, so a middle button (and any other) is
  // swallowed here: neither DOSBox nor the browser's own middle-click
  // scrolling sees it.
  const dosButtons = new Map([[0, 0], [2, 1]]);

  canvas.addEventListener("pointermove", function (event) {
    if (ci) ci.sendMouseMotion(...pointerAt(event));
    // A button let go outside the window is let go when the pointer is back.
    for (const [dosButton, bit] of [[0, 1], [1, 2]]) {
      if (held.has(dosButton) && !(event.buttons & bit)) {
        held.delete(dosButton);
        if (ci) ci.sendMouseButton(dosButton, false);
      }
    }
  });

  function button(event, pressed) {
    if (!dosButtons.has(event.button)) {
      event.preventDefault();
      event.stopImmediatePropagation();
      return;
    }
    const dosButton = dosButtons.get(event.button);
    if (pressed === held.has(dosButton)) return;
    if (pressed) held.add(dosButton);
    else held.delete(dosButton);
    if (ci) {
      ci.sendMouseMotion(...pointerAt(event));
      ci.sendMouseButton(dosButton, pressed);
    }
  }

  // When the page loses the focus, its buttons and keys let go: their
  // release would go elsewhere.
  function releaseAll() {
    for (const dosButton of held) {
      if (ci) ci.sendMouseButton(dosButton, false);
    }
    held.clear();
    for (const code of keysDown) {
      if (ci) ci.sendKeyEvent(code, false);
    }
    keysDown.clear();
  }

  canvas.addEventListener("mousedown", function (event) {
    if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
    button(event, true);
  });
  // A button let go outside the canvas is let go all the same.
  window.addEventListener("mouseup", function (event) {
    button(event, false);
  });
  window.addEventListener("blur", releaseAll);
  canvas.addEventListener("auxclick", function (event) {
    event.preventDefault();
  });
  canvas.addEventListener("contextmenu", function (event) {
    event.preventDefault();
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

  function key(event, pressed) {
    if (event.target instanceof HTMLInputElement || event.target instanceof HTMLButtonElement) return;
    const code = keyCodes.get(event.code);
    if (code === undefined || !ci) return;
    // Browser shortcuts with Ctrl or the system key keep working.
    if (!event.ctrlKey && !event.metaKey) event.preventDefault();
    if (pressed) keysDown.add(code);
    else keysDown.delete(code);
    ci.sendKeyEvent(code, pressed);
  }

  window.addEventListener("keydown", (event) => key(event, true));
  window.addEventListener("keyup", (event) => key(event, false));

  document.addEventListener("visibilitychange", function () {
    if (!ci) return;
    if (document.hidden) ci.pause();
    else ci.resume();
  });

  form.addEventListener("submit", function (event) {
    event.preventDefault();
    const step = stepField.value.trim();
    if (!stepPattern.test(step)) {
      status.value = "A step is a number: digits, a sign, a point, an exponent.";
      return;
    }
    if (document.activeElement) document.activeElement.blur();
    start(step);
  });

  // ?step=... chooses the first step.
  const asked = new URLSearchParams(location.search).get("step");
  if (asked !== null) stepField.value = asked;
  form.requestSubmit();

  // For a look from the browser's console, and for the tests.
  window.zol3dPage = {
    get commandInterface() {
      return ci;
    },
  };
})();
