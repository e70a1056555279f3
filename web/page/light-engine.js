// The light engine: this build's program and ZOL.COM on zol3d's own
// emulated PC compiled to WebAssembly (light.js, the classic script that
// defines zol3dLight, and the module zol3d-HASH.wasm), the same code as the
// native window's. The inside view's drawing is a module of its own
// (zol3d-inside-HASH.wasm), fetched the first time the view is shown. It
// runs at the times its display clock asks for, up to the present, and the
// screen is drawn when it changed. The engine's
// fields and its session's calls are those main.js describes.
import { pcKeys } from "./keys.js";

// While the program runs, the inside view's picture is drawn again at most
// this often (it is drawn at once after a pause or a step).
const insideEveryMs = 100;

export const light = {
  name: "zol3d's emulated PC",
  // The program starts with the session and its end is the session's:
  // this engine's DOS has no prompt to go back to.
  prompt: false,
  // The mouse driver's reset puts the pointer at 320, 100: the middle of
  // that pixel of the driver's 640 x 200.
  resetPlace: [320.5 / 640, 100.5 / 200],
  keys: pcKeys,
  module: null,
  compile() {
    // The page's head started it, or it starts now; a failed early one (a
    // server that does not say application/wasm) is tried again.
    if (!this.module) {
      const early = window.zol3dLightModule;
      const url = document.querySelector('meta[name="zol-light-module"]').content;
      this.module = early ? early.catch(() => zol3dLight.compile(url)) : zol3dLight.compile(url);
    }
    return this.module;
  },
  // The inside view's drawing module, fetched and compiled when first
  // asked for (or taken from the page's head, which began it when the
  // address opens the view); a failed fetch is tried again at the next
  // asking.
  insideModule: null,
  compileInside() {
    if (!this.insideModule) {
      const early = window.zol3dInsideModule;
      window.zol3dInsideModule = null;
      const url = document.querySelector('meta[name="zol-inside-module"]').content;
      this.insideModule = early ? early.catch(() => zol3dLight.compile(url)) : zol3dLight.compile(url);
      this.insideModule.catch(() => (this.insideModule = null));
    }
    return this.insideModule;
  },
  // The program's start-up waits for three retraces (one in the text mode
  // of the power-on, one after its mode set, its first flip's) before the
  // logo shows: the clock is that far ahead from the start on, so that the
  // logo shows on the first run.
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
};

