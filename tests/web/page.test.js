// The web page in headless Chromium, served by web/serve.js, on both of its
// engines: the light one (this build's program on its emulated PC in
// WebAssembly, the default) and DOSBox running ZOL3D.COM (chosen in the
// page). What the page fetches and when, its pictures against
// zol3d-capture's (and so the two engines' against each other), the
// pointer, the buttons, the keys, the step field, touch on a phone, the
// exit sequence's text screen, the state line, and the light engine's
// inside view paused and stepped by mouse and by touch against
// zol3d-capture --inside's pictures; axe-core's audit of each state a
// visitor sees. Each test starts its own server and browser (with a fresh
// profile) and ends them.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const { describe, test } = require("node:test");
const support = require("./support");

// The engines as the page names them in its address, the size of their
// text mode's picture, and what follows the final key.
const engines = [
  { key: "light", name: "the light engine", query: "", textSize: [720, 400] },
  { key: "dosbox", name: "DOSBox", query: "engine=dosbox", textSize: [640, 400] },
];

function address(engine, extra = "") {
  const query = [engine.query, extra].filter(Boolean).join("&");
  return query ? "?" + query : "";
}

// Records, in the page, each session the page starts and its console text.
function recordSessions() {
  window.__zolSessions = [];
  window.addEventListener("zol3d-start", (event) => {
    const session = { session: event.detail, stdout: [] };
    event.detail.onConsole((text) => session.stdout.push(text));
    window.__zolSessions.push(session);
  });
}

// The page at QUERY with its own server and browser, on the device (one of
// support.devices, or a variant), with setup run in the page before its
// own scripts. Every request that leaves the server's origin is refused
// and noted.
async function withPage(query, body, device = support.devices.desktop, setup = null) {
  const server = await support.startServer();
  let browser;
  try {
    browser = await support.startBrowser(device);
    const seen = { outside: [], fetched: new Map(), errors: [] };
    await browser.context.route("**/*", (route) => {
      const url = new URL(route.request().url());
      if (url.origin === server.origin) return route.continue();
      seen.outside.push(url.href);
      return route.abort();
    });
    browser.context.on("response", (response) => {
      const url = new URL(response.url());
      if (url.origin === server.origin) {
        seen.fetched.set(url.pathname, { status: response.status(), encoding: response.headers()["content-encoding"] });
      }
    });
    const page = browser.context.pages()[0] || (await browser.context.newPage());
    page.on("pageerror", (error) => seen.errors.push(error.message));
    if (setup) await page.addInitScript(setup);
    await page.addInitScript(recordSessions);
    await page.addInitScript({
      content: `window.__zolLevelsOfFrame = ${support.levelsOfFrame}; window.__zolInkRows = ${support.inkRows}; ` +
        `window.__zolRowsDiffer = ${support.rowsDiffer};`,
    });
    await page.goto(server.address + query);
    await body(page, seen);
    assert.deepEqual(seen.errors, [], "errors in the page");
    assert.deepEqual(seen.outside, [], "requests that left the page's origin");
  } finally {
    if (browser) await browser.close();
    await server.stop();
  }
}

// The canvas's picture against the wanted DAC levels, compared in the page.
function canvasDifference() {
  const canvas = document.getElementById("dos");
  const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  const levels = window.__zolLevelsOfFrame(pixels, canvas.width, canvas.height, 4);
  if (!levels) return { count: -1, text: `a canvas of ${canvas.width} x ${canvas.height}` };
  let count = 0;
  const first = [];
  for (let i = 0; i < levels.length; ++i) {
    if (levels[i] !== window.__zolWant[i]) {
      if (first.length < 6) first.push(`(${i % 320},${Math.floor(i / 320)}) ${levels[i]} not ${window.__zolWant[i]}`);
      ++count;
    }
  }
  return { count, text: `${count} pixels differ: ${first.join(", ")}` };
}

async function awaitPicture(page, want, what) {
  await page.evaluate((levels) => (window.__zolWant = levels), Array.from(want));
  await support.waitFor(async () => {
    const d = await page.evaluate(canvasDifference);
    return d.count === 0 || { ok: false, reason: d.text };
  }, what);
}

// The final wait's screen, as the cells that hold ink: the end screen with
// the cursor, in its blink, where the final key's echo is to come, and
// nothing after it.
function finalWaitScreen() {
  return support.inkOf(support.endScreen().rows({ key: "_", then: "" }));
}

// The canvas shows the engine's text mode, its cells with ink where `ink`
// has them; or the rows that differ.
function textScreenLike([[width, height], ink]) {
  const canvas = document.getElementById("dos");
  if (canvas.width !== width || canvas.height !== height) return { ok: false, reason: `a canvas of ${canvas.width} x ${canvas.height}` };
  const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  const differ = window.__zolRowsDiffer(window.__zolInkRows(pixels, canvas.width, canvas.height, 4), ink);
  return !differ || { ok: false, reason: differ };
}

// The canvas against RGB pictures of its size (base64), in the page: the
// number of pixels that differ from the nearest of them.
function canvasAgainstPictures(wanted) {
  const canvas = document.getElementById("dos");
  const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  let best = { count: -1, text: "" };
  for (const { width, height, rgb } of wanted) {
    if (canvas.width !== width || canvas.height !== height) {
      if (best.count < 0) best.text = `a canvas of ${canvas.width} x ${canvas.height}, not ${width} x ${height}`;
      continue;
    }
    const bytes = Uint8Array.from(atob(rgb), (c) => c.charCodeAt(0));
    let count = 0;
    for (let i = 0, j = 0; i < bytes.length; i += 3, j += 4) {
      if (pixels[j] !== bytes[i] || pixels[j + 1] !== bytes[i + 1] || pixels[j + 2] !== bytes[i + 2]) ++count;
    }
    if (best.count < 0 || count < best.count) best = { count, text: `${count} pixels differ` };
  }
  return best;
}

// Waits until the canvas equals one of the capture's pictures.
async function awaitScreen(page, pictures, what) {
  const wanted = pictures.map(({ width, height, rgb }) => ({ width, height, rgb: rgb.toString("base64") }));
  await support.waitFor(async () => {
    const d = await page.evaluate(canvasAgainstPictures, wanted);
    return d.count === 0 || { ok: false, reason: d.text };
  }, what);
}

