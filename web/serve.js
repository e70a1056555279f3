#!/usr/bin/env node
// node web/serve.js SITE [--port N] [PATH]: serves the folder SITE on
// 127.0.0.1 (port N, 1 to 65535; a free one without --port) and prints the
// page's address, with PATH (such as "?step=0.1") after it, as its first
// line. SIGINT and SIGTERM end it with status 0.
//
// The npm package @fastify/send sends the files: conditional requests
// (ETag, Last-Modified), ranges and HEAD. This file decides which file, if
// any: only regular files whose real path lies inside SITE (a symlink out of
// it is not followed), and in place of FILE its copy FILE.br or FILE.gz when
// the browser accepts that coding (Accept-Encoding, q=0 refusing it) and the
// copy is no older than FILE. Every request that names no such file gets
// 404, one that is no request for a path 400, and the server goes on.
//
// The package is found on NODE_PATH or, failing that, in the native build's
// folder of npm packages.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const { pipeline } = require("stream");

function loadSend() {
  const builtModules = path.join(__dirname, "../build/native/web/npm/node_modules");
  try {
    return require(require.resolve("@fastify/send", { paths: [...module.paths, builtModules] }));
  } catch (error) {
    if (error.code !== "MODULE_NOT_FOUND") throw error;
    process.stderr.write(
      "serve.js: the npm package @fastify/send is missing: build the web page (zol_web), which installs it\n" +
        "into build/PRESET/web/npm/node_modules, and set NODE_PATH to that folder\n",
    );
    process.exit(1);
  }
}

const types = new Map([
  [".html", "text/html; charset=utf-8"],
  [".js", "text/javascript; charset=utf-8"],
  [".css", "text/css; charset=utf-8"],
  [".wasm", "application/wasm"],
  [".jsdos", "application/zip"],
  [".png", "image/png"],
  [".txt", "text/plain; charset=utf-8"],
]);

// The precompressed copies, best first: Brotli's are the smaller.
const codings = [
  { name: "br", suffix: ".br", aliases: [] },
  { name: "gzip", suffix: ".gz", aliases: ["x-gzip"] },
];

function usage(problem) {
  if (problem) process.stderr.write(`serve.js: ${problem}\n`);
  process.stderr.write("usage: serve.js SITE [--port N] [PATH]\n");
  process.exit(2);
}

// A port as a decimal number of 1 to 65535 written without sign, blanks,
// exponent or leading zeros; null for anything else.
function parsePort(text) {
  if (!/^[1-9][0-9]{0,4}$/.test(text)) return null;
  const port = Number(text);
  return port <= 65535 ? port : null;
}

function parseArguments(args) {
  let site = null;
  let port = 0;
  let portGiven = false;
  let suffix = null;
  for (let i = 0; i < args.length; ++i) {
    const arg = args[i];
    if (arg === "--port") {
      if (portGiven) usage("--port given twice");
      if (i + 1 >= args.length) usage("--port wants a port number");
      port = parsePort(args[++i]);
      if (port === null) usage(`--port wants a port number from 1 to 65535, not '${args[i]}'`);
      portGiven = true;
    } else if (arg.startsWith("--")) {
      usage(`unknown option ${arg}`);
    } else if (site === null) {
      site = arg;
    } else if (suffix === null) {
      suffix = arg;
    } else {
      usage();
    }
  }
  if (site === null) usage();
  return { site, port, suffix: suffix || "" };
}

// The weight of each coding that an Accept-Encoding header names (q from 0
// to 1, 1 when not given; a malformed q counts as 0), names in lower case.
function acceptedCodings(header) {
  const weights = new Map();
  for (const entry of String(header || "").split(",")) {
    const [name, ...parameters] = entry.split(";").map((part) => part.trim());
    if (!name) continue;
    let weight = 1;
    for (const parameter of parameters) {
      const q = /^q\s*=\s*(.*)$/i.exec(parameter);
      if (q) weight = /^(0(\.[0-9]{0,3})?|1(\.0{0,3})?)$/.test(q[1]) ? Number(q[1]) : 0;
    }
    weights.set(name.toLowerCase(), weight);
  }
  return weights;
}

