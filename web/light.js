// The page's light engine: this build's ZOL3D.COM and ZOL.COM as the native
// build runs them, the program and the emulated PC compiled to WebAssembly
// (zol3d.wasm, see wasm/). The program's frame loop waits for the vertical
// retrace on a display clock that follows real time (70.09 frames a
// second); where the retrace it waits for lies in the future, its sleep
// (WASI's poll_oneoff) unwinds its stack with binaryen's Asyncify and
// returns here, and advance() rewinds it once that time has come. The
// emulated DOS's programs end the same way: a child's run (ZOL.COM by way
// of COMMAND.COM) unwinds its parent into a buffer of that level, runs on
// the same memory, and its end rewinds the parent.
//
// The clock is this run's own: it stands while the run is paused, so that
// a page hidden for a minute does not come back to a minute of frames.
// A step of the inside view (wasm/inside_view.cpp) unwinds the program the
// same way where it ends (the module's import `hold`), and only the next
// step or the resume rewinds it. The view's picture and words are drawn by
// a second module (zol3d-inside.wasm, wasm/inside_draw.cpp) from the state
// the first gives, copied from the one's memory into the other's.
//
// In the page a classic script (window.zol3dLight); in node a module.
"use strict";

(function (root, factory) {
  const api = factory();
  if (typeof module === "object" && module.exports) module.exports = api;
  else root.zol3dLight = api;
})(typeof self !== "undefined" ? self : this, function () {
  const unwinding = 1;
  const rewinding = 2;

  // A clock behind by more than this (a page that could not draw for a
  // while, a machine too busy) skips the time instead of running the
  // frames it missed all at once.
  const maxLagNs = 100e6;

  // The console's bytes as code page 437 shows them: ASCII as it is, the
  // rest by the table's upper half.
  const cp437High =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" +
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

  function cp437(bytes) {
    let text = "";
    for (const b of bytes) text += b < 128 ? String.fromCharCode(b) : cp437High[b - 128];
    return text;
  }

  // Compiles zol3d.wasm, or the inside view's zol3d-inside.wasm, from a
  // URL (streamed where the server says application/wasm) or from its
  // bytes.
  async function compile(source) {
    if (typeof source !== "string") return WebAssembly.compile(source);
    const response = fetch(source);
    if (WebAssembly.compileStreaming) {
      try {
        return await WebAssembly.compileStreaming(response);
      } catch (error) {
        if (!(error instanceof TypeError)) throw error;  // a wrong MIME type: compiled from the bytes
      }
    }
    const answer = await response;
    if (!answer.ok) throw new Error(source + ": " + answer.status);
    return WebAssembly.compile(await answer.arrayBuffer());
  }

  const now = typeof performance !== "undefined" ? () => performance.now() : () => Date.now();

  // A module instance's memory, as bytes and as a DataView; the bytes'
  // array is made again only when the memory has grown.
  class ModuleMemory {
    bytes() {
      const buffer = this.exports.memory.buffer;
      if (!this.memoryBytes || this.memoryBytes.buffer !== buffer) this.memoryBytes = new Uint8Array(buffer);
      return this.memoryBytes;
    }

    view() {
      return new DataView(this.exports.memory.buffer);
    }
  }

  // One run of the program, from power-on to its end, on an instance of its
  // own. `on` takes the run's events, each called after advance() has
  // returned: modeSet(mode) after each BIOS mode set, consoleLine(text) for
  // each line the console shows, exit(code) when the program has ended.
  class Run extends ModuleMemory {
    constructor(on, clock) {
      super();
      this.on = on;
      this.now = clock;
      this.events = [];
      // The program's levels: the program itself, then each child it runs.
      // A suspended level is rewound where it stopped when it runs again.
      this.levels = [];
      this.reason = null;
      this.childCode = 0;
      this.wakeNs = null;
      this.ended = false;
      this.exitCode = null;
      // This run's clock in ms: real time less the time it was paused.
      this.pausedMs = 0;
      this.pausedSince = null;
      this.originMs = clock();
      this.headStartNs = 0;
      this.clockRead = false;
      this.memoryBytes = null;
      // A step's: the program held where the step ended; running to it.
      this.held = false;
      this.stepping = false;
      this.stepped = false;
      // The inside view's drawing module's instance, once given.
      this.drawer = null;
    }

    // The clock in ns; from its first reading by the program on, ahead by
    // the head start (see start()).
    clockNs() {
      const t = (this.pausedSince !== null ? this.pausedSince : this.now()) - this.originMs - this.pausedMs;
      return Math.round(t * 1e6) + (this.clockRead ? this.headStartNs : 0);
    }

    pause() {
      if (this.pausedSince === null) this.pausedSince = this.now();
    }

    resume() {
      if (this.pausedSince === null) return;
      this.pausedMs += this.now() - this.pausedSince;
      this.pausedSince = null;
      this.release();
    }

    get paused() {
      return this.pausedSince !== null;
    }

    imports() {
      const run = this;
      return {
        wasi_snapshot_preview1: {
          clock_time_get(id, precision, at) {
            const ns = id === 0 ? BigInt(Date.now()) * 1000000n : BigInt(run.clockNs());
            if (id !== 0) run.clockRead = true;
            run.view().setBigUint64(at, ns, true);
            return 0;
          },
          poll_oneoff(subscriptions, events, count, eventCount) {
            return run.pollOneoff(subscriptions, events, count, eventCount);
          },
        },
        zol: {
          call_program(program, argc, argv) {
            if (run.exports.asyncify_get_state() === rewinding) {
              run.exports.asyncify_stop_rewind();
              return run.childCode;
            }
            run.unwind({ kind: "call", program, argc, argv });
            return 0;
          },
          end_program(code) {
            run.unwind({ kind: "end", code });
          },
          console_line(at, length) {
            const text = cp437(run.bytes().subarray(at, at + length));
            run.events.push(() => run.on.consoleLine && run.on.consoleLine(text));
          },
          mode_set(mode) {
            run.events.push(() => run.on.modeSet && run.on.modeSet(mode));
          },
          hold() {
            run.holdImport();
          },
        },
      };
    }

    // The clock's sleep: each subscription a clock's (the display clock
    // sleeps until an absolute time). Answered at once when its time has
    // come; otherwise the program is unwound until then, and the call is
    // answered when advance() rewinds it.
    pollOneoff(subscriptions, events, count, eventCount) {
      const view = this.view();
      if (this.exports.asyncify_get_state() === rewinding) {
        this.exports.asyncify_stop_rewind();
      } else {
        let dueNs = -Infinity;
        for (let i = 0; i < count; ++i) {
          const at = subscriptions + 48 * i;
          if (view.getUint8(at + 8) !== 0) return 58;  // ENOTSUP: only clocks here
          const timeout = Number(view.getBigUint64(at + 24, true));
          const absolute = (view.getUint16(at + 40, true) & 1) !== 0;
          dueNs = Math.max(dueNs, absolute ? timeout : this.clockNs() + timeout);
        }
        if (dueNs > this.clockNs() && !this.stepping) {
          this.unwind({ kind: "sleep", dueNs });
          return 0;
        }
      }
      for (let i = 0; i < count; ++i) {
        const from = subscriptions + 48 * i;
        const to = events + 32 * i;
        view.setBigUint64(to, view.getBigUint64(from, true), true);
        view.setUint16(to + 8, 0, true);
        view.setUint8(to + 10, 0);
      }
      view.setUint32(eventCount, count, true);
      return 0;
    }

    unwind(reason) {
      const level = this.levels[this.levels.length - 1];
      const view = this.view();
      view.setUint32(level.buffer, level.buffer + 8, true);
      view.setUint32(level.buffer + 4, level.buffer + this.unwindBytes, true);
      this.reason = reason;
      this.exports.asyncify_start_unwind(level.buffer);
    }

    pushLevel(enter) {
      const depth = this.levels.length;
      if (depth >= this.exports.zol_unwind_levels()) throw new Error("programs nested too deep");
      this.levels.push({ enter, buffer: this.exports.zol_unwind_buffer(depth), suspended: false });
    }

    // Runs the program up to the present of its clock: until it sleeps
    // until a time still to come, or ends. Then the events it gave.
    advance() {
      try {
        this.runUntilAhead();
      } finally {
        for (const event of this.events.splice(0)) event();
      }
    }

    runUntilAhead() {
      while (!this.ended && !this.held) {
        if (this.wakeNs !== null && !this.stepping) {
          const late = this.clockNs() - this.wakeNs;
          if (late < 0) return;
          if (late > maxLagNs) this.pausedMs += (late - maxLagNs) / 1e6;
        }
        this.wakeNs = null;
        const level = this.levels[this.levels.length - 1];
        if (level.suspended) this.exports.asyncify_start_rewind(level.buffer);
        level.suspended = false;
        level.enter();
        if (this.exports.asyncify_get_state() !== unwinding) {
          throw new Error("the program returned without ending");
        }
        this.exports.asyncify_stop_unwind();
        const reason = this.reason;
        this.reason = null;
        if (reason.kind === "sleep") {
          level.suspended = true;
          this.wakeNs = reason.dueNs;
        } else if (reason.kind === "hold") {
          level.suspended = true;
          this.held = true;
        } else if (reason.kind === "call") {
          level.suspended = true;
          const { program, argc, argv } = reason;
          this.pushLevel(() => this.exports.zol_enter(program, argc, argv));
        } else {
          this.levels.pop();
          if (this.levels.length === 0) {
            this.ended = true;
            this.exitCode = reason.code;
            this.events.push(() => this.on.exit && this.on.exit(reason.code));
          } else {
            this.childCode = reason.code;
          }
        }
      }
    }

    // The time until the program wants to run again, in ms (0: now; null:
    // it has ended, or a step holds it).
    msUntilDue() {
      if (this.ended || this.held) return null;
      if (this.wakeNs === null) return 0;
      return Math.max(0, (this.wakeNs - this.clockNs()) / 1e6);
    }

    // The mouse driver's position (0-639 across, 0-199 down) and buttons
    // (bit 0 left, 1 right, 2 middle).
    mouse(x, y, buttons) {
      if (!this.ended) this.exports.zol_mouse(x, y, buttons);
    }

    // A key of a PC keyboard pressed or let go: its set-1 make code and
    // whether it is one of the keys sent with E0h.
    key(code, e0, released) {
      if (!this.ended) this.exports.zol_key(code, e0 ? 1 : 0, released ? 1 : 0);
    }

    // The screen as the last vertical retrace showed it: {width, height,
    // rgba} when it changed since the last scan (rgba a view into the
    // module's memory, valid until the program runs again), null when it
    // did not.
    scan() {
      if (!this.exports.zol_scan()) return null;
      const width = this.exports.zol_width();
      const height = this.exports.zol_height();
      const at = this.exports.zol_pixels();
      return { width, height, rgba: new Uint8ClampedArray(this.exports.memory.buffer, at, width * height * 4) };
    }

    // ---- The inside view, the steps and the speed (wasm/inside_view.cpp).

    // The inside view shown, video memory as "screen" or "planes", or
    // hidden (null): while hidden, the machine neither logs nor follows
    // the frames.
    showInside(form) {
      if (!this.ended) this.exports.zol_inside_show(insideForms[form] || 0);
    }

    // The inside view's drawing (zol3d-inside.wasm, wasm/inside_draw.cpp):
    // a module of its own, fetched when the view is first opened, with an
    // instance for this run. Until it is given, the view has no picture
    // and no words.
    async useInside(module) {
      if (!this.drawer) this.drawer = await Drawer.start(module);
    }

    // The state the picture is drawn from (wasm/inside_state.h), copied
    // from this module's memory into the drawing module's; false while the
    // view is hidden.
    giveInsideState() {
      const at = this.exports.zol_inside_state();
      if (!at) return false;
      const size = this.exports.zol_inside_state_size();
      const to = this.drawer.exports.zol_inside_buffer(size);
      this.drawer.bytes().set(this.bytes().subarray(at, at + size), to);
      return true;
    }

    // The inside picture of where the program is, {width, height, rgba,
    // areas} (rgba a view into the drawing module's memory, valid until the
    // next picture; areas, each {x, y, width, height}, where it was drawn
    // again, the rest as it was), when it changed since the last; null when
    // it did not, the view is hidden or its drawing module not given.
    insidePicture() {
      if (this.ended || !this.drawer || !this.exports.zol_inside_changed() || !this.giveInsideState()) return null;
      const draw = this.drawer.exports;
      if (!draw.zol_inside_draw()) return null;
      const width = draw.zol_inside_width();
      const height = draw.zol_inside_height();
      const at = draw.zol_inside_pixels();
      const count = draw.zol_inside_area_count();
      const numbers = new Int32Array(draw.memory.buffer, draw.zol_inside_areas(), 4 * count);
      const areas = [];
      for (let i = 0; i < numbers.length; i += 4) {
        areas.push({ x: numbers[i], y: numbers[i + 1], width: numbers[i + 2], height: numbers[i + 3] });
      }
      return { width, height, rgba: new Uint8ClampedArray(draw.memory.buffer, at, width * height * 4), areas };
    }

    // The inside picture's words, a line each: the frame's counts, the
    // registers, the last accesses ("" while the view is hidden or its
    // drawing module not given).
    insideWords() {
      if (this.ended || !this.drawer || !this.giveInsideState()) return "";
      const at = this.drawer.exports.zol_inside_words();
      return cp437(this.drawer.bytes().subarray(at, at + this.drawer.exports.zol_inside_words_size()));
    }

    // The frame on its way, as the inside picture numbers it.
    get frame() {
      return this.exports.zol_frame();
    }

    // A step: the run paused (its clock stands), the program run to the
    // next frame boundary ("frame"), the return of its next drawLine
    // ("line") or its next port write or store ("access"), and held there
    // until the next step or the resume. Sleeps on the way are answered at
    // once: a step is no time of the program's.
    step(kind) {
      if (this.ended) return;
      this.pause();
      this.exports.zol_step(stepKinds[kind]);
      this.held = false;
      this.stepping = true;
      this.stepped = true;
      try {
        this.advance();
      } finally {
        this.stepping = false;
      }
    }

    // The emulated PC at 1/n of real time (1 to 64), from now on: a sleep
    // at the old pace ends now.
    speed(n) {
      if (this.ended) return;
      this.exports.zol_speed(n);
      if (this.wakeNs !== null) this.wakeNs = this.clockNs();
    }

    // The hold of a step ends (at the resume): the program goes on from
    // there, on a clock that takes up real time afresh.
    release() {
      if (!this.stepped || this.ended) return;
      this.exports.zol_step(0);
      this.exports.zol_restart_clock();
      this.held = false;
      this.stepped = false;
    }

    // The module's hold: the program is unwound, to be rewound by the next
    // step or the resume.
    holdImport() {
      if (this.exports.asyncify_get_state() === rewinding) {
        this.exports.asyncify_stop_rewind();
        return;
      }
      this.unwind({ kind: "hold" });
    }
  }

  // An instance of the inside view's drawing module.
  class Drawer extends ModuleMemory {
    static async start(module) {
      const drawer = new Drawer();
      const instance = await WebAssembly.instantiate(module, {
        wasi_snapshot_preview1: outputImports(drawer),
      });
      drawer.exports = instance.exports;
      drawer.exports._initialize();
      return drawer;
    }
  }

  // The C library's output, which the drawing module links (its printf
  // writes a message on standard error before an abort): standard error to
  // the console; nothing else is open.
  function outputImports(run) {
    const badFile = 8;  // EBADF
    return {
      fd_write(fd, iovs, count, written) {
        if (fd !== 2) return badFile;
        const view = run.view();
        let bytes = 0;
        let text = "";
        for (let i = 0; i < count; ++i) {
          const at = view.getUint32(iovs + 8 * i, true);
          const length = view.getUint32(iovs + 8 * i + 4, true);
          text += cp437(run.bytes().subarray(at, at + length));
          bytes += length;
        }
        if (typeof console !== "undefined") console.error(text);
        view.setUint32(written, bytes, true);
        return 0;
      },
      fd_close: () => badFile,
      fd_seek: () => badFile,
    };
  }

  const insideForms = { screen: 1, planes: 2 };
  const stepKinds = { frame: 1, line: 2, access: 3 };

  // Starts the program with the command line's argument (the step) on a new
  // instance of the compiled module; the first advance() runs it. The clock
  // is real time in ms (performance.now()), or options.clock, which a test
  // moves on by hand. options.headStartMs sets the clock that far ahead
  // right after the program's first reading of it: the emulated PC takes
  // the origin of its display clock there (at the first read of Input
  // Status 1), so that its first waits for the display, as far as they fall
  // within the head start, are due at once. options.inside, the compiled
  // drawing module of the inside view, gives it at once (Run.useInside).
  async function start(module, argument, on = {}, options = {}) {
    const clock = options.clock || now;
    const run = new Run(on, clock);
    if (options.inside) await run.useInside(options.inside);
    const instance = await WebAssembly.instantiate(module, run.imports());
    run.exports = instance.exports;
    run.exports._initialize();
    run.unwindBytes = run.exports.zol_unwind_bytes();
    const text = new TextEncoder().encode(argument);
    if (text.length >= run.exports.zol_argument_size()) throw new Error("the argument is too long");
    const at = run.exports.zol_argument();
    run.bytes().set(text, at);
    run.bytes()[at + text.length] = 0;
    run.originMs = clock();
    run.headStartNs = Math.round((options.headStartMs || 0) * 1e6);
    run.pushLevel(() => run.exports.zol_start());
    return run;
  }

  return { compile, start };
});
