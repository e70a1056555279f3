// Shared by the web page's tests: the build's files, the capture tool's
// pictures as DAC levels, the emulators' frames reduced to the same, waiting
// on conditions, and the server and browser each test starts and ends.
"use strict";

const assert = require("node:assert/strict");
const { execFile, spawn } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");

const root = path.resolve(__dirname, "../..");

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (ctest sets it)`);
  return value;
}

const build = {
  get capture() {
    return setting("ZOL_CAPTURE");
  },
  get wasm() {
    return setting("ZOL_WASM");
  },
  get insideWasm() {
    return setting("ZOL_WASM_INSIDE");
  },
  get site() {
    return setting("ZOL_SITE");
  },
  get zol3dCom() {
    return setting("ZOL3D_COM");
  },
  get zolCom() {
    return setting("ZOL_COM");
  },
};

const width = 320;
const height = 200;

// The grey palette as the DAC holds it: index 0 black, 1 to 66 the grey of
// their low six bits (64, 65, 66 wrap to 0, 1, 2). The program draws with
// nothing else; any other index is kept as -1 and matches no frame.
function levelsOfIndices(indices) {
  return Int16Array.from(indices, (n) => (n === 0 ? 0 : n <= 66 ? n & 63 : -1));
}

// An RGB (or RGBA) frame of 320 x 200 times a whole factor, each block of
// factor x factor pixels one colour, as DAC levels (the level v shows as the
// 8-bit value (v << 2) | (v >> 4)); -1 where a pixel is no DAC grey or its
// block is not one colour. null when the size is another. Self-contained,
// so that the browser tests can run it in the page.
function levelsOfFrame(pixels, frameWidth, frameHeight, channels) {
  const levelOfByte = new Int16Array(256).fill(-1);
  for (let v = 0; v < 64; ++v) levelOfByte[(v << 2) | (v >> 4)] = v;
  const factor = frameWidth / 320;
  if (!Number.isInteger(factor) || factor < 1 || frameHeight !== 200 * factor) return null;
  if (pixels.length !== frameWidth * frameHeight * channels) return null;
  const levels = new Int16Array(320 * 200);
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      let level = -2;
      for (let dy = 0; dy < factor && level !== -1; ++dy) {
        for (let dx = 0; dx < factor; ++dx) {
          const i = ((y * factor + dy) * frameWidth + x * factor + dx) * channels;
          const r = pixels[i];
          const here = pixels[i + 1] === r && pixels[i + 2] === r ? levelOfByte[r] : -1;
          if (level === -2) level = here;
          else if (here !== level) level = -1;
        }
      }
      levels[y * 320 + x] = level;
    }
  }
  return levels;
}

// The number of pixels that differ, with the first few named.
function differences(got, want) {
  let count = 0;
  const first = [];
  for (let i = 0; i < want.length; ++i) {
    if (got[i] !== want[i]) {
      if (first.length < 6) first.push(`(${i % width},${Math.floor(i / width)}) ${got[i]} not ${want[i]}`);
      ++count;
    }
  }
  return { count, text: `${count} of ${want.length} pixels differ: ${first.join(", ")}` };
}

function run(file, args) {
  return new Promise((resolve, reject) => {
    execFile(file, args, (error, stdout, stderr) => {
      if (error) reject(new Error(`${file} ${args.join(" ")}: ${error.message}\n${stderr}`));
      else resolve(stdout);
    });
  });
}

function readPgm(file) {
  const bytes = fs.readFileSync(file);
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.toString("latin1", 0, 32));
  assert.ok(header, `${file} is no 8-bit PGM`);
  assert.equal(`${header[1]}x${header[2]}`, `${width}x${height}`, file);
  return bytes.subarray(header[0].length, header[0].length + width * height);
}

// An 8-bit PNG of palette indices or RGB, as zol3d-capture writes them, as
// {width, height, rgb}: read here with zlib alone, so that the test does not
// trust the code that wrote it.
function readPng(file) {
  const bytes = fs.readFileSync(file);
  assert.ok(bytes.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])), `${file} is a PNG`);
  let width = 0;
  let height = 0;
  let colourType = -1;
  let palette = null;
  const data = [];
  for (let at = 8; at < bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, `${file}: 8 bits a sample`);
      colourType = body[9];
      assert.equal(body[12], 0, `${file}: not interlaced`);
    } else if (type === "PLTE") {
      palette = body;
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  assert.ok(colourType === 3 || colourType === 2, `${file}: colour type ${colourType}`);
  const channels = colourType === 3 ? 1 : 3;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const v = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? rows[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rows[y * stride + x] = (v + predicted) & 255;
    }
  }
  if (channels === 3) return { width, height, rgb: rows };
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) palette.copy(rgb, i * 3, rows[i] * 3, rows[i] * 3 + 3);
  return { width, height, rgb };
}

// zol3d-capture (PNG pictures) of STEP for `frames` frames with the input
// script: the RGB picture of each frame asked for ({width, height, rgb}),
// the text mode's as well as the logo's.
async function capturePictures(step, frames, script, wanted) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zol-web-capture-"));
  try {
    fs.writeFileSync(path.join(dir, "input.txt"), script);
    await run(build.capture, ["--frames", String(frames), "--input", path.join(dir, "input.txt"),
      "--out", path.join(dir, "out"), "--", step]);
    return wanted.map((frame) => readPng(path.join(dir, "out", `frame-${String(frame).padStart(4, "0")}.png`)));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// zol3d-capture --inside --trace of STEP for `frames` frames with the
// input script (which may stop the run): the inside pictures of the frames
// asked for, each as {screen, planes} ({width, height, rgb}), and the
// trace's lines by frame (the lines of the group headed "== frame F",
// without their indentation).
async function captureInside(step, frames, script, wanted) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zol-web-capture-"));
  try {
    fs.writeFileSync(path.join(dir, "input.txt"), script);
    await run(build.capture, ["--frames", String(frames), "--input", path.join(dir, "input.txt"), "--inside",
      "--trace", path.join(dir, "trace.txt"), "--out", path.join(dir, "out"), "--", step]);
    const picture = (prefix, frame) => readPng(path.join(dir, "out", `${prefix}-${String(frame).padStart(4, "0")}.png`));
    const pictures = new Map(wanted.map((f) => [f, { screen: picture("inside", f), planes: picture("inside-planes", f) }]));
    const trace = new Map();
    let lines = null;
    for (const line of fs.readFileSync(path.join(dir, "trace.txt"), "utf8").split("\n")) {
      const header = /^== frame (\d+)\b/.exec(line);
      if (header) trace.set(Number(header[1]), (lines = []));
      else if (line.startsWith("==")) lines = null;
      else if (lines && line.startsWith("  ")) lines.push(line.trim());
    }
    return { pictures, trace };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// zol3d-capture --indices of STEP for `frames` frames with the input
// script; the DAC levels of each frame asked for, and their zoom.
async function capture(step, frames, script, wanted) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zol-web-capture-"));
  try {
    fs.writeFileSync(path.join(dir, "input.txt"), script);
    await run(build.capture, ["--frames", String(frames), "--input", path.join(dir, "input.txt"), "--indices",
      "--out", path.join(dir, "out"), "--", step]);
    const rows = fs.readFileSync(path.join(dir, "out/frames.tsv"), "utf8").trim().split("\n").map((l) => l.split("\t"));
    const column = rows[0].indexOf("viewDistance");
    return wanted.map((frame) => ({
      levels: levelsOfIndices(readPgm(path.join(dir, "out", `frame-${String(frame).padStart(4, "0")}.pgm`))),
      viewDistance: Number(rows[frame][column]),
    }));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The logo at rest: left alone, the program takes its first frame's step
// (the mouse driver's reset position lies right of the horizontal
// reference), then shows the same picture in every frame.
async function stillLogo(step) {
  return (await capture(step, 3, "", [3]))[0].levels;
}

// Waits until check() gives a true value, polling; the last value or
// reason is in the failure.
async function waitFor(check, what, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await check();
    if (last && last.ok !== false) return last;
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}${last && last.reason ? ": " + last.reason : ""}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// The bundle in the site: its name and its entries, read with a small zip
// reader (stored and deflated entries) so that the test does not trust the
// code that wrote it.
function siteBundle() {
  const names = fs.readdirSync(build.site).filter((n) => n.endsWith(".jsdos"));
  assert.equal(names.length, 1, `one bundle in ${build.site}: ${names}`);
  const bytes = fs.readFileSync(path.join(build.site, names[0]));
  const entries = new Map();
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  assert.ok(end >= 0, "the bundle is a zip");
  let at = bytes.readUInt32LE(end + 16);
  for (let n = bytes.readUInt16LE(end + 10); n > 0; --n) {
    assert.equal(bytes.readUInt32LE(at), 0x02014b50);
    const method = bytes.readUInt16LE(at + 10);
    const packedSize = bytes.readUInt32LE(at + 20);
    const nameLength = bytes.readUInt16LE(at + 28);
    const name = bytes.toString("utf8", at + 46, at + 46 + nameLength);
    const local = bytes.readUInt32LE(at + 42);
    const data = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
    const packed = bytes.subarray(data, data + packedSize);
    entries.set(name, method === 8 ? zlib.inflateRawSync(packed) : Buffer.from(packed));
    at += 46 + nameLength + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
  }
  const hash = crypto.createHash("sha256").update(bytes).digest("hex");
  // A copy with a buffer of its own: an emulator given a view into a larger
  // buffer (as Node's small Buffers are) reads the whole buffer.
  return { name: names[0], bytes: new Uint8Array(bytes), entries, hash };
}

// DOSBox's configuration with the program's step in the autoexec line, as
// the page makes it.
function configFor(step) {
  const template = fs.readFileSync(path.join(root, "web/dosbox.conf"), "utf8");
  return template.replace(/^ZOL3D\.COM\b.*$/m, "ZOL3D.COM " + step);
}

// The exit sequence's end screen from tests/common/end_screen.txt (the file
// says its form), read as tests/common/end_screen.h reads it for the C++
// tests: the cursor, a part's lines, and the 25 rows (blanks at their ends
// dropped) with each part in its place, the text given for it or else the
// file's. A part's text is its lines joined by "\n"; endScreen.anything
// stands for anything from its place to the end of the screen, as cells of
// endScreen.anyCell.
const anyCell = "\x7f";
const anything = anyCell;
function endScreen() {
  const text = fs.readFileSync(path.join(root, "tests/common/end_screen.txt"), "utf8");
  const parts = new Map();
  const listed = new Map();
  let cursor = null;
  let part = null;
  let lines = [];
  for (const line of text.split("\n")) {
    if (part !== null) {
      if (line === "end") {
        parts.set(part, lines.join("\n"));
        part = null;
      } else {
        lines.push(line);
      }
    } else if (line.startsWith("part ")) {
      part = line.slice(5);
      lines = [];
    } else if (line.startsWith("cursor ")) {
      const [row, column] = line.slice(7).split(" ").map(Number);
      cursor = { row, column };
    } else if (/^[ 0-9]+\|/.test(line)) {
      const bar = line.indexOf("|");
      listed.set(Number(line.slice(0, bar)), line.slice(bar + 1));
    } else {
      assert.ok(line === "" || line.startsWith("#"), `end_screen.txt: neither a row, a part nor the cursor: ${line}`);
    }
  }
  assert.equal(part, null, "end_screen.txt: a part without its end");
  assert.ok(cursor, "end_screen.txt: no cursor");
  return {
    cursor,
    lines: (name) => parts.get(name).split("\n"),
    rows(given) {
      const cells = Array.from({ length: 25 }, () => Array(80).fill(" "));
      const filled = Array.from({ length: 25 }, () => Array(80).fill(false));
      const used = new Set();
      let row = 0;
      let column = 0;
      const put = (c) => {
        assert.ok(row < 25 && column < 80, `the end screen: text beyond the screen at row ${row}, column ${column}`);
        assert.ok(!filled[row][column], `the end screen: text over text at row ${row}, column ${column}`);
        filled[row][column] = true;
        cells[row][column++] = c;
      };
      for (const [number, text] of [...listed].sort(([a], [b]) => a - b)) {
        row = number;
        column = 0;
        for (const piece of text.split(/(\{[^}]*\})/)) {
          if (!piece.startsWith("{")) {
            assert.ok(!piece.includes("{"), `the end screen: a { without its } in row ${number}`);
            for (const c of piece) put(c);
            continue;
          }
          const name = piece.slice(1, -1);
          const value = name in given ? given[name] : parts.get(name);
          assert.ok(value !== undefined, `the end screen: no text for the part {${name}}`);
          used.add(name);
          if (value === anything) {
            while (row < 25) {
              put(anyCell);
              if (column === 80) [row, column] = [row + 1, 0];
            }
            continue;
          }
          for (const c of value) {
            if (c === "\n") [row, column] = [row + 1, 0];
            else put(c);
          }
        }
      }
      for (const name of Object.keys(given)) assert.ok(used.has(name), `the end screen has no part {${name}}`);
      return cells.map((r) => r.join("").trimEnd());
    },
  };
}
endScreen.anyCell = anyCell;
endScreen.anything = anything;

// ZOL.COM's note, line by line, from the end screen.
function zolNote() {
  return endScreen().lines("note");
}

// Where a picture shows only which cells hold something: "#" for each cell
// of the rows that is not blank.
function inkOf(rows) {
  return rows.map((r) => r.replace(/[^ \x7f]/g, "#"));
}

// The cells of an 80 x 25 text mode's frame that have a pixel that is not
// black, as "#" (blanks at the rows' ends dropped). Self-contained, so that
// the browser tests can run it in the page.
function inkRows(pixels, frameWidth, frameHeight, channels) {
  const cellWidth = frameWidth / 80;
  const cellHeight = frameHeight / 25;
  const rows = [];
  for (let row = 0; row < 25; ++row) {
    let text = "";
    for (let column = 0; column < 80; ++column) {
      let ink = false;
      for (let y = row * cellHeight; y < (row + 1) * cellHeight && !ink; ++y) {
        for (let x = column * cellWidth; x < (column + 1) * cellWidth && !ink; ++x) {
          const i = (y * frameWidth + x) * channels;
          ink = pixels[i] !== 0 || pixels[i + 1] !== 0 || pixels[i + 2] !== 0;
        }
      }
      text += ink ? "#" : " ";
    }
    rows.push(text.trimEnd());
  }
  return rows;
}

// The rows seen against the rows wanted (an anyCell there matches any
// cell): null when they agree, else the rows that differ. Self-contained,
// so that the browser tests can run it in the page.
function rowsDiffer(seen, wanted) {
  const out = [];
  for (let row = 0; row < 25; ++row) {
    const s = (seen[row] || "").padEnd(80);
    const w = (wanted[row] || "").padEnd(80);
    let same = true;
    for (let column = 0; column < 80; ++column) same = same && (w[column] === "\x7f" || w[column] === s[column]);
    if (!same) out.push(`row ${row} is ${JSON.stringify(seen[row] || "")}, not ${JSON.stringify(wanted[row] || "")}`);
  }
  return out.length ? out.join("; ") : null;
}

// The lines of console text, as onStdout hands it over in pieces.
function consoleLines(pieces) {
  return pieces.join("").split(/\r?\n/);
}

// True when the note's lines appear in order, one after another.
function includesLines(lines, wanted) {
  for (let i = 0; i + wanted.length <= lines.length; ++i) {
    if (wanted.every((line, k) => lines[i + k] === line)) return true;
  }
  return false;
}

// The site served by web/serve.js on a free port; stop() ends that process.
async function startServer() {
  const server = spawn(process.execPath, [path.join(root, "web/serve.js"), build.site], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let errors = "";
  server.stderr.on("data", (d) => (errors += d));
  const exited = new Promise((resolve) => server.once("exit", resolve));
  const address = await new Promise((resolve, reject) => {
    let out = "";
    server.stdout.on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve(out.split("\n")[0]);
    });
    exited.then((code) => reject(new Error(`serve.js ended (${code}): ${errors}`)));
  });
  return {
    address,
    origin: new URL(address).origin,
    async stop() {
      if (server.exitCode === null && server.signalCode === null) server.kill("SIGTERM");
      await exited;
    },
  };
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  throw new Error("no chromium on PATH (Debian's package chromium; or set CHROMIUM)");
}

// The devices the page is tried on: a desktop's window, and a phone held
// upright, with touch and a coarse pointer.
const devices = {
  desktop: { viewport: { width: 960, height: 720 } },
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
};

// Headless Chromium with a profile of its own, so that nothing a run
// before left (cache, storage) is there; close() ends it and removes the
// profile. As root Playwright passes --no-sandbox itself. The device is one
// of `devices` with any of its settings changed (deviceScaleFactor, say).
async function startBrowser(device = devices.desktop) {
  const { chromium } = require("playwright-core");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zol-web-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    ...devices.desktop,
    ...device,
    executablePath: chromiumPath(),
    headless: true,
    args: ["--disable-background-networking", "--disable-component-update", "--no-first-run", "--disable-sync"],
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

module.exports = {
  build,
  capture,
  captureInside,
  capturePictures,
  configFor,
  consoleLines,
  devices,
  differences,
  endScreen,
  includesLines,
  inkOf,
  inkRows,
  levelsOfFrame,
  rowsDiffer,
  siteBundle,
  startBrowser,
  startServer,
  stillLogo,
  waitFor,
  width,
  zolNote,
};