// The capture's text screen after a key at frame 4, in both phases of the
// cursor's blink.
async function noteScreens() {
  const frames = [];
  for (let f = 4; f <= 40; ++f) frames.push(f);
  const pictures = await support.capturePictures("0.05", 40, "4 key\n", frames);
  const distinct = [];
  for (const p of pictures) {
    if (p.width === 720 && !distinct.some((d) => d.rgb.equals(p.rgb))) distinct.push(p);
  }
  assert.equal(distinct.length, 2, "the text screen with the cursor on and off");
  return distinct;
}

function sessionCount(page) {
  return page.evaluate(() => window.__zolSessions.length);
}

async function consoleOf(page, session) {
  return support.consoleLines(await page.evaluate((n) => window.__zolSessions[n]?.stdout ?? [], session));
}

async function awaitConsole(page, session, check, what) {
  await support.waitFor(async () => {
    const lines = await consoleOf(page, session);
    return check(lines) || { ok: false, reason: JSON.stringify(lines.slice(-12)) };
  }, what);
}

// The canvas's place on the page, in page pixels.
async function canvasBox(page) {
  const box = await page.locator("#dos").boundingBox();
  return { ...box, at: (fx, fy) => [box.x + fx * box.width, box.y + fy * box.height] };
}

// The colours of a screenshot of the canvas's box less its edge.
async function shownColours(page) {
  const box = await canvasBox(page);
  const shot = await page.screenshot({ clip: { x: box.x + 2, y: box.y + 2, width: box.width - 4, height: box.height - 4 } });
  return page.evaluate(async (png) => {
    const image = await createImageBitmap(await (await fetch("data:image/png;base64," + png)).blob());
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, image.width, image.height).data;
    const found = new Set();
    for (let i = 0; i < data.length; i += 4) found.add(`${data[i]},${data[i + 1]},${data[i + 2]}`);
    return [...found].sort();
  }, shot.toString("base64"));
}

test("the page comes from its own origin and runs this build's program on the light engine, its DOSBox not fetched; the still logo, sharp, in the largest 4:3 box", async () => {
  const want = await support.stillLogo("0.05");
  const module = fs.readFileSync(support.build.wasm);
  await withPage("", async (page, seen) => {
    await awaitPicture(page, want, "the still logo");
    assert.equal(await page.evaluate(() => window.zol3dPage.engine), "light");
    assert.equal(await page.inputValue("#engine"), "light");
    // This build's module, named after its bytes, and the page's own files,
    // each of its modules among them, sent as Brotli, which Chromium
    // accepts also over http.
    const name = `zol3d-${require("node:crypto").createHash("sha256").update(module).digest("hex").slice(0, 16)}.wasm`;
    assert.ok(fs.readFileSync(`${support.build.site}/${name}`).equals(module), "the site's module is this build's");
    const modules = fs.readdirSync(`${support.build.site}/page`).filter((f) => f.endsWith(".js")).map((f) => "/page/" + f);
    assert.ok(modules.includes("/page/main.js"), `the page's modules: ${modules}`);
    for (const file of ["/", "/light.js", "/zol.css", ...modules, "/" + name]) {
      assert.deepEqual(seen.fetched.get(file), { status: 200, encoding: "br" }, file);
    }
    const missing = [...seen.fetched].filter(([, response]) => response.status !== 200);
    assert.deepEqual(missing, [], "every file the page asked for is the site's");
    // Nothing of DOSBox: neither the emulator nor the bundle.
    const others = [...seen.fetched.keys()].filter((f) => f.startsWith("/emulators/") || f.endsWith(".jsdos"));
    assert.deepEqual(others, []);

    // The largest 4:3 box below the header, scaled without smoothing: the
    // screen's pixels take only the picture's two colours.
    const box = await canvasBox(page);
    const area = await page.locator("#screen").boundingBox();
    assert.ok(Math.abs(box.width * 3 - box.height * 4) <= 4, `4:3: ${box.width} x ${box.height}`);
    assert.ok(
      Math.abs(box.width - area.width) < 1 || Math.abs(box.height - area.height) < 1,
      `fills ${area.width} x ${area.height} one way: ${box.width} x ${box.height}`,
    );
    assert.ok(box.width > 2 * support.width, "shown larger than the picture");
    const lineLevel = Math.max(...want);
    const grey = (lineLevel << 2) | (lineLevel >> 4);
    assert.deepEqual(await shownColours(page), ["0,0,0", `${grey},${grey},${grey}`].sort());
  });
});

test("DOSBox is fetched when chosen: this build's bundle runs ZOL3D.COM, and a pointer jump shows what the light engine showed", async () => {
  const want = await support.capture("0.05", 4, "1 mouse 320 100\n3 mouse 500 150\n", [2, 4]);
  const bundle = support.siteBundle();
  // The bundle holds this build's programs and is named after its bytes.
  assert.deepEqual([...bundle.entries.keys()].sort(), ["ZOL.COM", "ZOL3D.COM"]);
  assert.ok(bundle.entries.get("ZOL3D.COM").equals(fs.readFileSync(support.build.zol3dCom)), "ZOL3D.COM of this build");
  assert.ok(bundle.entries.get("ZOL.COM").equals(fs.readFileSync(support.build.zolCom)), "ZOL.COM of this build");
  assert.equal(bundle.name, `zol-${bundle.hash.slice(0, 16)}.jsdos`);
  await withPage("", async (page, seen) => {
    const pictures = {};
    for (const engine of engines) {
      if (engine.key === "dosbox") {
        assert.ok(![...seen.fetched.keys()].some((f) => f.startsWith("/emulators/")), "no DOSBox before it is chosen");
        await page.selectOption("#engine", "dosbox");
        await support.waitFor(async () => (await sessionCount(page)) === 2, "a second session on DOSBox");
        assert.equal(await page.evaluate(() => window.zol3dPage.engine), "dosbox");
        // The emulator and the bundle, the compressible ones as Brotli.
        assert.deepEqual(seen.fetched.get("/" + bundle.name), { status: 200, encoding: undefined });
        for (const file of ["/emulators/emulators.js", "/emulators/wdosbox.js", "/emulators/wdosbox.wasm"]) {
          assert.deepEqual(seen.fetched.get(file), { status: 200, encoding: "br" }, file);
        }
        await awaitConsole(page, 1, (lines) => lines.includes("C:\\>ZOL3D.COM 0.05"), "the autoexec line");
      }
      await awaitPicture(page, want[0].levels, `the still logo on ${engine.name}`);
      const box = await canvasBox(page);
      await page.mouse.move(...box.at(0.8, 0.8));
      await awaitPicture(page, want[1].levels, `the picture after a jump right and down on ${engine.name}`);
      pictures[engine.key] = await page.evaluate(() => {
        const canvas = document.getElementById("dos");
        return Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data);
      });
      // Back to where the next engine's mouse driver starts.
      await page.mouse.move(...box.at(0.5, 0.5));
    }
    assert.ok(pictures.light.every((v, i) => v === pictures.dosbox[i]), "the two engines' canvases are the same");
  });
});

