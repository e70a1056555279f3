// web/serve.js against a small site of its own in a temporary folder: what
// it sends for hostile and malformed requests, which compressed copy it
// picks, what it refuses to follow, its descriptors after clients that go
// away, and its command line. Each test starts its own server (on a port
// the system picks, or one it found free) and ends that process only.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync, spawn } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");
const { test } = require("node:test");
const zlib = require("node:zlib");

const serveJs = path.resolve(__dirname, "../../web/serve.js");

// The site: a page, a script with both compressed copies, a large file
// that no socket buffer holds, a file of three bytes and an empty one, a
// FIFO, and symlinks into and out of it.
// Beside it, outside, a secret file and folder.
function makeSite() {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), "zol-serve-"));
  const site = path.join(top, "site");
  const outside = path.join(top, "outside");
  fs.mkdirSync(path.join(site, "sub"), { recursive: true });
  fs.mkdirSync(outside);
  const files = {
    index: "<!doctype html><title>site</title><p>the page</p>\n",
    script: "// the script\n" + "let x = 1;\n".repeat(2000),
    sub: "<p>the folder's page</p>\n",
    secret: "the secret\n",
    big: crypto.randomBytes(4 << 20),
  };
  fs.writeFileSync(path.join(site, "index.html"), files.index);
  fs.writeFileSync(path.join(site, "zol.js"), files.script);
  fs.writeFileSync(path.join(site, "sub", "index.html"), files.sub);
  fs.writeFileSync(path.join(site, "big.wasm"), files.big);
  fs.writeFileSync(path.join(site, "a.txt"), "abc");
  fs.writeFileSync(path.join(site, "empty.txt"), "");
  fs.writeFileSync(path.join(outside, "secret.txt"), files.secret);
  fs.writeFileSync(path.join(outside, "secret.txt.gz"), zlib.gzipSync(files.secret));
  for (const name of ["index.html", "zol.js"]) {
    const data = fs.readFileSync(path.join(site, name));
    fs.writeFileSync(path.join(site, name + ".gz"), zlib.gzipSync(data));
    fs.writeFileSync(path.join(site, name + ".br"), zlib.brotliCompressSync(data));
  }
  fs.symlinkSync("../outside/secret.txt", path.join(site, "secret.txt"));
  fs.symlinkSync(path.join(outside), path.join(site, "out"));
  fs.symlinkSync("index.html", path.join(site, "same.html"));
  // A page whose compressed copy is a link out of the site.
  fs.writeFileSync(path.join(site, "plain.txt"), "plain\n");
  fs.symlinkSync("../outside/secret.txt.gz", path.join(site, "plain.txt.gz"));
  execFileSync("mkfifo", [path.join(site, "fifo.js")]);
  return { top, site, files, remove: () => fs.rmSync(top, { recursive: true, force: true }) };
}

// serve.js with the arguments; resolves once it printed its address, or
// rejects with its status and standard error when it ends first.
function startServer(args) {
  const child = spawn(process.execPath, [serveJs, ...args], { stdio: ["ignore", "pipe", "pipe"] });
  let out = "";
  let err = "";
  child.stderr.on("data", (d) => (err += d));
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  const started = new Promise((resolve, reject) => {
    child.stdout.on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve(out.split("\n")[0]);
    });
    exited.then(({ code, signal }) => reject(Object.assign(new Error(`serve.js ended (${code ?? signal}): ${err}`), { code, err })));
  });
  return {
    child,
    exited,
    started,
    stderr: () => err,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      return exited;
    },
  };
}

async function withServer(site, body, args = []) {
  const server = startServer([site, ...args]);
  try {
    const address = await server.started;
    const url = new URL(address);
    await body({ address, port: Number(url.port), pid: server.child.pid, server });
    assert.equal(server.child.exitCode, null, "the server is still running: " + server.stderr());
  } finally {
    await server.stop();
  }
}

