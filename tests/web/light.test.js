// The page's light engine (zol3d.wasm under web/light.js) in node, on a
// clock of the test's own that moves from one vertical retrace to the next:
// every frame it shows, the logo's and the text screen's alike, must equal
// zol3d-capture's frame of the same number, pixel for pixel in RGB, for the
// page's cases: still logos, pointer jumps, the zoom to both of its limits,
// touches at the picture's edges, a refused step, and the exit sequence with
// ZOL.COM's note, the cursor blinking, and the final key that ends the run;
// and the text screen's cells are the end screen of the tests' fixture.
// The native capture's sine and cosine are glibc's, the module's wasi-libc's;
// its long double is no x87 type. A frame that either changed would differ.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const { describe, test } = require("node:test");
const light = require("../../web/light.js");
const support = require("./support");

let compiled = null;
function module() {
  if (!compiled) compiled = light.compile(fs.readFileSync(support.build.wasm));
  return compiled;
}

// The inside view's drawing module, given to each run of the view's tests.
let compiledInside = null;
function insideModule() {
  if (!compiledInside) compiledInside = light.compile(fs.readFileSync(support.build.insideWasm));
  return compiledInside;
}

// The capture's frame F is the picture after flip F; the program reads the
// input given for frame F at its poll F. On the engine's retrace clock the
// poll of frame F comes in the (F + 1)th run up to a retrace (the start-up
// waits for one retrace before the first poll, as the double buffer is set
// up), and the retrace that shows flip F ends the (F + 2)th. A refused
// step goes to the exit sequence without that wait: there the capture's
// frame F is the Fth retrace of the final wait, at the end of the
// (F + 1)th run.
const inputLead = 1;
const logoLag = 2;
const refusedLag = 1;

// The PC keyboard's keys the cases type: make code and E0h.
const keys = { Space: [0x39, false], Escape: [0x01, false], q: [0x10, false], Enter: [0x1c, false] };
const buttonBits = { left: 1, right: 2, middle: 4 };

// A case's input, by frame: ["mouse", x, y, ...buttons] or ["key", name].
function scriptOf(input) {
  return input
    .map(([frame, kind, ...rest]) => (kind === "key" ? `${frame} key ${rest[0]}` : `${frame} mouse ${rest.join(" ")}`))
    .join("\n") + "\n";
}

// The engine's run of STEP with the input for `frames` frames: the picture
// of each frame (index 1 on), RGB; the modes it set, the console's lines
// and its end.
async function engineRun(step, frames, input, pictureLag = logoLag) {
  let clock = 0;
  const seen = { modes: [], lines: [], exit: null };
  const run = await light.start(await module(), step, {
    modeSet: (mode) => seen.modes.push(mode),
    consoleLine: (text) => seen.lines.push(text),
    exit: (code) => (seen.exit = code),
  }, { clock: () => clock });
  const pictures = [null];
  let last = null;
  for (let advance = 1; advance <= frames + pictureLag && !run.ended; ++advance) {
    giveInput(run, input, advance - inputLead);
    // A little past the time asked for: the clock is in ms, the program's
    // in ns.
    clock += run.msUntilDue() + 1e-6;
    run.advance();
    const screen = run.scan();
    if (screen) {
      const rgb = Buffer.alloc(screen.width * screen.height * 3);
      for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
        rgb[i] = screen.rgba[j];
        rgb[i + 1] = screen.rgba[j + 1];
        rgb[i + 2] = screen.rgba[j + 2];
      }
      last = { width: screen.width, height: screen.height, rgb };
    }
    if (advance > pictureLag) pictures.push(last);
  }
  return { pictures, run, ...seen };
}

function samePicture(got, want, what) {
  assert.ok(got, `${what}: no picture`);
  assert.equal(`${got.width}x${got.height}`, `${want.width}x${want.height}`, what);
  if (got.rgb.equals(want.rgb)) return;
  let count = 0;
  let first = "";
  for (let i = 0; i < want.rgb.length; i += 3) {
    if (got.rgb[i] !== want.rgb[i] || got.rgb[i + 1] !== want.rgb[i + 1] || got.rgb[i + 2] !== want.rgb[i + 2]) {
      if (!first) first = ` first at (${(i / 3) % want.width},${Math.floor(i / 3 / want.width)})`;
      ++count;
    }
  }
  assert.fail(`${what}: ${count} of ${want.width * want.height} pixels differ,${first}`);
}