// Tells the page that it is hidden or shown again, as a browser would
// (headless Chromium keeps every page visible).
function setHidden(hidden) {
  Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
  Object.defineProperty(document, "visibilityState", { value: hidden ? "hidden" : "visible", configurable: true });
  document.dispatchEvent(new Event("visibilitychange"));
}

test("the light engine stands while the page is hidden, its clock too, and goes on where it was when shown", async () => {
  const want = await support.capture("0.05", 4, "1 mouse 320 100\n3 mouse 500 150\n", [2, 4]);
  await withPage("", async (page) => {
    await awaitPicture(page, want[0].levels, "the logo at rest");
    const state = () =>
      page.evaluate(() => ({ clock: window.zol3dPage.session.run.clockNs(), busy: window.zol3dPage.session.busyMs }));
    const wall = () => page.evaluate(() => performance.now());
    await page.evaluate(setHidden, true);
    const hidden = await state();
    const hiddenAt = await wall();
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.deepEqual(await state(), hidden, "nothing runs while hidden");
    const shownAt = await wall();
    await page.evaluate(setHidden, false);
    const box = await canvasBox(page);
    await page.mouse.move(...box.at(0.8, 0.8));
    await awaitPicture(page, want[1].levels, "the picture after a jump right and down, shown again");
    const shown = await state();
    assert.ok(shown.busy > hidden.busy, "it runs again");
    // The time spent hidden is not on the clock: it went on from where it
    // stood, by no more than the time since it was shown again.
    const onClock = (shown.clock - hidden.clock) / 1e6;
    const sinceShown = (await wall()) - shownAt;
    assert.ok(onClock <= sinceShown + 20, `the clock moved ${onClock} ms, ${shownAt - hiddenAt} ms hidden, ${sinceShown} ms shown`);
  });
});

for (const engine of engines) {
  describe(engine.name, () => {
    test("a pointer jump turns the logo one step per axis, a middle button does nothing, the buttons zoom to 707 and -4", async () => {
      // The stages of the capture: at rest, one move right and down, one left
      // and up, the left button held until the zoom stops, the right until it
      // stops at the other end (where the lines are black), then let go.
      const script = "1 mouse 320 100\n3 mouse 500 150\n5 mouse 200 50\n7 mouse 200 50 left\n40 mouse 200 50 right\n130 mouse 200 50\n";
      const want = await support.capture("0.05", 132, script, [2, 4, 6, 39, 129, 132]);
      assert.deepEqual(want.map((w) => w.viewDistance), [500, 500, 500, 707, -4, -4]);
      for (let k = 1; k < 5; ++k) {
        assert.ok(support.differences(want[k].levels, want[k - 1].levels).count > 0, `stage ${k} changes the picture`);
      }
      await withPage(address(engine), async (page) => {
        await awaitPicture(page, want[0].levels, "the logo at rest");
        const box = await canvasBox(page);
        await page.mouse.move(...box.at(0.8, 0.8));
        await awaitPicture(page, want[1].levels, "the picture after a jump right and down");
        // The middle button held through the next jump: had it reached the
        // program (DOSBox takes it for its right button), the zoom would show
        // with the turn.
        await page.mouse.down({ button: "middle" });
        await page.mouse.move(...box.at(0.2, 0.2));
        await awaitPicture(page, want[2].levels, "the picture after a jump left and up, the middle button held");
        await page.mouse.up({ button: "middle" });
        await page.mouse.down({ button: "left" });
        await awaitPicture(page, want[3].levels, "the zoom at 707, the left button held");
        await page.mouse.up({ button: "left" });
        // Only after the visible picture at 707: the black one at -4.
        await page.mouse.down({ button: "right" });
        await awaitPicture(page, want[4].levels, "the zoom at -4, the right button held");
        await page.mouse.up({ button: "right" });
        await awaitPicture(page, want[5].levels, "the buttons let go");
      });
    });

    test("a key brings text mode with ZOL.COM's note, and the final key goes on", async () => {
      const want = await support.stillLogo("0.05");
      const note = support.zolNote();
      const screens = engine.key === "light" ? await noteScreens() : null;
      await withPage(address(engine), async (page) => {
        await awaitPicture(page, want, "the still logo");
        await page.keyboard.press("Space");
        await awaitConsole(page, 0, (lines) => support.includesLines(lines, note), "ZOL.COM's note");
        await support.waitFor(() => page.evaluate(textScreenLike, [engine.textSize, finalWaitScreen()]), "text mode with the end screen and the cursor where the final key's echo goes");
        if (engine.key === "light") {
          // The emulated PC's text screen, dot for dot, as the capture shows it.
          await awaitScreen(page, screens, "the capture's text screen with ZOL.COM's note");
          // The final key ends the program; the screen stays.
          await page.keyboard.press("KeyQ");
          await awaitState(page, /^ZOL3D\.COM has ended: Restart starts the logo again\.$/, "after the final key");
          await awaitScreen(page, screens, "the text screen after the end");
          return;
        }
        // The final wait takes the next key, which is not typed at the prompt;
        // Enter brings the prompt's line (pressed again should it come while
        // the program is still ending).
        const typed = (await consoleOf(page, 0)).length;
        await page.keyboard.press("KeyQ");
        const prompt = (lines) => lines.slice(typed - 1).some((l) => /^C:\\>$/.test(l));
        for (let attempt = 1; !prompt(await consoleOf(page, 0)); ++attempt) {
          await page.keyboard.press("Enter");
          try {
            await awaitConsole(page, 0, prompt, "the prompt after the final key");
          } catch (error) {
            if (attempt >= 10) throw error;
          }
        }
        const after = (await consoleOf(page, 0)).slice(typed - 1);
        assert.ok(!after.some((l) => /Illegal command/.test(l)), JSON.stringify(after));
      });
    });

    test("the step: a refused number reaches the program, a character no number has reaches nothing", async () => {
      const note = support.zolNote();
      const hostileSteps = ["0.05 echo", "0.05&X", "0.05>NUL", "0.05|X", '"0.1"', "0.1;", "%PATH%", "0,05"];
      const ran = (step) => (lines) => lines.includes(`C:\\>ZOL3D.COM ${step}`);
      await withPage(address(engine, "step=0.3"), async (page) => {
        // The program refuses 0.3 itself: straight to the exit sequence,
        // without ever a picture in the logo's mode.
        if (engine.key === "dosbox") await awaitConsole(page, 0, ran("0.3"), "the autoexec line with 0.3");
        await awaitConsole(page, 0, (lines) => support.includesLines(lines, note), "ZOL.COM's note");
        const goesOn = engine.key === "dosbox" ? "goes on to the DOS prompt" : "ends ZOL3D\\.COM";
        await awaitState(
          page,
          new RegExp(`^ZOL3D\\.COM refused the step 0\\.3 and ended at once; on the screen is ZOL\\.COM's note\\. A key ${goesOn}, Restart starts the logo again\\.$`),
          "after the refused step",
        );
        await support.waitFor(() => page.evaluate(textScreenLike, [engine.textSize, finalWaitScreen()]), "text mode with the end screen and the cursor where the final key's echo goes");
        assert.equal(await page.evaluate(() => performance.getEntriesByName("zol3d first frame 320x200").length), 0);

        // Characters that no number has are refused in the page: no new
        // session starts (a start drops the running one at once).
        for (const step of hostileSteps) {
          await page.fill("#step", step);
          await page.press("#step", "Enter");
          assert.notEqual(await page.textContent("#status"), "", `a message for ${JSON.stringify(step)}`);
          assert.equal(await sessionCount(page), 1, `no start for ${JSON.stringify(step)}`);
          assert.ok(await page.evaluate(() => window.zol3dPage.session === window.__zolSessions[0].session), step);
        }

        // Nor does the engine itself put such a step on DOSBox's command
        // line, whoever asks it to start; nor a line of its own after it (a
        // text field keeps no line break, a caller might).
        if (engine.key === "dosbox") {
          const steps = [...hostileSteps, "0.05\nECHO X", "0.05\r\nECHO X", "0.05\n"];
          const started = await page.evaluate(async (steps) => {
            const { dosbox } = await import("/page/dosbox-engine.js");
            const ignore = new Proxy({}, { get: () => () => {} });
            const results = [];
            for (const step of steps) {
              results.push(await dosbox.start(step, ignore).then(() => "started", (error) => error.message));
            }
            return results;
          }, steps);
          assert.deepEqual(started, steps.map(() => "a step is a number"));
        }

        // An exponent's letter is a number's: the Restart button runs it.
        await page.fill("#step", "1e-2");
        await page.click("#restart");
        await support.waitFor(async () => (await sessionCount(page)) === 2, "a second session");
        assert.equal(await page.textContent("#status"), "");
        if (engine.key === "dosbox") await awaitConsole(page, 1, ran("1e-2"), "the autoexec line with 1e-2");
        await awaitPicture(page, await support.stillLogo("1e-2"), "the still logo for 1e-2");
      });
      // A sign in the page's address is kept.
      await withPage(address(engine, "step=%2B0.3"), async (page) => {
        if (engine.key === "dosbox") await awaitConsole(page, 0, ran("+0.3"), "the autoexec line with +0.3");
        await awaitState(page, /^ZOL3D\.COM refused the step \+0\.3 and ended at once/, "with the step +0.3");
      });
    });
  });
}