function codingWeight(weights, coding) {
  for (const name of [coding.name, ...coding.aliases]) {
    if (weights.has(name)) return weights.get(name);
  }
  return weights.has("*") ? weights.get("*") : 0;
}

// The path of a request's target as segments (none of them empty, "." or
// ".."), with directory true when it ends with a slash; or the status to
// answer: 400 for a target that is no path or cannot be decoded, 404 for one
// that climbs out or names a dot file.
function requestedPath(target) {
  // The absolute form (http://host/path) that a client may send names the
  // path after the host.
  const absolute = /^[a-z][a-z0-9+.-]*:\/\/[^/?#]*/i.exec(target);
  if (absolute) target = target.slice(absolute[0].length) || "/";
  if (!target.startsWith("/")) return { status: 400 };
  let decoded;
  try {
    decoded = decodeURIComponent(target.split(/[?#]/, 1)[0]);
  } catch {
    return { status: 400 };
  }
  if (decoded.includes("\0")) return { status: 400 };
  const segments = [];
  for (const segment of decoded.split("/")) {
    if (segment === "" || segment === ".") continue;
    if (segment.startsWith(".")) return { status: 404 };
    segments.push(segment);
  }
  return { segments, directory: segments.length === 0 || decoded.endsWith("/") };
}

// The Range header as the range code of @fastify/send should read it for a
// file of size bytes. In HTTP a suffix range (bytes=-N) longer than the
// file selects the whole file (RFC 9110, 14.1.2), but the package takes it
// as starting before the first byte and, were it the only range, answers
// 416. Each such range is given the file's length instead; of an empty file,
// which has no byte a range could name, the whole file (nothing) goes, as a
// 200 without the header. Anything else is left as it came, a range past
// the end included (416).
function fittedRange(header, size) {
  if (typeof header !== "string" || !/^ *bytes=/.test(header)) return header;
  const equals = header.indexOf("=") + 1;
  let fitted = false;
  const ranges = header.slice(equals).split(",").map((range) => {
    const suffix = /^\s*-\s*([0-9]+)\s*$/.exec(range);
    if (!suffix || Number(suffix[1]) <= size) return range;
    fitted = true;
    return "-" + size;
  });
  if (!fitted) return header;
  return size === 0 ? undefined : header.slice(0, equals) + ranges.join(",");
}

function sendText(response, status, text, headers = {}) {
  response.writeHead(status, {
    ...headers,
    "Content-Type": "text/plain; charset=utf-8",
    "Content-Length": Buffer.byteLength(text),
    "X-Content-Type-Options": "nosniff",
  });
  response.end(text);
}

const statusText = { 400: "bad request\n", 404: "not found\n", 405: "method not allowed\n", 500: "server error\n" };

function createServer(root, send) {
  const inside = root.endsWith(path.sep) ? root : root + path.sep;

  // The real path of file and its status when the real path lies inside
  // the site; null otherwise.
  async function siteFile(file) {
    try {
      const real = await fs.promises.realpath(file);
      if (!real.startsWith(inside)) return null;
      const stat = await fs.promises.stat(real);
      return { real, stat };
    } catch {
      return null;
    }
  }

  async function respond(request, response) {
    if (request.method !== "GET" && request.method !== "HEAD") {
      return sendText(response, 405, statusText[405], { Allow: "GET, HEAD" });
    }
    const wanted = requestedPath(request.url);
    if (wanted.status) return sendText(response, wanted.status, statusText[wanted.status]);
    const name = path.join(root, ...wanted.segments, wanted.directory ? "index.html" : "");
    const found = await siteFile(name);
    if (found && found.stat.isDirectory() && !wanted.directory) {
      // A folder named without its slash: the browser is sent to it with
      // the slash, so that its page's relative addresses work.
      const location = "/" + wanted.segments.map(encodeURIComponent).join("/") + "/";
      return sendText(response, 301, "moved to " + location + "\n", { Location: location });
    }
    if (!found || !found.stat.isFile()) return sendText(response, 404, statusText[404]);

    let sent = found.real;
    let sentSize = found.stat.size;
    let coding = null;
    const weights = acceptedCodings(request.headers["accept-encoding"]);
    let best = 0;
    for (const candidate of codings) {
      const weight = codingWeight(weights, candidate);
      if (weight <= best) continue;
      const copy = await siteFile(found.real + candidate.suffix);
      if (copy && copy.stat.isFile() && copy.stat.mtimeMs >= found.stat.mtimeMs) {
        sent = copy.real;
        sentSize = copy.stat.size;
        coding = candidate.name;
        best = weight;
      }
    }

    const relative = path.relative(root, sent).split(path.sep).map(encodeURIComponent).join("/");
    // The package reads only the request's method and headers.
    const headers = { ...request.headers };
    const range = fittedRange(headers.range, sentSize);
    if (range === undefined) delete headers.range;
    else headers.range = range;
    const result = await send({ method: request.method, headers }, "/" + relative, {
      root,
      index: false,
      dotfiles: "allow",
      contentType: false,
      cacheControl: false,
    });
    const answer = { ...result.headers };
    const status = result.statusCode;
    if (result.type === "file") {
      if (status !== 304) answer["Content-Type"] = types.get(path.extname(name)) || "application/octet-stream";
      if (coding && status !== 304) answer["Content-Encoding"] = coding;
      answer["Vary"] = "Accept-Encoding";
      answer["X-Content-Type-Options"] = "nosniff";
      // The bundle's and the modules' names carry their content's hash;
      // everything else is asked for again each time, so a new build shows
      // at once.
      answer["Cache-Control"] = /-[0-9a-f]{16}\.(jsdos|wasm)$/.test(name) ? "public, max-age=31536000, immutable" : "no-cache";
    } else if (status === 403 || status === 301) {
      // Nothing the checks above let through should get here; should it,
      // it is a file the site does not have.
      result.stream.destroy();
      return sendText(response, 404, statusText[404]);
    }
    response.writeHead(status, answer);
    // pipeline ends the file's stream, and closes its descriptor, also when
    // the client goes away before the end.
    pipeline(result.stream, response, () => {});
  }

  return http.createServer((request, response) => {
    respond(request, response).catch(() => {
      if (!response.headersSent) sendText(response, 500, statusText[500]);
      else response.destroy();
    });
  });
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  let root;
  try {
    root = fs.realpathSync(path.resolve(options.site));
    if (!fs.statSync(path.join(root, "index.html")).isFile()) throw new Error();
  } catch {
    process.stderr.write(`serve.js: no index.html in ${path.resolve(options.site)}\n`);
    process.exit(1);
  }
  const server = createServer(root, loadSend());
  server.on("error", (error) => {
    const where = `127.0.0.1:${options.port || "a free port"}`;
    const reasons = { EADDRINUSE: "the port is in use", EACCES: "permission denied" };
    process.stderr.write(`serve.js: cannot listen on ${where}: ${reasons[error.code] || error.message}\n`);
    process.exit(1);
  });
  process.stdout.on("error", (error) => {
    process.stderr.write(`serve.js: cannot write the address: ${error.message}\n`);
    process.exit(1);
  });
  server.listen(options.port, "127.0.0.1", () => {
    process.stdout.write(`http://127.0.0.1:${server.address().port}/${options.suffix}\n`);
  });
  for (const signal of ["SIGINT", "SIGTERM"]) {
    process.on(signal, () => process.exit(0));
  }
}

main();
