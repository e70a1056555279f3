// The one table of the page's sizes, "What the page fetches" in
// docs/web.md, against the site the build assembled: every file of the site
// has its row there and every row its files, each size in it (the file, as
// sent with gzip, as sent with Brotli) is the build's, and so are the first
// visits' totals, the sums of the rows that each engine fetches. A figure
// that no longer matches fails with the table's figures as the build gives
// them. No other place in docs/web.md gives a size.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const support = require("./support");

const pagePath = path.resolve(__dirname, "../../docs/web.md");
const heading = "## What the page fetches";

// A size as the table writes it: two significant figures, in bytes, KB
// (1,000 bytes) or MB (1,000,000 bytes), the smallest that keeps the number
// under 1,000 ("790 bytes", "9.5 KB", "130 KB", "1.5 MB").
function sizeText(bytes) {
  for (const [unit, scale] of [["bytes", 1], ["KB", 1e3], ["MB", 1e6]]) {
    const value = Number((bytes / scale).toPrecision(2));
    if (value < 1000 || unit === "MB") {
      const text = value < 10 && unit !== "bytes" ? value.toFixed(1) : value.toLocaleString("en-US");
      return `${text} ${unit}`;
    }
  }
  throw new Error("unreachable");
}

// The site's files by their path in it ("emulators/wdosbox.js"), each with
// its size as it is and as sent with gzip and with Brotli: its copy's size,
// or its own where the build made none.
function siteFiles(site) {
  const files = new Map();
  const size = (file) => fs.statSync(file).size;
  const sized = (file) => (fs.existsSync(file) ? size(file) : null);
  (function walk(folder, prefix) {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const file = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(file, prefix + entry.name + "/");
      else if (!/\.(br|gz)$/.test(entry.name)) {
        const own = size(file);
        files.set(prefix + entry.name, { size: own, gzip: sized(file + ".gz") ?? own, brotli: sized(file + ".br") ?? own });
      }
    }
  })(site, "");
  return files;
}

// Where the table of sizes stands in the page's lines: from its header to
// the line after its last row.
function tableRange(lines) {
  const start = lines.indexOf(heading);
  assert.ok(start >= 0, `${pagePath} has no heading "${heading}"`);
  let from = start + 1;
  while (from < lines.length && !lines[from].startsWith("|") && !lines[from].startsWith("#")) ++from;
  let to = from;
  while (to < lines.length && lines[to].startsWith("|")) ++to;
  assert.ok(to - from > 2, `a table under "${heading}"`);
  return { from, to };
}

// The table's rows: each a map from the header's words to the cell's.
function tableRows(lines) {
  const { from, to } = tableRange(lines);
  const cells = (line) => line.replace(/^\|/, "").replace(/\|\s*$/, "").split("|").map((c) => c.trim());
  const header = cells(lines[from]);
  return lines.slice(from + 2, to).map((line) => new Map(cells(line).map((cell, i) => [header[i], cell])));
}

const pageLines = () => fs.readFileSync(pagePath, "utf8").split("\n");

// The columns: the file, the engines' marks, the sizes.
const fileColumn = "file";
const engines = ["light engine", "DOSBox"];
const sizeColumns = [
  ["size", "size"],
  ["sent with gzip", "gzip"],
  ["sent with Brotli", "brotli"],
];
// A total's row names the engine whose first visit it sums.
const totalPattern = /^\*\*first visit, (.+)\*\*$/;

// A file cell's pattern ("`zol3d-HASH.wasm`", "`*.js` (11 files)") as a
// regular expression over the site's paths, and the count it names.
function filePattern(cell) {
  const m = /^`([^`]+)`(?: \((\d+) files\))?$/.exec(cell);
  if (!m) return null;
  const source = m[1]
    .split(/(HASH|\*)/)
    .map((part) => (part === "HASH" ? "[0-9a-f]{16}" : part === "*" ? "[^/]*" : part.replace(/[.+?^${}()|[\]\\]/g, "\\$&")))
    .join("");
  return { name: m[1], regex: new RegExp(`^${source}$`), count: m[2] === undefined ? null : Number(m[2]) };
}

function readTable() {
  const rows = tableRows(pageLines());
  const fileRows = [];
  const totals = [];
  for (const row of rows) {
    const cell = row.get(fileColumn) ?? "";
    const total = totalPattern.exec(cell);
    if (total) {
      assert.ok(engines.includes(total[1]), `a first visit of an engine the table has a column for: ${cell}`);
      totals.push({ engine: total[1], row });
    } else {
      const pattern = filePattern(cell);
      assert.ok(pattern, `a file as \`NAME\` or \`PATTERN\` (N files): ${cell}`);
      fileRows.push({ pattern, row });
    }
  }
  return { fileRows, totals };
}