// A touch screen through the DevTools protocol: fingers by number at page
// positions. A finger left out of a move stays where it was; lift() lifts
// them all.
async function touchscreen(page) {
  const cdp = await page.context().newCDPSession(page);
  const fingers = new Map();
  const send = (type) =>
    cdp.send("Input.dispatchTouchEvent", { type, touchPoints: [...fingers].map(([id, [x, y]]) => ({ id, x, y })) });
  return {
    async down(id, x, y) {
      fingers.set(id, [x, y]);
      await send("touchStart");
    },
    async move(id, x, y) {
      fingers.set(id, [x, y]);
      await send("touchMove");
    },
    async lift() {
      fingers.clear();
      await send("touchEnd");
    },
    async tap(x, y) {
      await this.down(1, x, y);
      await this.lift();
    },
  };
}

async function centreOf(page, selector) {
  const box = await page.locator(selector).boundingBox();
  assert.ok(box, `${selector} is shown`);
  return [box.x + box.width / 2, box.y + box.height / 2];
}

async function awaitState(page, pattern, what) {
  await support.waitFor(async () => {
    const text = await page.textContent("#state");
    return pattern.test(text) || { ok: false, reason: JSON.stringify(text) };
  }, `the state line ${what}`);
}

// After the end the program takes one more key once it waits for it; a key
// that comes before is flushed. press() is tried again until the prompt's
// line shows.
async function awaitPrompt(page, press, pattern) {
  for (let attempt = 1; ; ++attempt) {
    await press();
    try {
      await awaitState(page, pattern, "at the prompt");
      return;
    } catch (error) {
      if (attempt >= 5) throw error;
    }
  }
}

