#!/usr/bin/env node
// node web/site.js --source web --site OUT --emulators node_modules/emulators
//                  --com ZOL3D.COM --com ZOL.COM --wasm zol3d.wasm
//                  --inside-wasm zol3d-inside.wasm
//                  --module page/main.js --module ... [--cache DIR]
// Assembles the web page into OUT: the page with the DOSBox configuration
// and a preload of each of its modules in it, its scripts and style sheet
// (the modules, --module, in the same folders under OUT as under the
// source), the emulator files it loads, the light engine's module and the
// inside view's drawing module, and the bundle of the .COM files (a zip,
// the form js-dos reads), each named with its content's hash; beside each
// text and wasm file its Brotli and gzip forms (FILE.br, FILE.gz), for
// servers that send files compressed. Brotli at its best takes seconds for
// the emulator, so the compressed forms are kept in DIR by their content's
// hash and made again only for new content.
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const crypto = require("crypto");

function options(argv) {
  const o = { com: [], module: [] };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, "").replace("inside-wasm", "insideWasm");
    const value = argv[i + 1];
    if (value === undefined || !["source", "site", "emulators", "com", "wasm", "insideWasm", "module", "cache"].includes(name)) {
      throw new Error(
        "usage: site.js --source DIR --site DIR --emulators DIR --com FILE... --wasm FILE --inside-wasm FILE " +
          "--module NAME... [--cache DIR]",
      );
    }
    if (name === "com" || name === "module") o[name].push(value);
    else o[name] = value;
  }
  for (const name of ["source", "site", "emulators", "wasm", "insideWasm"]) {
    if (!o[name]) throw new Error(`site.js: --${name.replace("insideWasm", "inside-wasm")} missing`);
  }
  // A module's name goes into the page as it is: a path down from the
  // source folder of plain names.
  for (const name of o.module) {
    if (!/^(?:[a-z0-9-]+\/)*[a-z0-9-]+\.js$/.test(name)) throw new Error(`site.js: --module ${name}: not a NAME.js path`);
  }
  return o;
}

const crcTable = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});