test("a size is written to two significant figures in the smallest unit that keeps it under 1,000", () => {
  const cases = [
    [0, "0 bytes"],
    [790, "790 bytes"],
    [975, "980 bytes"],
    [999, "1.0 KB"],
    [1005, "1.0 KB"],
    [2618, "2.6 KB"],
    [9960, "10 KB"],
    [39910, "40 KB"],
    [130200, "130 KB"],
    [401227, "400 KB"],
    [999600, "1.0 MB"],
    [1459578, "1.5 MB"],
    [1705000, "1.7 MB"],
  ];
  assert.deepEqual(cases.map(([bytes]) => [bytes, sizeText(bytes)]), cases);
});

test("every file of the site has one row in docs/web.md's table of sizes, and every row its files", () => {
  const files = siteFiles(support.build.site);
  const { fileRows } = readTable();
  for (const name of files.keys()) {
    const rows = fileRows.filter((r) => r.pattern.regex.test(name)).map((r) => r.pattern.name);
    assert.equal(rows.length, 1, `${name} in one row of the table, not in ${rows.length} (${rows.join(", ")})`);
  }
  for (const { pattern } of fileRows) {
    const matched = [...files.keys()].filter((name) => pattern.regex.test(name));
    assert.ok(matched.length > 0, `\`${pattern.name}\`: no such file in the site`);
    if (matched.length > 1 || pattern.count !== null) {
      assert.equal(pattern.count, matched.length, `\`${pattern.name}\` is ${matched.length} files: ${matched.join(", ")}`);
    }
  }
});

test("every size in docs/web.md's table of sizes, and each engine's first visit, is the build's", () => {
  const files = siteFiles(support.build.site);
  const { fileRows, totals } = readTable();
  const wrong = [];
  const wanted = [];
  const check = (what, row, sizes) => {
    const expected = sizeColumns.map(([, key]) => sizeText(sizes[key])).join(" | ");
    const written = sizeColumns.map(([column]) => row.get(column)).join(" | ");
    wanted.push(`${what}: ${expected}`);
    if (written !== expected) wrong.push(`${what}: ${written}, not the build's ${expected}`);
  };
  const sums = new Map(engines.map((e) => [e, { size: 0, gzip: 0, brotli: 0 }]));
  for (const { pattern, row } of fileRows) {
    const sizes = { size: 0, gzip: 0, brotli: 0 };
    for (const [name, file] of files) {
      if (!pattern.regex.test(name)) continue;
      for (const key of Object.keys(sizes)) sizes[key] += file[key];
    }
    check(`\`${pattern.name}\``, row, sizes);
    for (const engine of engines) {
      const mark = row.get(engine);
      assert.ok(mark === "yes" || mark === "", `\`${pattern.name}\`, ${engine}: "yes" or nothing, not "${mark}"`);
      if (mark === "yes") for (const key of Object.keys(sizes)) sums.get(engine)[key] += sizes[key];
    }
  }
  assert.deepEqual(totals.map((t) => t.engine).sort(), [...engines].sort(), "a first visit's row for each engine");
  for (const { engine, row } of totals) check(`first visit, ${engine}`, row, sums.get(engine));
  if (wrong.length > 0) {
    assert.fail(
      `docs/web.md's table of sizes (size | sent with gzip | sent with Brotli):\n  ${wrong.join("\n  ")}\n` +
        `The build's figures for every row:\n  ${wanted.join("\n  ")}`,
    );
  }
});

test("docs/web.md gives sizes nowhere but in its table of sizes", () => {
  const lines = pageLines();
  const { from, to } = tableRange(lines);
  const elsewhere = [...lines.slice(0, from), ...lines.slice(to)].join("\n");
  const sizes = elsewhere.match(/\b\d[\d,.]*\s+(?:bytes|kB|KB|MB|GB)\b/g) || [];
  assert.deepEqual(sizes, [], "sizes outside the table, which is their one place in docs/web.md");
});