for (const engine of engines) {
    test(`${engine.name} on a phone: a drag turns the logo as the same moves of the mouse do, a second finger moves nothing, the page stays put, Nearer and Away zoom, End ends, Restart starts again`, async () => {
    // The finger at A, B and C of the picture, then (after a second finger's
    // moves) at G; on DOS's pointer (640 x 200 across the picture) only the
    // direction of each change matters. Then Nearer held to 707 and Away to -4.
    const script =
      "1 mouse 320 100\n3 mouse 160 50\n5 mouse 480 120\n7 mouse 256 180\n9 mouse 608 194\n" +
      "11 mouse 608 194 left\n46 mouse 608 194 right\n140 mouse 608 194\n";
    const want = await support.capture("0.05", 140, script, [2, 4, 6, 8, 10, 45, 139]);
    assert.deepEqual(want.map((w) => w.viewDistance), [500, 500, 500, 500, 500, 707, -4]);
    const still = await support.stillLogo("0.05");
    const note = support.zolNote();
    await withPage(
      address(engine),
      async (page) => {
        await awaitPicture(page, want[0].levels, "the logo at rest");
        await awaitState(page, /^Drag across the picture to turn the logo, hold Nearer to zoom in and Away to zoom out, tap End to end\.$/, "for touch");
        // The buttons: under the picture, on the screen, thumb-sized, the
        // keyboard's words left out.
        const box = await canvasBox(page);
        const screen = page.viewportSize();
        for (const id of ["#nearer", "#away", "#end"]) {
          const b = await page.locator(id).boundingBox();
          assert.ok(b, `${id} is shown`);
          assert.ok(b.y >= box.y + box.height, `${id} under the picture: ${JSON.stringify([b, box])}`);
          assert.ok(b.x >= 0 && b.x + b.width <= screen.width && b.y + b.height <= screen.height, `${id} on the screen`);
          assert.ok(b.width >= 48 && b.height >= 48, `${id} is ${b.width} x ${b.height}`);
        }
        assert.equal(await page.locator("#keys").isVisible(), false);

        const touch = await touchscreen(page);
        await touch.down(1, ...box.at(0.25, 0.25));
        await awaitPicture(page, want[1].levels, "the picture after the finger came down at A");
        await touch.move(1, ...box.at(0.75, 0.6));
        await awaitPicture(page, want[2].levels, "the picture after the finger moved to B");
        await touch.move(1, ...box.at(0.4, 0.9));
        await awaitPicture(page, want[3].levels, "the picture after the finger moved to C");
        // A second finger moving right and down (so that the steps it gave
        // would add up) while the first rests, then both lifted: the next
        // touch turns the logo as the mouse's next move does.
        await touch.down(2, ...box.at(0.45, 0.3));
        for (const f of [0.35, 0.4, 0.45, 0.5]) await touch.move(2, ...box.at(f + 0.15, f));
        await touch.lift();
        await touch.down(1, ...box.at(0.95, 0.97));
        await awaitPicture(page, want[4].levels, "the picture after a second finger's moves and a touch at G");
        await touch.lift();

        await touch.down(1, ...(await centreOf(page, "#nearer")));
        await awaitPicture(page, want[5].levels, "the zoom at 707, Nearer held");
        assert.equal(await page.getAttribute("#nearer", "aria-pressed"), "true");
        await touch.lift();
        assert.equal(await page.getAttribute("#nearer", "aria-pressed"), "false");
        await touch.down(1, ...(await centreOf(page, "#away")));
        await awaitPicture(page, want[6].levels, "the zoom at -4, Away held");
        await touch.lift();

        // With room to scroll, a drag up the picture and two fingers spreading
        // on it neither scroll nor zoom the page.
        await page.evaluate(() => {
          const filler = document.createElement("div");
          filler.id = "filler";
          filler.style.height = "200vh";
          document.body.append(filler);
        });
        assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > 2 * innerHeight));
        const high = await canvasBox(page);
        await touch.down(1, ...high.at(0.5, 0.95));
        for (let k = 1; k <= 10; ++k) await touch.move(1, ...high.at(0.5, 0.95 - 0.09 * k));
        await touch.lift();
        await touch.down(1, ...high.at(0.45, 0.5));
        await touch.down(2, ...high.at(0.55, 0.5));
        for (let k = 1; k <= 8; ++k) {
          await touch.move(1, ...high.at(0.45 - 0.05 * k, 0.5));
          await touch.move(2, ...high.at(0.55 + 0.05 * k, 0.5));
        }
        await touch.lift();
        assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]), [0, 0, 1]);
        await page.evaluate(() => document.getElementById("filler").remove());

        // End, and End once more, with touch alone; then Restart.
        await touch.tap(...(await centreOf(page, "#end")));
        await awaitConsole(page, 0, (lines) => support.includesLines(lines, note), "ZOL.COM's note after End");
        const goesOn = engine.key === "dosbox" ? "goes on to the DOS prompt" : "ends ZOL3D\\.COM";
        await awaitState(
          page,
          new RegExp(`^The logo has ended; on the screen is ZOL\\.COM's note\\. End once more ${goesOn}, Restart starts the logo again\\.$`),
          "after End",
        );
        assert.deepEqual(await page.$$eval("#touch button", (all) => all.map((b) => b.disabled)), [true, true, false]);
        const after = engine.key === "dosbox" ? /^At the DOS prompt: Restart starts the logo again\.$/ : /^ZOL3D\.COM has ended: Restart starts the logo again\.$/;
        await awaitPrompt(page, async () => touch.tap(...(await centreOf(page, "#end"))), after);
        assert.equal(await page.locator("#end").isDisabled(), true);
        await touch.tap(...(await centreOf(page, "#restart")));
        await support.waitFor(async () => (await sessionCount(page)) === 2, "a second session after Restart");
        await awaitPicture(page, still, "the still logo after Restart");
        await awaitState(page, /^Drag across/, "for touch after Restart");
      },
      support.devices.phone,
    );
  });
}

test("a first touch on a screen whose pointer is fine brings the touch controls, beside the picture, and their words", async () => {
  // Chromium emulates touch only with a coarse pointer: the page is told
  // that the pointer is fine, as a laptop with a touch screen would say.
  const fine = () => {
    const real = window.matchMedia.bind(window);
    window.matchMedia = (query) => real(query === "(pointer: coarse)" ? "not all" : query);
  };
  await withPage(
    "",
    async (page) => {
      await awaitState(page, /^Move the pointer over the picture/, "for a mouse");
      assert.equal(await page.locator("#touch").isVisible(), false);
      const touch = await touchscreen(page);
      await touch.tap(...(await canvasBox(page)).at(0.5, 0.5));
      await awaitState(page, /^Drag across the picture/, "for touch after the first touch");
      const box = await canvasBox(page);
      for (const id of ["#nearer", "#away", "#end"]) {
        const b = await page.locator(id).boundingBox();
        assert.ok(b, `${id} is shown`);
        assert.ok(b.x >= box.x + box.width, `${id} beside the picture, on a screen wider than tall: ${JSON.stringify([b, box])}`);
        assert.ok(b.x + b.width <= page.viewportSize().width, `${id} on the screen`);
      }
    },
    { ...support.devices.desktop, hasTouch: true },
    fine,
  );
});

