// ZOL3D.COM from the web page's bundle in two implementations of DOS and the
// VGA that nobody here wrote, run headless in node: the wasm DOSBox that the
// page runs, and DOSBox-X. Each frame they show must equal zol3d-capture's
// picture of the same state, pixel for pixel; and the exit sequence must
// show the end screen of the tests' fixture, ZOL.COM's note, and wait for
// its key. ZOL_BACKENDS (dosbox, dosboxX,
// comma-separated) chooses the backends; both by default.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const { describe, test } = require("node:test");
const support = require("./support");

require("emulators");
emulators.pathPrefix = path.join(path.dirname(require.resolve("emulators")), "/");

const backends = [
  { key: "dosbox", name: "wasm DOSBox", start: (init) => emulators.dosboxNode(init), textSize: "640x400" },
  { key: "dosboxX", name: "DOSBox-X", start: (init) => emulators.dosboxXNode(init), textSize: "720x400" },
].filter((b) => (process.env.ZOL_BACKENDS || "dosbox,dosboxX").split(",").includes(b.key));

// One emulator running the site's bundle with STEP: the latest frame as DAC
// levels (frames come only when the screen changed) and as the cells of a
// text mode that hold ink, the console text.
async function startEmulator(backend, step) {
  const bundle = support.siteBundle();
  const ci = await backend.start([bundle.bytes, support.configFor(step)]);
  const session = { ci, levels: null, size: "", ink: [], stdout: [] };
  const events = ci.events();
  let frameWidth = ci.width();
  let frameHeight = ci.height();
  events.onFrameSize((w, h) => {
    frameWidth = w;
    frameHeight = h;
  });
  events.onFrame((rgb, rgba) => {
    // The emulator reuses its buffer: what is kept is read now.
    const channels = rgb ? 3 : 4;
    const pixels = rgb || rgba;
    session.size = `${frameWidth}x${frameHeight}`;
    session.levels = support.levelsOfFrame(pixels, frameWidth, frameHeight, channels);
    session.ink = support.inkRows(pixels, frameWidth, frameHeight, channels);
  });
  events.onStdout((text) => session.stdout.push(text));
  return session;
}

function awaitPicture(session, want, what) {
  return support.waitFor(() => {
    if (!session.levels) return { ok: false, reason: `no picture of the logo's size (last frame ${session.size})` };
    const d = support.differences(session.levels, want);
    return d.count === 0 || { ok: false, reason: d.text };
  }, what);
}

// A key pressed and let go at once. (simulateKeyPress stamps the release
// 16 ms ahead; a key sent within those 16 ms, stamped earlier than the
// release, was seen to stop every key after it.)
function press(session, code) {
  session.ci.sendKeyEvent(code, true);
  session.ci.sendKeyEvent(code, false);
}

// Ends the emulator whatever the test's outcome.
async function withEmulator(backend, step, body) {
  const session = await startEmulator(backend, step);
  try {
    await body(session);
  } finally {
    await session.ci.exit();
  }
}

for (const backend of backends) {
  describe(backend.name, () => {
    // The usual step, the largest accepted, a negative one, and one whose
    // angle lies far outside one turn.
    for (const step of ["0.05", "0.29", "-1", "-12345.678"]) {
      test(`the still logo for STEP ${step} equals the capture`, async () => {
        const want = await support.stillLogo(step);
        await withEmulator(backend, step, (session) => awaitPicture(session, want, `the still logo for ${step}`));
      });
    }

    test("single mouse jumps turn the logo one step per axis, as the capture's readings", async () => {
      // Positions as the emulator takes them (0 to 1 across and down), from
      // the reset position in the middle; each jump changes both axes, or
      // only one. The capture's readings move the same ways, since only the
      // direction of each change matters to the program.
      const jumps = [
        [0.8, 0.8],
        [0.3, 0.6],
        [0.3, 0.2],
        [0.9, 0.2],
        [0.1, 0.9],
      ];
      const dos = ([x, y]) => `${Math.round(x * 640)} ${Math.round(y * 200)}`;
      let script = "1 mouse 320 100\n";
      jumps.forEach((jump, k) => (script += `${2 * k + 3} mouse ${dos(jump)}\n`));
      const frames = [2, ...jumps.map((_, k) => 2 * k + 4)];
      const want = await support.capture("0.05", frames[frames.length - 1], script, frames);
      for (let k = 1; k < want.length; ++k) {
        assert.ok(support.differences(want[k].levels, want[k - 1].levels).count > 0, `jump ${k} changes the picture`);
      }
      await withEmulator(backend, "0.05", async (session) => {
        await awaitPicture(session, want[0].levels, "the logo at rest");
        for (const [k, jump] of jumps.entries()) {
          session.ci.sendMouseMotion(...jump);
          await awaitPicture(session, want[k + 1].levels, `the picture after the jump to ${jump}`);
        }
      });
    });

    test("a key ends it: text mode with ZOL.COM's note, the final wait, then the prompt", async () => {
      const note = support.zolNote();
      // The final wait's screen: the end screen with the cursor, in its
      // blink, where the final key's echo is to come, and nothing after it.
      const screen = support.inkOf(support.endScreen().rows({ key: "_", then: "" }));
      const want = await support.stillLogo("0.05");
      await withEmulator(backend, "0.05", async (session) => {
        await awaitPicture(session, want, "the still logo");
        const before = session.stdout.length;
        press(session, 32);
        const lines = () => support.consoleLines(session.stdout.slice(before));
        await support.waitFor(
          () => support.includesLines(lines(), note) || { ok: false, reason: JSON.stringify(lines()) },
          "ZOL.COM's note on the console",
        );
        await support.waitFor(() => {
          if (session.size !== backend.textSize) return { ok: false, reason: session.size };
          const differ = support.rowsDiffer(session.ink, screen);
          return !differ || { ok: false, reason: differ };
        }, "text mode with the end screen and the cursor where the final key's echo goes");
        // The next key is the final wait's: it is not typed at the prompt
        // that comes after it. The console shows a line only when it ends,
        // so Enter brings the prompt's line (DOSBox-X puts the echo before
        // it). An Enter that comes while the program is still ending is
        // lost, so it is pressed again until the prompt shows.
        const typed = session.stdout.length;
        press(session, 81);
        const after = () => support.consoleLines(session.stdout.slice(typed));
        const prompt = () => after().some((l) => /^q?C:\\>$/.test(l));
        for (let attempt = 1; !prompt(); ++attempt) {
          press(session, 257);
          try {
            await support.waitFor(() => prompt() || { ok: false, reason: JSON.stringify(after()) },
              "the prompt after the final key", attempt < 10 ? 1000 : 30000);
          } catch (error) {
            if (attempt >= 10) throw error;
          }
        }
        assert.ok(!after().some((l) => /Illegal command/.test(l)), JSON.stringify(after()));
      });
    });
  });
}