// One request as raw bytes on its own connection (closed by the server
// after the answer): the status, the headers (names in lower case) and the
// body as sent.
function rawRequest(port, text) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1");
    const chunks = [];
    socket.on("data", (d) => chunks.push(d));
    socket.on("error", reject);
    socket.on("end", () => {
      const bytes = Buffer.concat(chunks);
      const split = bytes.indexOf("\r\n\r\n");
      if (split < 0) return resolve({ status: 0, headers: {}, body: bytes });
      const lines = bytes.subarray(0, split).toString("latin1").split("\r\n");
      const headers = {};
      for (const line of lines.slice(1)) {
        const colon = line.indexOf(":");
        headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      resolve({ status: Number(lines[0].split(" ")[1]), headers, body: bytes.subarray(split + 4) });
    });
    socket.write(text);
  });
}

function get(port, target, headers = {}, method = "GET") {
  const lines = [`${method} ${target} HTTP/1.1`, "Host: 127.0.0.1", "Connection: close"];
  for (const [name, value] of Object.entries(headers)) lines.push(`${name}: ${value}`);
  return rawRequest(port, lines.join("\r\n") + "\r\n\r\n");
}

function decoded(response) {
  const coding = response.headers["content-encoding"];
  if (coding === "gzip") return zlib.gunzipSync(response.body);
  if (coding === "br") return zlib.brotliDecompressSync(response.body);
  assert.equal(coding, undefined, "an unknown coding");
  return response.body;
}

async function expectPage(port, site) {
  const page = await get(port, "/");
  assert.equal(page.status, 200);
  assert.equal(page.body.toString(), site.files.index);
}