// A display at 125 % or 150 %, or a zoomed page, puts the pointer between
// CSS pixels. The left button is pressed at 707, where holding it changes
// nothing: had a press or a release moved DOS's pointer, the logo would
// have turned a step more than the moves alone turn it.
for (const [engine, scale] of engines.flatMap((e) => [1, 1.25, 1.5].map((k) => [e, k]))) {
  test(`${engine.name} at a device pixel ratio of ${scale}: 12 presses and releases without moving move nothing`, async () => {
    // Move k goes to (0.2 + 0.05 k, 0.2 + 0.05 k) of the picture: each
    // right and down from the one before.
    const moves = 13;
    let script = "1 mouse 320 100\n3 mouse 128 40\n5 mouse 128 40 left\n40 mouse 128 40\n";
    const frames = [4, 39];
    for (let k = 1; k <= moves; ++k) {
      script += `${40 + 2 * k} mouse ${128 + 32 * k} ${40 + 10 * k}\n`;
      frames.push(41 + 2 * k);
    }
    const want = await support.capture("0.05", 41 + 2 * moves, script, frames);
    assert.deepEqual(new Set(want.slice(1).map((w) => w.viewDistance)), new Set([707]));
    await withPage(
      address(engine),
      async (page) => {
        const box = await canvasBox(page);
        const at = (k) => {
          const [x, y] = box.at(0.2 + 0.05 * k, 0.2 + 0.05 * k);
          return [Math.floor(x) + ((0.37 + 0.29 * k) % 1), Math.floor(y) + ((0.61 + 0.17 * k) % 1)];
        };
        await awaitPicture(page, await support.stillLogo("0.05"), "the logo at rest");
        await page.mouse.move(...at(0));
        await awaitPicture(page, want[0].levels, "the picture after the first move");
        await page.mouse.down();
        await awaitPicture(page, want[1].levels, "the zoom at 707");
        await page.mouse.up();
        for (let k = 1; k <= moves; ++k) {
          await page.mouse.move(...at(k));
          await awaitPicture(page, want[k + 1].levels, `the picture after move ${k}${k > 1 ? `, press ${k - 1} before it` : ""}`);
          if (k < moves) {
            await page.mouse.down();
            await page.mouse.up();
          }
        }
      },
      { ...support.devices.desktop, deviceScaleFactor: scale },
    );
  });
}

for (const engine of engines) {
    test(`${engine.name} at 200 %: the state line says what to do before, during and after the end, the step field its unit and limit; the focused picture takes the keys`, async () => {
    // One arrow right, one down, + held to 707, - held to -4.
    const script = "1 mouse 320 100\n3 mouse 324 100\n5 mouse 324 101\n7 mouse 324 101 left\n40 mouse 324 101 right\n130 mouse 324 101\n";
    const want = await support.capture("0.05", 130, script, [2, 4, 6, 39, 129]);
    assert.deepEqual(want.map((w) => w.viewDistance), [500, 500, 500, 707, -4]);
    const note = support.zolNote();
    // A 960 x 720 window at 200 %.
    const zoomed = { viewport: { width: 480, height: 360 }, deviceScaleFactor: 2 };
    await withPage(
      address(engine),
      async (page) => {
        assert.equal(await page.getAttribute("#state", "role"), "status");
        await awaitPicture(page, want[0].levels, "the logo at rest");
        await awaitState(
          page,
          /^Move the pointer over the picture to turn the logo, hold the left button to zoom in and the right one to zoom out, press a key to end\.$/,
          "for a mouse",
        );
        const words = await page.evaluate(() => {
          const field = document.getElementById("step");
          const canvas = document.getElementById("dos");
          const described = (element) =>
            element.getAttribute("aria-describedby").split(" ").map((id) => document.getElementById(id).textContent).join(" ");
          return { label: field.labels[0].textContent, hint: described(field), canvas: described(canvas) };
        });
        assert.equal(words.label, "Step");
        assert.match(words.hint, /radians .*under 0\.3/);
        assert.match(words.canvas, /focused .*arrows .*\+ and - /);
        // The layout holds: the header above the picture, the picture no
        // smaller than half the width.
        const box = await canvasBox(page);
        const header = await page.locator("header").boundingBox();
        assert.ok(header.y + header.height <= box.y, "the header above the picture");
        assert.ok(box.width >= 240, `the picture ${box.width} wide`);

        // A key typed in the field stays there; Tab from the field reaches
        // Restart, then the picture, which takes the keys: the arrows turn,
        // + and - zoom (had the Space in the field reached DOS, the logo would
        // have ended).
        await page.focus("#step");
        await page.keyboard.press("Space");
        await page.keyboard.press("Tab");
        await page.keyboard.press("Tab");
        assert.equal(await page.evaluate(() => document.activeElement.id), "dos");
        await page.keyboard.press("ArrowRight");
        await awaitPicture(page, want[1].levels, "one step across after the right arrow");
        await page.keyboard.press("ArrowDown");
        await awaitPicture(page, want[2].levels, "one step down after the down arrow");
        await page.keyboard.down("Equal");
        await awaitPicture(page, want[3].levels, "the zoom at 707, + held");
        await page.keyboard.up("Equal");
        await page.keyboard.down("Minus");
        await awaitPicture(page, want[4].levels, "the zoom at -4, - held");
        await page.keyboard.up("Minus");

        await page.keyboard.press("KeyX");
        await awaitConsole(page, 0, (lines) => support.includesLines(lines, note), "ZOL.COM's note");
        const goesOn = engine.key === "dosbox" ? "goes on to the DOS prompt" : "ends ZOL3D\\.COM";
        await awaitState(
          page,
          new RegExp(`^The logo has ended; on the screen is ZOL\\.COM's note\\. A key ${goesOn}, Restart starts the logo again\\.$`),
          "after the end",
        );
        if (engine.key === "light") {
          await awaitPrompt(page, () => page.keyboard.press("Enter"), /^ZOL3D\.COM has ended: Restart starts the logo again\.$/);
          // Restart with another step.
          await page.fill("#step", "0.1");
          await page.click("#restart");
          await awaitPicture(page, await support.stillLogo("0.1"), "the still logo for 0.1 after Restart");
          await awaitState(page, /^Move the pointer over the picture/, "with the logo shown again");
          return;
        }
        // Enter, so that a second press at the prompt types nothing.
        await awaitPrompt(
          page,
          () => page.keyboard.press("Enter"),
          /^At the DOS prompt: Restart, or typing ZOL3D 0\.05 and Enter, starts the logo again\.$/,
        );
        // Typed at the prompt, the program starts again.
        await page.keyboard.type("zol3d 0.1");
        await page.keyboard.press("Enter");
        await awaitPicture(page, await support.stillLogo("0.1"), "the still logo for 0.1, typed at the prompt");
        await awaitState(page, /^Move the pointer over the picture/, "with the logo shown again");
      },
      zoomed,
    );
  });
}

// The inside picture's canvas against RGB pictures of 640 x 1024 (base64),
// in the page: the number of pixels that differ.
function insideAgainst(wanted) {
  const canvas = document.getElementById("inside-picture");
  const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  const bytes = Uint8Array.from(atob(wanted.rgb), (c) => c.charCodeAt(0));
  if (canvas.width !== wanted.width || canvas.height !== wanted.height) return { count: -1, text: `${canvas.width} x ${canvas.height}` };
  let count = 0;
  for (let i = 0, j = 0; i < bytes.length; i += 3, j += 4) {
    if (pixels[j] !== bytes[i] || pixels[j + 1] !== bytes[i + 1] || pixels[j + 2] !== bytes[i + 2]) ++count;
  }
  return { count, text: `${count} pixels differ` };
}