// The engine's run, driven by timers at the times its display clock asks
// for: each runs the program up to the present and draws the screen if it
// changed (the browser shows the canvas as it is at its next frame). A
// still picture costs the program's frames and nothing more.
class LightSession {
  constructor(on) {
    this.run = null;
    this.on = on;
    this.listeners = [];
    this.place = [...light.resetPlace];
    this.buttons = 0;
    this.image = null;
    this.timer = 0;
    this.live = true;
    // The time spent in the program and its screen, in ms.
    this.busyMs = 0;
    // Who holds the run paused ("page" while the page is hidden, "visitor"
    // by the inside view's Pause and steps).
    this.pausers = new Set();
    // The inside view: its form (null: hidden), its listeners, its picture.
    this.insideForm = null;
    this.insideListeners = [];
    this.insideImage = null;
    this.insideDrawnAt = -Infinity;
    // Its drawing module: null until asked for, then "fetching", "ready" or
    // "failed" (insideError says why); fn(state) of onInsideState with each.
    this.insideState = null;
    this.insideError = null;
    this.insideStateListeners = [];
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
    if (screen) this.show(screen);
    if (this.insideForm) this.drawInside(true);
    // Timers are whole milliseconds: one that came early would only be set
    // again.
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

  // The one place where a picture of the screen is taken and drawn: the
  // last retrace's, as scan() gives it, copied out of the module's memory
  // (which the program's next run writes over). Only the box of the pixels
  // that changed since the picture before is drawn again: the canvas holds
  // that picture everywhere else. The turning logo changes a tenth of the
  // screen or so, and the browser composites only what was drawn.
  show(screen) {
    const { width, height } = screen;
    const next = new Uint32Array(screen.rgba.buffer, screen.rgba.byteOffset, width * height);
    let box = { x: 0, y: 0, width, height };
    if (!this.image || this.image.width !== width || this.image.height !== height) {
      this.image = new ImageData(width, height);
      this.pixels = new Uint32Array(this.image.data.buffer);
      this.on.frameSize(width, height);
    } else {
      box = changedBox(this.pixels, next, width, height);
      if (!box) return;
    }
    this.pixels.set(next.subarray(box.y * width, (box.y + box.height) * width), box.y * width);
    this.on.frame(this.image, box);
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

  pause(who = "page") {
    this.holdRun(who);
    if (who === "visitor") this.drawInside();
  }

  // The run paused by `who`, its timer stopped.
  holdRun(who) {
    this.pausers.add(who);
    this.run.pause();
    clearTimeout(this.timer);
    this.timer = 0;
  }

  resume(who = "page") {
    this.pausers.delete(who);
    if (this.pausers.size > 0) return;
    this.run.resume();
    this.begin();
  }

  // ---- The inside view (inside.js), pauses and steps.

  // The inside view shown ("screen", "planes") or hidden (null); its
  // picture drawn at once.
  showInside(form) {
    this.insideForm = form;
    this.run.showInside(form);
    this.insideDrawnAt = -Infinity;
    if (form && this.insideState !== "ready" && this.insideState !== "fetching") this.fetchInside();
    this.drawInside();
  }

  // The drawing module fetched, compiled and given to the run; then the
  // picture of where the program is, if the view is still shown. Failed,
  // the page goes on without the view's picture.
  async fetchInside() {
    this.setInsideState("fetching");
    try {
      await this.run.useInside(await light.compileInside());
    } catch (error) {
      this.insideError = error;
      this.setInsideState("failed");
      return;
    }
    this.setInsideState("ready");
    this.insideDrawnAt = -Infinity;
    this.drawInside();
  }

  setInsideState(state) {
    this.insideState = state;
    for (const fn of this.insideStateListeners) fn(state);
  }

  // fn(state) each time the drawing module's state changes ("fetching",
  // "ready", "failed").
  onInsideState(fn) {
    this.insideStateListeners.push(fn);
  }

  // fn(image, areas) with each new inside picture, an ImageData of 640 x
  // 1024 that changed in the areas ({x, y, width, height}) only.
  onInside(fn) {
    this.insideListeners.push(fn);
  }

  insideWords() {
    return this.run.insideWords();
  }

  // The inside picture when it changed; while the program runs, at most
  // every insideEveryMs. Its drawing in the module is the engine's own time.
  drawInside(running = false) {
    if (!this.insideForm || !this.live) return;
    const began = performance.now();
    if (running && began - this.insideDrawnAt < insideEveryMs) return;
    const picture = this.run.insidePicture();
    this.busyMs += performance.now() - began;
    if (!picture) return;
    this.insideDrawnAt = began;
    const { width, height, rgba, areas } = picture;
    if (!this.insideImage) {
      this.insideImage = new ImageData(width, height);
      this.insidePixels = new Uint32Array(this.insideImage.data.buffer);
    }
    const from = new Uint32Array(rgba.buffer, rgba.byteOffset, width * height);
    for (const a of areas) {
      for (let y = a.y, at = a.y * width + a.x; y < a.y + a.height; ++y, at += width) {
        this.insidePixels.set(from.subarray(at, at + a.width), at);
      }
    }
    for (const fn of this.insideListeners) fn(this.insideImage, areas);
  }

  // Paused by `who` ("page" while the page is hidden, "visitor" by Pause):
  // the program runs only while nobody holds it.
  pausedBy(who) {
    return this.pausers.has(who);
  }

  // A step ("frame", "line", "access"): paused by the visitor, the program
  // run to the step's end and held there, the screen and the inside view
  // drawn as they are then.
  stepBy(kind) {
    if (!this.live) return;
    this.holdRun("visitor");
    const began = performance.now();
    let screen = null;
    try {
      this.run.step(kind);
      screen = this.run.scan();
    } catch (error) {
      this.live = false;
      this.on.failed(error);
    }
    this.busyMs += performance.now() - began;
    if (screen) this.show(screen);
    this.drawInside();
  }

  // The emulated PC at 1/n of real time.
  speed(n) {
    if (this.live) this.run.speed(n);
  }

  async exit() {
    this.live = false;
    clearTimeout(this.timer);
    this.timer = 0;
  }
}

// The smallest box (x, y, width, height) that holds every pixel in which
// two pictures of the same size differ; null when they are the same. The
// first and the last pixels that differ give its top and bottom rows; each
// row between them is looked at only outside the box found so far.
function changedBox(last, next, width, height) {
  const count = width * height;
  let first = 0;
  while (first < count && last[first] === next[first]) ++first;
  if (first === count) return null;
  let end = count - 1;
  while (last[end] === next[end]) --end;
  const top = Math.floor(first / width);
  const bottom = Math.floor(end / width);
  let left = Math.min(first - top * width, end - bottom * width);
  let right = Math.max(first - top * width, end - bottom * width);
  for (let row = top * width; row <= bottom * width; row += width) {
    for (let i = row, stop = row + left; i < stop; ++i) {
      if (last[i] !== next[i]) {
        left = i - row;
        break;
      }
    }
    for (let i = row + width - 1, stop = row + right; i > stop; --i) {
      if (last[i] !== next[i]) {
        right = i - row;
        break;
      }
    }
  }
  return { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}