// Every frame from `from` to `to` of the engine against the capture's.
async function compareFrames(step, input, from, to, pictureLag = logoLag) {
  const numbers = [];
  for (let f = from; f <= to; ++f) numbers.push(f);
  const want = await support.capturePictures(step, to, scriptOf(input), numbers);
  const got = await engineRun(step, to, input, pictureLag);
  numbers.forEach((f, k) => samePicture(got.pictures[f], want[k], `frame ${f}`));
  return got;
}

// The frames of the text mode show the end screen, cell for cell: the
// cursor where the final key's echo goes, in both halves of its blink, and
// nothing after it.
function expectEndScreen(pictures) {
  const end = support.endScreen();
  const on = support.inkOf(end.rows({ key: "_", then: "" }));
  const off = support.inkOf(end.rows({ key: " ", then: "" }));
  const phases = new Set();
  for (const p of pictures) {
    if (!p || p.width !== 720) continue;
    const ink = support.inkRows(p.rgb, p.width, p.height, 3);
    const phase = !support.rowsDiffer(ink, on) ? "on" : !support.rowsDiffer(ink, off) ? "off" : null;
    assert.ok(phase, support.rowsDiffer(ink, off));
    phases.add(phase);
  }
  assert.deepEqual([...phases].sort(), ["off", "on"], "the cursor in both halves of its blink");
}

describe("the light engine's frames equal the capture's", () => {
  // The usual step, the largest accepted, a negative one, one whose angle
  // lies far outside one turn, and the page's others.
  for (const step of ["0.05", "0.29", "-1", "-12345.678", "1e-2", "+0.05", "0.1"]) {
    test(`the still logo for STEP ${step}`, async () => {
      await compareFrames(step, [], 1, 4);
    });
  }

  test("pointer jumps with the middle button held, the left button to 707, the right one to -4, let go", async () => {
    const input = [
      [1, "mouse", 320, 100],
      [3, "mouse", 500, 150],
      [5, "mouse", 200, 50, "middle"],
      [6, "mouse", 200, 50],
      [7, "mouse", 200, 50, "left"],
      [40, "mouse", 200, 50, "right"],
      [130, "mouse", 200, 50],
    ];
    await compareFrames("0.05", input, 1, 132);
  });

  test("the phone's drags to the picture's edges and its zoom", async () => {
    const input = [
      [1, "mouse", 320, 100],
      [3, "mouse", 160, 50],
      [5, "mouse", 480, 120],
      [7, "mouse", 256, 180],
      [9, "mouse", 639, 199],
      [11, "mouse", 0, 0],
      [13, "mouse", 608, 194, "left"],
      [48, "mouse", 608, 194, "right"],
      [142, "mouse", 608, 194],
    ];
    await compareFrames("-0.29", input, 1, 144);
  });

  test("a long walk of the pointer with the buttons now and then: 2,000 frames, a turn on either axis or both at each", async () => {
    // Each frame's reading a pseudo-random place, so that the angles take
    // thousands of values (and their sines and cosines with them); the
    // left or right button held for a while now and then.
    let seed = 12345;
    const random = (n) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return Math.floor((seed / 2147483648) * n);
    };
    const input = [];
    let buttons = [];
    for (let frame = 1; frame <= 2000; ++frame) {
      if (frame % 50 === 0) buttons = [[], ["left"], ["right"]][random(3)];
      input.push([frame, "mouse", random(640), random(200), ...buttons]);
    }
    await compareFrames("0.05", input, 1, 2000);
  });

  test("a key: the exit sequence's text screen with ZOL.COM's note and the blinking cursor, then the final key ends the run", async () => {
    // The cursor blinks every 16 frames: 40 frames of the wait show both.
    const input = [
      [4, "key", "Space"],
      [48, "key", "q"],
    ];
    const got = await compareFrames("0.05", input, 1, 47);
    assert.deepEqual(got.modes, [0x13, 0x03]);
    assert.ok(support.includesLines(got.lines, support.zolNote()), JSON.stringify(got.lines));
    expectEndScreen(got.pictures);
    const ended = await engineRun("0.05", 52, input);
    assert.equal(ended.exit, 0, "the final key ends the program with 0");
    assert.equal(ended.run.ended, true);
  });

  test("a refused step: no logo, the note's text screen at once", async () => {
    const got = await compareFrames("0.3", [], 1, 40, refusedLag);
    assert.deepEqual(got.modes, [0x03]);
    assert.ok(support.includesLines(got.lines, support.zolNote()), JSON.stringify(got.lines));
    expectEndScreen(got.pictures);
  });
});

