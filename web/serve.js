#!/usr/bin/env node
// node web/serve.js SITE [--port N] [PATH]: serves the folder SITE on
// 127.0.0.1 (port N, a free one if none or 0) and prints the page's address,
// with PATH (such as "?step=0.1") after it, as its first line. A file is sent
// gzip-compressed when the browser accepts it and FILE.gz lies beside it.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");

const types = new Map([
  [".html", "text/html; charset=utf-8"],
  [".js", "text/javascript; charset=utf-8"],
  [".css", "text/css; charset=utf-8"],
  [".wasm", "application/wasm"],
  [".jsdos", "application/zip"],
  [".png", "image/png"],
  [".txt", "text/plain; charset=utf-8"],
]);

function usage() {
  process.stderr.write("usage: serve.js SITE [--port N] [PATH]\n");
  process.exit(2);
}

const args = process.argv.slice(2);
let root = null;
let port = 0;
let suffix = "";
for (let i = 0; i < args.length; ++i) {
  if (args[i] === "--port") {
    port = Number(args[++i]);
    if (!Number.isInteger(port) || port < 0 || port > 65535) usage();
  } else if (root === null) {
    root = path.resolve(args[i]);
  } else if (suffix === "") {
    suffix = args[i];
  } else {
    usage();
  }
}
if (root === null) usage();
if (!fs.existsSync(path.join(root, "index.html"))) {
  process.stderr.write(`serve.js: no index.html in ${root}\n`);
  process.exit(1);
}

// The file that a URL path names, or null for one outside the folder.
function fileFor(urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes("\0")) return null;
  const file = path.join(root, path.normalize(decoded));
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  return decoded.endsWith("/") ? path.join(file, "index.html") : file;
}

function statFile(file) {
  try {
    const stat = fs.statSync(file);
    return stat.isFile() ? stat : null;
  } catch {
    return null;
  }
}

function send(response, status, text) {
  response.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", "Content-Length": Buffer.byteLength(text) });
  response.end(text);
}

const server = http.createServer(function (request, response) {
  if (request.method !== "GET" && request.method !== "HEAD") {
    response.setHeader("Allow", "GET, HEAD");
    return send(response, 405, "method not allowed\n");
  }
  const url = new URL(request.url, "http://localhost");
  const file = fileFor(url.pathname);
  const stat = file && statFile(file);
  if (!stat) return send(response, 404, "not found\n");

  const headers = {
    "Content-Type": types.get(path.extname(file)) || "application/octet-stream",
    "X-Content-Type-Options": "nosniff",
    // The bundle's name carries its content's hash; everything else is
    // asked for again each time, so a new build shows at once.
    "Cache-Control": /-[0-9a-f]{16}\.jsdos$/.test(file) ? "public, max-age=31536000, immutable" : "no-cache",
    "Vary": "Accept-Encoding",
  };
  let body = file;
  let size = stat.size;
  const accepts = /\bgzip\b/.test(request.headers["accept-encoding"] || "");
  const gzipped = accepts && statFile(file + ".gz");
  if (gzipped) {
    body = file + ".gz";
    size = gzipped.size;
    headers["Content-Encoding"] = "gzip";
  }
  headers["Content-Length"] = size;
  headers["Last-Modified"] = stat.mtime.toUTCString();
  response.writeHead(200, headers);
  if (request.method === "HEAD") return response.end();
  fs.createReadStream(body).on("error", () => response.destroy()).pipe(response);
});

server.listen(port, "127.0.0.1", function () {
  const address = `http://127.0.0.1:${server.address().port}/${suffix}`;
  process.stdout.write(address + "\n");
});

for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => process.exit(0));
}