test("a hostile or malformed request gets 400, 404 or 405, and the server goes on", async () => {
  const site = makeSite();
  try {
    await withServer(site.site, async ({ port }) => {
      const cases = [
        // The request that ended the server: no host can be parsed from it.
        ["GET //[ HTTP/1.1", 404],
        ["GET //[::1]:80/x HTTP/1.1", 404],
        ["GET http://[/index.html HTTP/1.1", 200],
        ["GET /% HTTP/1.1", 400],
        ["GET /%zz HTTP/1.1", 400],
        ["GET /index.html%00.txt HTTP/1.1", 400],
        ["GET * HTTP/1.1", 400],
        ["GET index.html HTTP/1.1", 400],
        ["GET /../../../../../../etc/passwd HTTP/1.1", 404],
        ["GET /%2e%2e/%2e%2e/%2e%2e/etc/passwd HTTP/1.1", 404],
        ["GET /..%2f..%2f..%2fetc%2fpasswd HTTP/1.1", 404],
        ["GET /sub/../../outside/secret.txt HTTP/1.1", 404],
        ["GET /.hidden HTTP/1.1", 404],
        ["GET /index.html/ HTTP/1.1", 404],
        ["GET /" + "a".repeat(5000) + " HTTP/1.1", 404],
        ["GET /nothing-here HTTP/1.1", 404],
        ["POST /index.html HTTP/1.1", 405],
        ["OPTIONS * HTTP/1.1", 405],
      ];
      for (const [line, status] of cases) {
        const response = await rawRequest(port, `${line}\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
        assert.equal(response.status, status, line.slice(0, 80));
        if (status !== 200) assert.ok(!response.body.includes("secret"), line.slice(0, 80));
        await expectPage(port, site);
      }
      // What is no HTTP at all gets the HTTP parser's 400.
      for (const garbage of ["\x01\x02\x03\r\n\r\n", "GET / HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n"]) {
        const response = await rawRequest(port, garbage);
        assert.equal(response.status, 400, JSON.stringify(garbage));
        await expectPage(port, site);
      }
    });
  } finally {
    site.remove();
  }
});

test("the compressed copy follows the browser's weights and is never older than its file", async () => {
  const site = makeSite();
  try {
    await withServer(site.site, async ({ port }) => {
      const cases = [
        [undefined, undefined],
        ["identity", undefined],
        ["gzip", "gzip"],
        ["GZip", "gzip"],
        ["x-gzip", "gzip"],
        ["gzip;q=0", undefined],
        ["gzip; q=0.000", undefined],
        ["gzip;q=abc", undefined],
        ["gzip, deflate, br, zstd", "br"],
        ["br;q=0.5, gzip", "gzip"],
        ["br;q=0, gzip;q=0.1", "gzip"],
        ["br;q=1.0, gzip;q=0.999", "br"],
        ["*", "br"],
        ["*;q=0", undefined],
        ["br;q=0, *", "gzip"],
        ["deflate", undefined],
      ];
      for (const [accept, coding] of cases) {
        const response = await get(port, "/zol.js", accept === undefined ? {} : { "Accept-Encoding": accept });
        assert.equal(response.status, 200, accept);
        assert.equal(response.headers["content-encoding"], coding, accept);
        assert.equal(response.headers["content-type"], "text/javascript; charset=utf-8", accept);
        assert.equal(response.headers.vary, "Accept-Encoding", accept);
        assert.equal(decoded(response).toString(), site.files.script, accept);
      }

      // A page edited by hand after the build: its copies are older, and it
      // goes as it is now.
      const edited = "<!doctype html><p>edited by hand</p>\n";
      const later = new Date(Date.now() + 5000);
      fs.writeFileSync(path.join(site.site, "index.html"), edited);
      fs.utimesSync(path.join(site.site, "index.html"), later, later);
      for (const target of ["/", "/index.html"]) {
        const response = await get(port, target, { "Accept-Encoding": "gzip, br" });
        assert.equal(response.headers["content-encoding"], undefined, target);
        assert.equal(response.body.toString(), edited, target);
      }
      // Copies made again after it are sent again.
      const data = Buffer.from(edited);
      fs.writeFileSync(path.join(site.site, "index.html.gz"), zlib.gzipSync(data));
      fs.utimesSync(path.join(site.site, "index.html.gz"), later, later);
      const again = await get(port, "/", { "Accept-Encoding": "gzip, br" });
      assert.equal(again.headers["content-encoding"], "gzip");
      assert.equal(decoded(again).toString(), edited);

      // A copy that is a symlink out of the site is not used.
      const plain = await get(port, "/plain.txt", { "Accept-Encoding": "gzip" });
      assert.equal(plain.headers["content-encoding"], undefined);
      assert.equal(plain.body.toString(), "plain\n");
      assert.equal(plain.headers["content-type"], "text/plain; charset=utf-8");
    });
  } finally {
    site.remove();
  }
});

test("conditional and range requests and HEAD work on each coding", async () => {
  const site = makeSite();
  try {
    await withServer(site.site, async ({ port }) => {
      for (const accept of ["identity", "gzip", "br"]) {
        const full = await get(port, "/zol.js", { "Accept-Encoding": accept });
        assert.equal(full.status, 200, accept);
        const etag = full.headers.etag;
        assert.ok(etag, accept);

        const again = await get(port, "/zol.js", { "Accept-Encoding": accept, "If-None-Match": etag });
        assert.equal(again.status, 304, accept);
        assert.equal(again.body.length, 0, accept);
        assert.equal(again.headers.vary, "Accept-Encoding", accept);
        const since = await get(port, "/zol.js", { "Accept-Encoding": accept, "If-Modified-Since": full.headers["last-modified"] });
        assert.equal(since.status, 304, accept);

        const part = await get(port, "/zol.js", { "Accept-Encoding": accept, Range: "bytes=10-29" });
        assert.equal(part.status, 206, accept);
        assert.equal(part.headers["content-range"], `bytes 10-29/${full.body.length}`, accept);
        assert.deepEqual(part.body, full.body.subarray(10, 30), accept);
        const beyond = await get(port, "/zol.js", { "Accept-Encoding": accept, Range: `bytes=${full.body.length}-` });
        assert.equal(beyond.status, 416, accept);

        const head = await get(port, "/zol.js", { "Accept-Encoding": accept }, "HEAD");
        assert.equal(head.status, 200, accept);
        assert.equal(head.headers["content-length"], String(full.body.length), accept);
        assert.equal(head.headers["content-encoding"], full.headers["content-encoding"], accept);
        assert.equal(head.body.length, 0, accept);
      }
      // The codings' tags differ, so that a cache never answers one with the
      // other.
      const tags = new Set();
      for (const accept of ["identity", "gzip", "br"]) tags.add((await get(port, "/zol.js", { "Accept-Encoding": accept })).headers.etag);
      assert.equal(tags.size, 3);
    });
  } finally {
    site.remove();
  }
});

// The files whose names carry their content's hash (the bundle and the two
// modules, as web/site.js names them) may be kept a year; everything else
// is asked for again each time, so that a new build shows at once.
test("a file named by its content's hash may be kept a year, every other file is asked for again", async () => {
  const site = makeSite();
  try {
    const hashed = ["zol-0123456789abcdef.jsdos", "zol3d-0123456789abcdef.wasm", "zol3d-inside-fedcba9876543210.wasm"];
    for (const name of hashed) {
      fs.writeFileSync(path.join(site.site, name), "contents\n");
      fs.writeFileSync(path.join(site.site, name + ".br"), zlib.brotliCompressSync("contents\n"));
    }
    fs.writeFileSync(path.join(site.site, "zol3d-0123456789abcde.wasm"), "a name one digit short of a hash\n");
    const kept = "public, max-age=31536000, immutable";
    const cases = [
      ...hashed.map((name) => [name, kept]),
      ["big.wasm", "no-cache"],
      ["zol3d-0123456789abcde.wasm", "no-cache"],
      ["zol.js", "no-cache"],
      ["", "no-cache"],
    ];
    await withServer(site.site, async ({ port }) => {
      for (const [name, expected] of cases) {
        for (const accept of ["identity", "br"]) {
          const answer = await get(port, "/" + name, { "Accept-Encoding": accept }, "HEAD");
          assert.equal(answer.status, 200, `${name} ${accept}`);
          assert.equal(answer.headers["cache-control"], expected, `${name} ${accept}`);
        }
      }
    });
  } finally {
    site.remove();
  }
});

// Byte ranges as HTTP has them: a suffix range (bytes=-N) longer than the
// file selects the whole file, one of length 0 nothing; a range that starts
// at or past the end cannot be satisfied (416, with the file's length).
test("a suffix range longer than the file sends the whole file; only a range past the end gets 416", async () => {
  const site = makeSite();
  try {
    await withServer(site.site, async ({ port }) => {
      // [target, Range, status, Content-Range, body]
      const cases = [
        ["/a.txt", "bytes=-5", 206, "bytes 0-2/3", "abc"],
        ["/a.txt", "bytes=-4", 206, "bytes 0-2/3", "abc"],
        ["/a.txt", "bytes=-3", 206, "bytes 0-2/3", "abc"],
        ["/a.txt", "bytes=-2", 206, "bytes 1-2/3", "bc"],
        ["/a.txt", "bytes=-" + "9".repeat(40), 206, "bytes 0-2/3", "abc"],
        ["/a.txt", "bytes=0-", 206, "bytes 0-2/3", "abc"],
        ["/a.txt", "bytes=1-9", 206, "bytes 1-2/3", "bc"],
        ["/a.txt", "bytes=-0", 416, "bytes */3", null],
        ["/a.txt", "bytes=3-", 416, "bytes */3", null],
        ["/a.txt", "bytes=7-9", 416, "bytes */3", null],
        // Two ranges that come to one: the whole file, from the suffix.
        ["/a.txt", "bytes=0-0, -5", 206, "bytes 0-2/3", "abc"],
        // An empty file has no byte to name: the whole (empty) file, as 200.
        ["/empty.txt", "bytes=-5", 200, undefined, ""],
        ["/empty.txt", "bytes=0-", 416, "bytes */0", null],
      ];
      for (const [target, range, status, contentRange, body] of cases) {
        for (const method of ["GET", "HEAD"]) {
          const what = `${method} ${target} ${range.slice(0, 30)}`;
          const response = await get(port, target, { "Accept-Encoding": "identity", Range: range }, method);
          assert.equal(response.status, status, what);
          assert.equal(response.headers["content-range"], contentRange, what);
          if (body === null) continue;
          assert.equal(response.headers["content-length"], String(Buffer.byteLength(body)), what);
          assert.equal(response.body.toString(), method === "GET" ? body : "", what);
        }
      }
      // The range counts the bytes as sent: of a compressed copy, its own.
      const gzip = await get(port, "/zol.js", { "Accept-Encoding": "gzip" });
      const longer = await get(port, "/zol.js", { "Accept-Encoding": "gzip", Range: `bytes=-${gzip.body.length + 1}` });
      assert.equal(longer.status, 206);
      assert.equal(longer.headers["content-encoding"], "gzip");
      assert.equal(longer.headers["content-range"], `bytes 0-${gzip.body.length - 1}/${gzip.body.length}`);
      assert.ok(longer.body.equals(gzip.body));
      await expectPage(port, site);
    });
  } finally {
    site.remove();
  }
});

test("nothing outside the site is sent, symlinks included, and a FIFO is not opened", async () => {
  const site = makeSite();
  try {
    await withServer(site.site, async ({ port }) => {
      for (const target of ["/secret.txt", "/out/secret.txt", "/out/", "/out", "/fifo.js"]) {
        const response = await get(port, target, { "Accept-Encoding": "gzip" });
        assert.equal(response.status, 404, target);
        assert.ok(!response.body.includes("secret"), target);
      }
      const inside = await get(port, "/same.html");
      assert.equal(inside.status, 200);
      assert.equal(inside.body.toString(), site.files.index);
      // A folder: sent to its slash, then its page.
      const folder = await get(port, "/sub");
      assert.equal(folder.status, 301);
      assert.equal(folder.headers.location, "/sub/");
      const folderPage = await get(port, "/sub/");
      assert.equal(folderPage.body.toString(), site.files.sub);
      await expectPage(port, site);
    });
  } finally {
    site.remove();
  }
});

// The server's open descriptors.
function descriptors(pid) {
  return fs.readdirSync(`/proc/${pid}/fd`).length;
}

// A request on a connection that the client drops: before anything came
// back, or after the first bytes of the body, by closing (FIN) or by a
// reset (RST).
function droppedRequest(port, target, { reset, early }) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    const drop = () => {
      if (reset) socket.resetAndDestroy();
      else socket.destroy();
      resolve();
    };
    socket.on("error", () => resolve());
    socket.on("connect", () => {
      socket.write(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip, br\r\n\r\n`);
      if (early) setImmediate(drop);
    });
    if (!early) socket.once("data", drop);
  });
}

test("300 dropped and 300 reset connections leave no descriptor open and the server serving", async () => {
  const site = makeSite();
  try {
    await withServer(site.site, async ({ port, pid }) => {
      // Each kind of answer once in full, so that whatever the server opens
      // for good on its first requests is open before the count.
      for (const target of ["/", "/zol.js", "/big.wasm", "/nothing"]) await get(port, target, { "Accept-Encoding": "gzip" });
      const before = descriptors(pid);
      const targets = ["/big.wasm", "/zol.js", "/"];
      const jobs = [];
      for (let i = 0; i < 600; ++i) {
        jobs.push({ target: targets[i % targets.length], reset: i >= 300, early: i % 2 === 0 });
      }
      for (let i = 0; i < jobs.length; i += 50) {
        await Promise.all(jobs.slice(i, i + 50).map((job) => droppedRequest(port, job.target, job)));
      }
      // The server closes each connection's socket and file as it learns
      // that the client went; the count comes back within moments.
      const deadline = Date.now() + 15000;
      let now = descriptors(pid);
      while (now > before && Date.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 50));
        now = descriptors(pid);
      }
      assert.ok(now <= before, `${now} descriptors open, ${before} before the 600 connections`);
      await expectPage(port, site);
      const big = await get(port, "/big.wasm");
      assert.equal(big.status, 200);
      assert.ok(big.body.equals(site.files.big));
    });
  } finally {
    site.remove();
  }
});