async function sameInside(page, picture, what) {
  const wanted = { width: picture.width, height: picture.height, rgb: picture.rgb.toString("base64") };
  const d = await page.evaluate(insideAgainst, wanted);
  assert.equal(d.count, 0, `${what}: ${d.text}`);
}

// What a pause must keep as it is: the program's frame and clock, both
// canvases.
function heldState() {
  const run = window.zol3dPage.session.run;
  const digest = (id) => {
    const canvas = document.getElementById(id);
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let h = 0;
    for (let i = 0; i < data.length; ++i) h = (Math.imul(h, 31) + data[i]) | 0;
    return h;
  };
  return { frame: run.frame, clock: run.clockNs(), dos: digest("dos"), inside: digest("inside-picture") };
}

// The mouse driver's position the page gave the program last.
function driverPlace() {
  const place = window.zol3dPage.session.place;
  return [Math.min(639, Math.floor(place[0] * 640)), Math.min(199, Math.floor(place[1] * 200))];
}

for (const [device, by] of [["desktop", "mouse"], ["phone", "touch"]]) {
  test(`the inside view by ${by}: paused, a move changes nothing until the resume; Step frame a frame and Step line a line at a time, both forms as the capture's`, async () => {
    const turned = (await support.capture("0.05", 4, "1 mouse 320 100\n3 mouse 500 150\n", [4]))[0].levels;
    await withPage("?inside=screen", async (page) => {
      await awaitPicture(page, await support.stillLogo("0.05"), "the logo at rest");
      const touch = by === "touch" ? await touchscreen(page) : null;
      // A tap where the control is on the screen (the page scrolls on a phone).
      const press = async (selector) => {
        if (!touch) return page.click(selector);
        await page.locator(selector).scrollIntoViewIfNeeded();
        await touch.tap(...(await centreOf(page, selector)));
      };
      // Shown from the start by the address; every control thumb-sized, on the page's width.
      assert.equal(await page.getAttribute("#inside-toggle", "aria-expanded"), "true");
      for (const id of ["#inside-toggle", "#inside-pause", "#inside-step-frame", "#inside-step-line", "#inside-step-access", "#inside-form", "#inside-speed"]) {
        const b = await page.locator(id).boundingBox();
        assert.ok(b && b.width >= 48 && b.height >= 48, `${id} is ${JSON.stringify(b)}`);
        assert.ok(b.x >= 0 && b.x + b.width <= page.viewportSize().width, `${id} within the page's width`);
      }
      assert.equal(await page.locator("#inside-picture").isVisible(), true);

      // Paused, a move of the pointer over the picture changes nothing, the
      // run's clock stands; after the resume the program takes it.
      await press("#inside-pause");
      assert.equal(await page.getAttribute("#inside-pause", "aria-pressed"), "true");
      await support.waitFor(async () => (await page.textContent("#inside-summary")).startsWith("Paused in frame "), "the paused words");
      const paused = await page.evaluate(heldState);
      await page.locator("#dos").scrollIntoViewIfNeeded();
      const box = await canvasBox(page);
      if (touch) {
        await touch.down(1, ...box.at(0.8, 0.8));
        await touch.lift();
      } else {
        await page.mouse.move(...box.at(0.8, 0.8));
      }
      const movedAt = await page.evaluate(() => performance.now());
      await page.waitForFunction((t) => performance.now() > t + 300, movedAt);
      assert.deepEqual(await page.evaluate(heldState), paused, "nothing moves while paused");
      const [x, y] = await page.evaluate(driverPlace);
      assert.ok(x > 320 && y > 100, `the move reached the driver's place: ${x}, ${y}`);
      // Its first poll after the pause is the next frame's.
      const moveFrame = paused.frame + 1;
      await press("#inside-pause");
      assert.equal(await page.getAttribute("#inside-pause", "aria-pressed"), "false");
      await awaitPicture(page, turned, "the logo turned once the program goes on");

      // Step frame twice: each a frame, the capture's; then the planes.
      await press("#inside-step-frame");
      const first = await page.evaluate(() => window.zol3dPage.session.run.frame);
      const script = `${moveFrame} mouse ${x} ${y}\n`;
      const want = await support.captureInside("0.05", first + 1, script, [first, first + 1]);
      await sameInside(page, want.pictures.get(first).screen, `frame ${first}`);
      await press("#inside-step-frame");
      assert.equal(await page.evaluate(() => window.zol3dPage.session.run.frame), first + 1, "one frame a step");
      await sameInside(page, want.pictures.get(first + 1).screen, `frame ${first + 1}`);
      assert.match(await page.textContent("#inside-summary"), new RegExp(`^Paused in frame ${first + 1}: 84 lines drawn, `));
      await page.selectOption("#inside-form", "planes");
      await support.waitFor(async () => (await page.evaluate(insideAgainst, {
        width: 640, height: 1024, rgb: want.pictures.get(first + 1).planes.rgb.toString("base64"),
      })).count === 0 || { ok: false }, "the planes of the same moment");

      // Step line five times: the capture's stop after five lines.
      const lines = 5;
      for (let k = 0; k < lines; ++k) await press("#inside-step-line");
      const stopped = await support.captureInside("0.05", first + 4, script + `${first + 2} stop ${lines}\n`, [first + 2]);
      await sameInside(page, stopped.pictures.get(first + 2).planes, `frame ${first + 2} after ${lines} lines, planes`);
      await page.selectOption("#inside-form", "screen");
      await support.waitFor(async () => (await page.evaluate(insideAgainst, {
        width: 640, height: 1024, rgb: stopped.pictures.get(first + 2).screen.rgb.toString("base64"),
      })).count === 0 || { ok: false }, "the logical screen of the same moment");
      assert.match(await page.textContent("#inside-summary"),
        new RegExp(`^Paused in frame ${first + 2}: 5 lines drawn, \\d+ port writes, \\d+ stores, 1 fill, 0 retraces waited\\.$`));
      assert.match(await page.textContent("#inside-words"),
        new RegExp(`^VIDEO MEMORY as the logical screen\nframe ${first + 2}\nlines drawn 5\n[^]*\nACCESSES, newest last\n[^]*\nstore byte at [^\n]+\n$`));

      // Resumed, it runs on from there.
      await press("#inside-pause");
      await support.waitFor(async () => (await page.evaluate(() => window.zol3dPage.session.run.frame)) > first + 10, "frames after the resume");
      await awaitPicture(page, turned, "the turned logo, running");
      if (touch) return;

      // By keyboard: the buttons take Enter and Space, and no key reaches DOS.
      await page.focus("#inside-step-frame");
      await page.keyboard.press("Enter");
      await page.keyboard.press("Space");
      assert.equal(await page.getAttribute("#inside-pause", "aria-pressed"), "true");
      assert.equal(await page.evaluate(() => window.zol3dPage.phase), "running");
      // On DOSBox the control says whose view it is.
      await page.selectOption("#engine", "dosbox");
      await support.waitFor(async () => (await sessionCount(page)) === 2, "a session on DOSBox");
      assert.equal(await page.locator("#inside-toggle").isDisabled(), true);
      assert.match(await page.textContent("#inside-note"), /light engine's/);
      assert.equal(await page.locator("#inside-note").isVisible(), true);
      assert.equal(await page.locator("#inside").isVisible(), false);
    }, support.devices[device]);
  });
}

// The inside view's drawing is a module of its own, which the first visit
// does not fetch: opening the view fetches it. When that fails, the view's
// line says so and the program runs on; opened again, the view fetches it
// anew and draws the picture of where the program is.
test("the inside view's drawing is fetched when the view is first opened; a failed fetch is said and tried again", async () => {
  const module = fs.readFileSync(support.build.insideWasm);
  const name = `/zol3d-inside-${require("node:crypto").createHash("sha256").update(module).digest("hex").slice(0, 16)}.wasm`;
  assert.ok(fs.readFileSync(support.build.site + name).equals(module), "the site's drawing module is this build's");
  await withPage("", async (page, seen) => {
    await awaitPicture(page, await support.stillLogo("0.05"), "the logo at rest");
    assert.equal(seen.fetched.has(name), false, "the first visit leaves the drawing module out");
    await page.route("**" + name, (route) => route.abort());
    await page.click("#inside-toggle");
    await support.waitFor(async () => /could not be fetched/.test(await page.textContent("#inside-summary")), "the failed fetch said");
    const frame = () => page.evaluate(() => window.zol3dPage.session.run.frame);
    const failedAt = await frame();
    await support.waitFor(async () => (await frame()) > failedAt + 5, "frames after the failed fetch");
    await page.unroute("**" + name);
    await page.click("#inside-toggle");
    await page.click("#inside-toggle");
    await support.waitFor(async () => (await page.textContent("#inside-summary")).startsWith("Running:"), "the running words");
    assert.deepEqual(seen.fetched.get(name), { status: 200, encoding: "br" });
    await page.click("#inside-pause");
    await support.waitFor(async () => (await page.textContent("#inside-summary")).startsWith("Paused in frame "), "the paused words");
    // The picture drawn: the canvas holds more than its background.
    const colours = await page.evaluate(() => {
      const canvas = document.getElementById("inside-picture");
      const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      const found = new Set();
      for (let i = 0; i < data.length; i += 4) found.add(`${data[i]},${data[i + 1]},${data[i + 2]},${data[i + 3]}`);
      return found.size;
    });
    assert.ok(colours > 3, `the inside picture drawn: ${colours} colours`);
  });
});

// The page audited by axe-core (web/package.json pins it) in each state a
// visitor sees, on both engines and on a desktop and a phone: the logo;
// on the light engine the inside view opened, running and paused, then
// closed; ZOL.COM's note after the end. Every rule axe runs by default,
// and no violation of any impact.
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

async function audit(page, what) {
  if (!(await page.evaluate(() => typeof window.axe === "object"))) await page.addScriptTag({ content: axeSource });
  const violations = await page.evaluate(async () => {
    const results = await window.axe.run(document, { resultTypes: ["violations"] });
    return results.violations.map((v) => ({
      rule: v.id,
      impact: v.impact,
      help: v.help,
      nodes: v.nodes.map((n) => `${n.target.join(" ")}: ${n.failureSummary.replace(/\s+/g, " ")}`),
    }));
  });
  assert.deepEqual(violations, [], `axe-core's violations ${what}`);
}

for (const [device, by] of [["desktop", "mouse"], ["phone", "touch"]]) {
  for (const engine of engines) {
    test(`axe-core finds no violation on ${engine.name} on a ${device}: the logo${engine.key === "light" ? ", the inside view open and paused" : ""}, the note`, async () => {
      const want = await support.stillLogo("0.05");
      const note = support.zolNote();
      await withPage(address(engine), async (page) => {
        await awaitPicture(page, want, "the still logo");
        const touch = by === "touch" ? await touchscreen(page) : null;
        const press = async (selector) => {
          if (!touch) return page.click(selector);
          await page.locator(selector).scrollIntoViewIfNeeded();
          await touch.tap(...(await centreOf(page, selector)));
        };
        if (touch) await awaitState(page, /^Drag across the picture/, "for touch");
        await audit(page, `with the logo on ${engine.name}`);
        assert.equal(await page.locator("h1").isVisible(), true);

        if (engine.key === "light") {
          await press("#inside-toggle");
          assert.equal(await page.getAttribute("#inside-toggle", "aria-expanded"), "true");
          await support.waitFor(async () => (await page.textContent("#inside-summary")).startsWith("Running:"), "the running words");
          await audit(page, "with the inside view open");
          await press("#inside-pause");
          await support.waitFor(async () => (await page.textContent("#inside-summary")).startsWith("Paused in frame "), "the paused words");
          await audit(page, "with the inside view paused");
          await press("#inside-toggle");
          assert.equal(await page.locator("#inside").isVisible(), false);
          await page.locator("#dos").scrollIntoViewIfNeeded();
        } else {
          assert.equal(await page.locator("#inside-note").isVisible(), true);
        }

        if (touch) {
          await press("#end");
        } else {
          // The picture takes the key; a focused button would take it itself.
          await page.focus("#dos");
          await page.keyboard.press("Space");
        }
        await awaitConsole(page, 0, (lines) => support.includesLines(lines, note), "ZOL.COM's note");
        await support.waitFor(() => page.evaluate(textScreenLike, [engine.textSize, finalWaitScreen()]), "text mode with the end screen");
        await audit(page, `with ZOL.COM's note on ${engine.name}`);
      }, support.devices[device]);
    });
  }
}