// The inside view on the engine: the run stepped from a frame boundary to
// the next, its picture at each of them against zol3d-capture --inside's of
// the same frame, byte for byte, in both forms. Input for frame F comes
// while the run is held where the capture's script gives it: in the logo
// at poll F, where the frame just shown is F - 1; in the final key wait at
// the end of F, after its retrace.
async function insideRun(step, options = {}) {
  const seen = { modes: [], exit: null };
  let clock = 0;
  const run = await light.start(await module(), step, {
    modeSet: (mode) => seen.modes.push(mode),
    exit: (code) => (seen.exit = code),
  }, { clock: () => clock, inside: await insideModule() });
  if (options.form !== null) run.showInside(options.form || "screen");
  return {
    run,
    seen,
    // Moves the run's own clock on by ms and runs it up to then.
    advanceBy(ms) {
      clock += ms;
      run.advance();
    },
    // The frame whose commands are due where the run is held.
    commandsFrame: () => (seen.modes.includes(0x03) ? run.frame : run.frame + 1),
  };
}

function giveInput(run, input, frame) {
  for (const [f, kind, ...rest] of input) {
    if (f !== frame) continue;
    if (kind === "key") {
      run.key(...keys[rest[0]], false);
      run.key(...keys[rest[0]], true);
    } else {
      const [x, y, ...buttons] = rest;
      run.mouse(x, y, buttons.reduce((bits, b) => bits | buttonBits[b], 0));
    }
  }
}

// The inside picture as {width, height, rgb}, in the form shown.
function insideRgb(run) {
  const picture = run.insidePicture();
  assert.ok(picture, "an inside picture");
  const rgb = Buffer.alloc(picture.width * picture.height * 3);
  for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
    rgb[i] = picture.rgba[j];
    rgb[i + 1] = picture.rgba[j + 1];
    rgb[i + 2] = picture.rgba[j + 2];
  }
  return { width: picture.width, height: picture.height, rgb };
}

// Both forms of the inside picture where the run is held, against the
// capture's.
function sameInside(run, want, what) {
  for (const form of ["screen", "planes"]) {
    run.showInside(form);
    samePicture(insideRgb(run), want[form], `${what}, ${form}`);
  }
}

// The counts of the picture's words: {frame, "lines drawn", "port writes", ...}.
function countsOf(words) {
  const counts = {};
  for (const line of words.split("\n")) {
    const found = /^(frame|lines drawn|port writes|stores|fills|retraces waited) (\d+)$/.exec(line);
    if (found) counts[found[1]] = Number(found[2]);
  }
  assert.equal(Object.keys(counts).length, 6, words);
  return counts;
}

// The newest access in the picture's words.
function newestAccess(words) {
  const lines = words.trimEnd().split("\n");
  return lines[lines.length - 1];
}

