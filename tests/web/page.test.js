// The web page in headless Chromium, served by web/serve.js: what it
// fetches, its pictures against zol3d-capture's, the pointer, the buttons,
// the keys and the step field. Each test starts its own server and browser
// (with a fresh profile) and ends them.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const { test } = require("node:test");
const support = require("./support");

// Records, in the page, each emulator the page starts and its console text.
function recordSessions() {
  window.__zolSessions = [];
  window.addEventListener("zol3d-start", (event) => {
    const session = { ci: event.detail, stdout: [] };
    event.detail.events().onStdout((text) => session.stdout.push(text));
    window.__zolSessions.push(session);
  });
}

// The page at QUERY with its own server and browser. Every request that
// leaves the server's origin is refused and noted.
async function withPage(query, body) {
  const server = await support.startServer();
  let browser;
  try {
    browser = await support.startBrowser();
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
    await page.addInitScript(recordSessions);
    await page.addInitScript({
      content: `window.__zolLevelsOfFrame = ${support.levelsOfFrame}; window.__zolCellLit = ${support.cellLit};`,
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

// The canvas shows a text mode with the cursor (or a character) at row 23,
// column 0.
function textModeWithRow23() {
  const canvas = document.getElementById("dos");
  if (canvas.width !== 640 || canvas.height !== 400) return false;
  const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  return window.__zolCellLit(pixels, canvas.width, canvas.height, 4, 23, 0);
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

test("the page comes from its own origin, runs this build's bundle and shows the still logo, sharp, in the largest 4:3 box", async () => {
  const want = await support.stillLogo("0.05");
  const bundle = support.siteBundle();
  // The bundle holds this build's programs and is named after its bytes.
  assert.deepEqual([...bundle.entries.keys()].sort(), ["ZOL.COM", "ZOL3D.COM"]);
  assert.ok(bundle.entries.get("ZOL3D.COM").equals(fs.readFileSync(support.build.zol3dCom)), "ZOL3D.COM of this build");
  assert.ok(bundle.entries.get("ZOL.COM").equals(fs.readFileSync(support.build.zolCom)), "ZOL.COM of this build");
  assert.equal(bundle.name, `zol-${bundle.hash.slice(0, 16)}.jsdos`);

  await withPage("", async (page, seen) => {
    await awaitPicture(page, want, "the still logo");
    // What the picture came from, sent compressed where that pays (the
    // bundle is a zip), as Brotli, which Chromium accepts also over http.
    assert.deepEqual(seen.fetched.get("/" + bundle.name), { status: 200, encoding: undefined });
    assert.deepEqual(seen.fetched.get("/emulators/wdosbox.wasm"), { status: 200, encoding: "br" });
    for (const name of ["/", "/zol.js", "/emulators/emulators.js", "/emulators/wdosbox.js"]) {
      assert.equal(seen.fetched.get(name)?.encoding, "br", name);
    }

    // The largest 4:3 box below the header, scaled without smoothing: the
    // screen's pixels take only the picture's two colours.
    const box = await canvasBox(page);
    const area = await page.locator("main").boundingBox();
    assert.ok(Math.abs(box.width * 3 - box.height * 4) <= 4, `4:3: ${box.width} x ${box.height}`);
    assert.ok(
      Math.abs(box.width - area.width) < 1 || Math.abs(box.height - area.height) < 1,
      `fills ${area.width} x ${area.height} one way: ${box.width} x ${box.height}`,
    );
    assert.ok(box.width > 2 * support.width, "shown larger than the picture");
    const shot = await page.screenshot({ clip: { x: box.x + 2, y: box.y + 2, width: box.width - 4, height: box.height - 4 } });
    const colours = await page.evaluate(async (png) => {
      const image = await createImageBitmap(await (await fetch("data:image/png;base64," + png)).blob());
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const data = context.getImageData(0, 0, image.width, image.height).data;
      const found = new Set();
      for (let i = 0; i < data.length; i += 4) found.add(`${data[i]},${data[i + 1]},${data[i + 2]}`);
      return [...found].sort();
    }, shot.toString("base64"));
    const lineLevel = Math.max(...want);
    const grey = (lineLevel << 2) | (lineLevel >> 4);
    assert.deepEqual(colours, ["0,0,0", `${grey},${grey},${grey}`].sort());
  });
});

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
  await withPage("", async (page) => {
    await awaitPicture(page, want[0].levels, "the logo at rest");
    const box = await canvasBox(page);
    await page.mouse.move(...box.at(0.8, 0.8));
    await awaitPicture(page, want[1].levels, "the picture after a jump right and down");
    // The middle button held through the next jump: had it reached DOSBox
    // (as its right button), the zoom would show with the turn.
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

test("a key brings text mode with ZOL.COM's note, and the final key the prompt", async () => {
  const want = await support.stillLogo("0.05");
  const note = support.zolNote();
  await withPage("", async (page) => {
    await awaitPicture(page, want, "the still logo");
    await page.keyboard.press("Space");
    await awaitConsole(page, 0, (lines) => support.includesLines(lines, note), "ZOL.COM's note");
    await support.waitFor(() => page.evaluate(textModeWithRow23), "text mode with the cursor at row 23, column 0");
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
  const ran = (step) => (lines) => lines.includes(`C:\\>ZOL3D.COM ${step}`);
  await withPage("?step=0.3", async (page) => {
    // The program refuses 0.3 itself: straight to the exit sequence,
    // without ever a picture in the logo's mode.
    await awaitConsole(page, 0, ran("0.3"), "the autoexec line with 0.3");
    await awaitConsole(page, 0, (lines) => support.includesLines(lines, note), "ZOL.COM's note");
    await support.waitFor(() => page.evaluate(textModeWithRow23), "text mode with the cursor at row 23");
    assert.equal(await page.evaluate(() => performance.getEntriesByName("zol3d first frame 320x200").length), 0);

    // Characters that no number has are refused in the page: no new
    // emulator starts (a start drops the running one at once).
    for (const step of ["0.05 echo", "0.05&X", "0.05>NUL", "0.05|X", '"0.1"', "0.1;", "%PATH%", "0,05"]) {
      await page.fill("#step", step);
      await page.press("#step", "Enter");
      assert.notEqual(await page.textContent("#status"), "", `a message for ${JSON.stringify(step)}`);
      assert.equal(await sessionCount(page), 1, `no start for ${JSON.stringify(step)}`);
      assert.ok(await page.evaluate(() => window.zol3dPage.commandInterface === window.__zolSessions[0].ci), step);
    }

    // An exponent's letter is a number's: the Restart button runs it.
    await page.fill("#step", "1e-2");
    await page.click("button");
    await support.waitFor(async () => (await sessionCount(page)) === 2, "a second emulator");
    assert.equal(await page.textContent("#status"), "");
    await awaitConsole(page, 1, ran("1e-2"), "the autoexec line with 1e-2");
    await awaitPicture(page, await support.stillLogo("1e-2"), "the still logo for 1e-2");
  });
  // A sign in the page's address is kept.
  await withPage("?step=%2B0.05", async (page) => {
    await awaitConsole(page, 0, ran("+0.05"), "the autoexec line with +0.05");
  });
});
