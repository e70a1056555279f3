// The page: ZOL3D.COM on one of two engines, both showing the DOS screen on
// the canvas and taking the pointer, the buttons and the keys: "light" (the
// default, light-engine.js) and "dosbox" (dosbox-engine.js). Both pause
// while the page is hidden. This file ties the engines to the canvas, the
// input (input.js), the controls (controls.js), the state line
// (state-line.js) and the light engine's inside view (inside.js).
//
// Each engine: its name as the page says it, whether the program runs at a
// DOS prompt (prompt), where the mouse driver's reset puts the pointer
// (resetPlace, 0 to 1 across and down), the keys it takes (keys, by
// KeyboardEvent.code), and start(step, on), which gives a session. A
// session takes the pointer as a place on the picture (moveTo(place)), the
// buttons (button(dosButton, down)), the keys (key(code, pressed)), End's
// key (pressEnd()), and pause(), resume(), exit(); begin(), where it has
// one, starts its program; onConsole(fn) hands its console's text to
// another listener too. `on` takes frameSize(w, h), frame(image, box) with
// an ImageData and, where only a part of it changed since the frame before,
// the box of that part ({x, y, width, height}), mode(mode) for a BIOS mode
// set, consoleText(text) for the console's text as it comes, ended() when
// the program is over, failed(error) when the engine stopped.
import { light } from "./light-engine.js";
import { dosbox } from "./dosbox-engine.js";
import { createInput } from "./input.js";
import { createControls } from "./controls.js";
import { StateLine } from "./state-line.js";
import { createInside } from "./inside.js";

const engines = { light, dosbox };
const canvas = document.getElementById("dos");
const context = canvas.getContext("2d", { alpha: false });

let session = null;
let engine = null;
let starts = 0;
const sizesSeen = new Set();

const page = {
  get session() {
    return session;
  },
  get engine() {
    return engines[engine];
  },
  get phase() {
    return state.phase;
  },
  keyToDos() {
    state.keyToDos();
  },
};
const input = createInput(canvas, page);
const controls = createControls({ canvas, engines, start, input, page, deviceChanged: () => state.show() });
const inside = createInside();
const state = new StateLine(document.getElementById("state"), light, {
  touchDevice: controls.touchDevice,
  releaseButtons: input.releaseButtons,
  programStarted: input.forgetPlace,
  shown: (phase) => {
    controls.enableFor(phase);
    inside.enableFor(phase);
  },
});

// Each start ends the session before it; a start overtaken by a later one
// ends its own session as soon as it has one.
async function start(step, chosen) {
  const mine = ++starts;
  const old = session;
  session = null;
  input.forget();
  if (old) await Promise.resolve(old.exit()).catch(() => {});
  engine = chosen;
  controls.say("");
  inside.engineChosen(chosen === "light");
  state.begin(step, engines[chosen]);
  let next;
  const on = {
    frameSize: (width, height) => next === session && resize(width, height),
    frame: (image, box) => next === session && draw(image, box),
    mode: (mode) => next === session && state.modeSet(mode),
    consoleText: (text) => next === session && state.consoleText(text),
    ended: () => next === session && state.set("over"),
    failed: (error) => {
      if (next !== session) return;
      controls.say("The program stopped: " + error.message);
      state.set("failed");
    },
  };
  try {
    next = await engines[chosen].start(step, on);
  } catch (error) {
    if (mine === starts) {
      controls.say("The engine did not start: " + error.message);
      state.set("failed");
    }
    return;
  }
  if (mine !== starts) {
    next.exit();
    return;
  }
  session = next;
  inside.sessionStarted(session, chosen === "light");
  performance.mark("zol3d emulator ready");
  // For whoever wants the new session from its start on (its console text,
  // say): sent before the events still to come.
  window.dispatchEvent(new CustomEvent("zol3d-start", { detail: session }));
  if (!engines[chosen].prompt) state.set("starting");
  if (document.hidden) session.pause();
  else if (session.begin) session.begin();
}

function resize(width, height) {
  if (width <= 0 || height <= 0) return;
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
}

// The image, or the box of it that changed since the one before.
function draw(image, box) {
  if (box) context.putImageData(image, 0, 0, box.x, box.y, box.width, box.height);
  else context.putImageData(image, 0, 0);
  const size = image.width + "x" + image.height;
  if (!sizesSeen.has(size)) {
    sizesSeen.add(size);
    performance.mark("zol3d first frame " + size);
  }
}

document.addEventListener("visibilitychange", function () {
  if (!session) return;
  if (document.hidden) session.pause();
  else session.resume();
});

// The light engine's module is fetched and compiled from the start.
if (controls.engine === "light") light.compile().catch(() => {});
controls.showDevice();
controls.firstStart();

// For a look from the browser's console, and for the tests.
window.zol3dPage = {
  get session() {
    return session;
  },
  get engine() {
    return engine;
  },
  get phase() {
    return state.phase;
  },
};