// A port that was free a moment ago.
async function freePort() {
  const probe = net.createServer();
  await new Promise((resolve) => probe.listen(0, "127.0.0.1", resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

test("--port takes a decimal port of 1 to 65535 and nothing else; a port in use is one line and status 1", async () => {
  const site = makeSite();
  try {
    for (const value of ["", " 80", "80 ", "1e3", "0x50", "+80", "-1", "0", "080", "80.0", "65536", "99999999", "eighty"]) {
      const server = startServer([site.site, "--port", value]);
      await assert.rejects(server.started);
      const { code } = await server.exited;
      assert.equal(code, 2, JSON.stringify(value));
      assert.equal(
        server.stderr(),
        `serve.js: --port wants a port number from 1 to 65535, not '${value}'\nusage: serve.js SITE [--port N] [PATH]\n`,
        JSON.stringify(value),
      );
    }
    for (const args of [["--port"], ["--port", "8080", "--port", "8081"], ["--bind", "0.0.0.0"], ["a", "b"]]) {
      const server = startServer([site.site, ...args]);
      await assert.rejects(server.started);
      assert.equal((await server.exited).code, 2, args.join(" "));
      assert.match(server.stderr(), /\nusage: serve\.js SITE \[--port N\] \[PATH\]\n$|^usage: /, args.join(" "));
    }
    const bare = startServer([]);
    await assert.rejects(bare.started);
    assert.equal((await bare.exited).code, 2);

    const port = await freePort();
    await withServer(site.site, async ({ address }) => {
      assert.equal(address, `http://127.0.0.1:${port}/?step=0.1`);
      await expectPage(port, site);
    }, ["--port", String(port), "?step=0.1"]);

    const taken = net.createServer();
    await new Promise((resolve) => taken.listen(0, "127.0.0.1", resolve));
    try {
      const busy = taken.address().port;
      const server = startServer([site.site, "--port", String(busy)]);
      await assert.rejects(server.started);
      assert.equal((await server.exited).code, 1);
      assert.equal(server.stderr(), `serve.js: cannot listen on 127.0.0.1:${busy}: the port is in use\n`);
    } finally {
      taken.close();
    }

    const empty = fs.mkdtempSync(path.join(os.tmpdir(), "zol-serve-empty-"));
    try {
      const server = startServer([empty]);
      await assert.rejects(server.started);
      assert.equal((await server.exited).code, 1);
      assert.equal(server.stderr(), `serve.js: no index.html in ${empty}\n`);
    } finally {
      fs.rmSync(empty, { recursive: true, force: true });
    }
  } finally {
    site.remove();
  }
});

test("it listens on 127.0.0.1 only and ends with status 0 on SIGTERM", async () => {
  const site = makeSite();
  try {
    const server = startServer([site.site]);
    const address = await server.started;
    assert.match(address, /^http:\/\/127\.0\.0\.1:\d+\/$/);
    const port = Number(new URL(address).port);
    // The listening socket of that port, from the kernel's table: bound to
    // 127.0.0.1 (0100007F), not to every address.
    const table = fs.readFileSync("/proc/net/tcp", "utf8").split("\n").slice(1);
    const hex = port.toString(16).toUpperCase().padStart(4, "0");
    const listening = table.map((l) => l.trim().split(/\s+/)).filter((f) => f[3] === "0A" && f[1]?.endsWith(":" + hex));
    assert.deepEqual(listening.map((f) => f[1]), [`0100007F:${hex}`]);
    server.child.kill("SIGTERM");
    assert.deepEqual(await server.exited, { code: 0, signal: null });
  } finally {
    site.remove();
  }
});