describe("the light engine's inside view equals the capture's", () => {
  const cases = [
    {
      name: "the logo at rest, turned by the pointer and zoomed by both buttons",
      step: "0.05",
      frames: 12,
      input: [[2, "mouse", 400, 120], [4, "mouse", 100, 30], [6, "mouse", 100, 30, "left"], [9, "mouse", 100, 30, "right"], [11, "mouse", 100, 30]],
    },
    {
      name: "a key: the exit sequence, the final key wait's text screen, the final key",
      step: "0.05",
      frames: 12,
      input: [[3, "key", "Space"], [8, "key", "q"]],
      last: 8,
    },
    { name: "a refused step: the final key wait at once", step: "0.3", frames: 4, input: [] },
  ];
  for (const c of cases) {
    test(`Step frame, frame by frame: ${c.name}`, async () => {
      const last = c.last || c.frames;
      const numbers = Array.from({ length: last }, (_, k) => k + 1);
      const want = await support.captureInside(c.step, c.frames, scriptOf(c.input), numbers);
      const { run, commandsFrame } = await insideRun(c.step);
      for (let before = null; !run.ended; before = run.frame) {
        run.step("frame");
        if (run.ended) break;
        assert.equal(run.held, true, "held at the boundary");
        if (before !== null) assert.equal(run.frame, before + 1, "one frame a step");
        if (want.pictures.has(run.frame)) sameInside(run, want.pictures.get(run.frame), `frame ${run.frame}`);
        giveInput(run, c.input, commandsFrame());
        if (run.frame === c.frames) break;
      }
      assert.equal(run.ended, c.last !== undefined, "the final key ends the run");
    });
  }

  test("Step line K times from a frame's start: the capture's 'F stop K', the pointer moved before", async () => {
    const input = [[2, "mouse", 400, 120], [3, "mouse", 100, 30]];
    for (const [frame, lines] of [[3, 1], [4, 37], [5, 84]]) {
      const script = scriptOf(input) + `${frame} stop ${lines}\n`;
      const want = await support.captureInside("0.05", 10, script, [frame]);
      const { run, commandsFrame } = await insideRun("0.05");
      while (commandsFrame() !== frame) {
        run.step("frame");
        giveInput(run, input, commandsFrame());
      }
      for (let k = 1; k <= lines; ++k) {
        run.step("line");
        assert.equal(countsOf(run.insideWords())["lines drawn"], k, `line ${k}`);
      }
      assert.equal(run.frame, frame);
      sameInside(run, want.pictures.get(frame), `frame ${frame} stopped after ${lines} lines`);
    }
  });

  test("Step access: one port write or store a step, each the capture's trace's next of the frame", async () => {
    const frame = 3;
    const want = await support.captureInside("0.05", frame, "", [frame]);
    const accesses = want.trace.get(frame).filter((line) => /^(out|store|fill) /.test(line));
    const { run, commandsFrame } = await insideRun("0.05");
    while (commandsFrame() !== frame) run.step("frame");
    const steps = 60;
    assert.ok(accesses.length > steps, `${accesses.length} accesses in the frame`);
    for (let n = 1; n <= steps; ++n) {
      run.step("access");
      const words = run.insideWords();
      const counts = countsOf(words);
      assert.equal(counts["port writes"] + counts.stores + counts.fills, n, `access ${n}`);
      assert.equal(newestAccess(words), accesses[n - 1], `access ${n}`);
    }
    // The rest of the frame as the capture has it.
    run.step("frame");
    assert.equal(run.frame, frame);
    sameInside(run, want.pictures.get(frame), `frame ${frame} after its accesses one by one`);
  });

  test("shown after frames run hidden, the view follows exactly from the next frame on; hidden again, it has nothing", async () => {
    const want = await support.captureInside("0.05", 8, "", [4, 5, 6]);
    const { run, advanceBy } = await insideRun("0.05", { form: null });
    while (run.frame < 4) advanceBy(run.msUntilDue() + 1e-6);
    assert.equal(run.insidePicture(), null);
    assert.equal(run.insideWords(), "");
    // Shown late in frame 4, whose accesses so far were not logged.
    run.showInside("screen");
    run.step("frame");
    assert.equal(run.frame, 4);
    const partial = insideRgb(run);
    assert.ok(!partial.rgb.equals(want.pictures.get(4).screen.rgb), "frame 4 holds only what came after the view was shown");
    for (const frame of [5, 6]) {
      run.step("frame");
      assert.equal(run.frame, frame);
      sameInside(run, want.pictures.get(frame), `frame ${frame}`);
    }
    run.showInside(null);
    assert.equal(run.insidePicture(), null);
    assert.equal(run.insideWords(), "");
  });

  test("the speed: 1/n of real time on the run's clock; after a pause and steps, the clock goes on from where it stood", async () => {
    const { run, advanceBy } = await insideRun("0.05", { form: null });
    // Frames begun over a second of the run's clock, in steps of a ms.
    const framesOver = (ms) => {
      const first = run.frame;
      for (let t = 0; t < ms; ++t) advanceBy(1);
      return run.frame - first;
    };
    framesOver(100);
    const second = 1000;
    const rates = [];
    for (const n of [1, 4, 64, 1]) {
      run.speed(n);
      rates.push([n, framesOver(second)]);
    }
    for (const [n, count] of rates) assert.ok(Math.abs(count - 70.09 / n) <= 1, `1/${n}: ${count} frames in a second`);
    // Ten steps, then the resume: no catching up, no waiting either.
    run.pause();
    for (let k = 0; k < 10; ++k) run.step("frame");
    run.resume();
    const count = framesOver(second);
    assert.ok(Math.abs(count - 70.09) <= 1, `${count} frames in the second after the resume`);
  });
});