function crc32(bytes) {
  let c = -1;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

// A zip of the entries ({name, data}), deflated, every time stamp
// 1980-01-01 00:00, so that the same files always give the same bytes.
function zip(entries) {
  const dosTime = 0;
  const dosDate = (1 << 5) | 1;
  const locals = [];
  const central = [];
  let offset = 0;
  for (const { name, data } of entries) {
    const fileName = Buffer.from(name, "utf8");
    const packed = zlib.deflateRawSync(data, { level: 9 });
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0, 6);
    local.writeUInt16LE(8, 8);
    local.writeUInt16LE(dosTime, 10);
    local.writeUInt16LE(dosDate, 12);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(fileName.length, 26);
    local.writeUInt16LE(0, 28);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE((3 << 8) | 20, 4);
    entry.writeUInt16LE(20, 6);
    local.copy(entry, 8, 6, 30);
    entry.writeUInt16LE(0, 32);
    entry.writeUInt16LE(0, 34);
    entry.writeUInt16LE(0, 36);
    entry.writeUInt32LE((0o100644 << 16) >>> 0, 38);
    entry.writeUInt32LE(offset, 42);
    locals.push(local, fileName, packed);
    central.push(entry, fileName);
    offset += local.length + fileName.length + packed.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

const compressors = {
  gz: (data) => zlib.gzipSync(data, { level: 9 }),
  br: (data) =>
    zlib.brotliCompressSync(data, {
      params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
      },
    }),
};

// data compressed as kind (gz or br), from the cache folder when it holds
// the same content's; the names of the cache's files that were used go
// into used.
function compressed(data, kind, cache, used) {
  if (!cache) return compressors[kind](data);
  const name = crypto.createHash("sha256").update(data).digest("hex") + "." + kind;
  const file = path.join(cache, name);
  used.add(name);
  try {
    return fs.readFileSync(file);
  } catch {
    const bytes = compressors[kind](data);
    fs.mkdirSync(cache, { recursive: true });
    fs.writeFileSync(file + ".part", bytes);
    fs.renameSync(file + ".part", file);
    return bytes;
  }
}

function main() {
  const o = options(process.argv.slice(2));
  const source = (name) => path.join(o.source, name);
  const site = (name) => path.join(o.site, name);
  fs.rmSync(o.site, { recursive: true, force: true });
  fs.mkdirSync(site("emulators"), { recursive: true });

  // The DOSBox configuration stays out of the bundle: one in a bundle would
  // win over the one the page makes with the chosen step.
  const config = fs.readFileSync(source("dosbox.conf"));
  const bundle = zip(o.com.map((file) => ({ name: path.basename(file), data: fs.readFileSync(file) })));
  const hash = crypto.createHash("sha256").update(bundle).digest("hex").slice(0, 16);
  const bundleName = `zol-${hash}.jsdos`;
  fs.writeFileSync(site(bundleName), bundle);

  // The light engine's module and the inside view's drawing module, each
  // named after its content as the bundle is.
  const hashed = (file, stem) => {
    const data = fs.readFileSync(file);
    const name = `${stem}-${crypto.createHash("sha256").update(data).digest("hex").slice(0, 16)}.wasm`;
    fs.writeFileSync(site(name), data);
    return name;
  };
  const moduleName = hashed(o.wasm, "zol3d");
  const insideName = hashed(o.insideWasm, "zol3d-inside");

  // The page's modules are fetched all at once: without a preload each
  // import would be asked for only once the module that imports it came.
  const preloads = o.module.map((name) => `<link rel="modulepreload" href="${name}">`).join("\n");
  const page = fs
    .readFileSync(source("index.html"), "utf8")
    .replace("@ZOL_BUNDLE@", () => bundleName)
    .replaceAll("@ZOL_LIGHT_MODULE@", () => moduleName)
    .replaceAll("@ZOL_INSIDE_MODULE@", () => insideName)
    .replace("@ZOL_PAGE_MODULES@", () => preloads)
    .replace("@ZOL_DOSBOX_CONF@", () => config.toString("utf8"));
  fs.writeFileSync(site("index.html"), page);
  const pageFiles = ["light.js", "zol.css", ...o.module];
  for (const name of pageFiles) {
    fs.mkdirSync(path.dirname(site(name)), { recursive: true });
    fs.copyFileSync(source(name), site(name));
  }

  // Of the emulator package, what the page loads (the API, and DOSBox as
  // wasm with its loader, which also reads the bundle) and its licence.
  const emulatorFiles = ["emulators.js", "wdosbox.js", "wdosbox.wasm"];
  for (const name of emulatorFiles) {
    fs.copyFileSync(path.join(o.emulators, "dist", name), site("emulators/" + name));
  }
  fs.copyFileSync(path.join(o.emulators, "LICENSE"), site("emulators/LICENSE"));

  const used = new Set();
  const compressible = ["index.html", ...pageFiles, moduleName, insideName, ...emulatorFiles.map((f) => "emulators/" + f)];
  for (const name of compressible) {
    const data = fs.readFileSync(site(name));
    for (const kind of ["br", "gz"]) fs.writeFileSync(site(name + "." + kind), compressed(data, kind, o.cache, used));
  }
  // What earlier builds' pages left in the cache goes.
  if (o.cache) {
    for (const name of fs.readdirSync(o.cache)) {
      if (!used.has(name)) fs.rmSync(path.join(o.cache, name), { force: true });
    }
  }
  process.stdout.write(`site: ${o.site} with ${bundleName}, ${moduleName} and ${insideName}\n`);
}

try {
  main();
} catch (error) {
  process.stderr.write(`site.js: ${error.message}\n`);
  process.exit(1);
}
