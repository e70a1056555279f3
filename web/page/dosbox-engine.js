// The DOSBox engine: the real ZOL3D.COM and ZOL.COM in DOSBox compiled to
// WebAssembly (the emulators package, in a worker), loaded only when
// chosen. The page draws each frame DOSBox sends (a frame comes only when
// the screen changed). The engine's fields and its session's calls are
// those main.js describes.
import { dosboxKeys } from "./keys.js";

// The step goes to the program's command line, DOSBox's autoexec line:
// only the characters that a number can have get there (a sign, digits, a
// point, letters for exponents, INF and NAN), so that the line can hold
// nothing else. Whether the number is a step is the program's own
// business.
export const stepPattern = /^[-+.0-9A-Za-z]{0,40}$/;

// The DOSBox configuration with the step on ZOL3D.COM's autoexec line; an
// error for a step with any other character.
export function configWithStep(config, step) {
  if (typeof step !== "string" || !stepPattern.test(step)) throw new Error("a step is a number");
  return config.replace(/^ZOL3D\.COM\b.*$/m, "ZOL3D.COM " + step);
}

export const dosbox = {
  name: "DOSBox",
  // The program runs at DOS's prompt: its command line shows on the
  // console first, and the prompt comes back after its final key.
  prompt: true,
  // DOSBox puts the pointer at the place times 639 across and 199 down (the
  // range in the logo's mode), so that the reset's pixel is here.
  resetPlace: [320.5 / 639, 100.5 / 199],
  keys: dosboxKeys,
  bundle: null,
  async start(step, on) {
    const config = configWithStep(document.getElementById("dosbox-conf").textContent, step);
    await loadScript("emulators/emulators.js");
    emulators.pathPrefix = new URL("emulators/", document.baseURI).href;
    if (!this.bundle) {
      const url = document.querySelector('meta[name="zol-bundle"]').content;
      this.bundle = fetch(url).then(function (response) {
        if (!response.ok) throw new Error(url + ": " + response.status);
        return response.arrayBuffer();
      });
    }
    // The worker takes the bytes it is given: each start gets its own copy.
    const bytes = new Uint8Array((await this.bundle).slice(0));
    const ci = await emulators.backend([bytes, config], dosboxWorker());
    return new DosboxSession(ci, on);
  },
};

// Loads a classic script once; the same promise for every later call.
const scripts = new Map();
function loadScript(src) {
  if (!scripts.has(src)) {
    scripts.set(
      src,
      new Promise((resolve, reject) => {
        const script = document.createElement("script");
        script.src = src;
        script.onload = resolve;
        script.onerror = () => reject(new Error(src + " did not load"));
        document.head.append(script);
      }),
    );
  }
  return scripts.get(src);
}

// DOSBox in a worker of its own, as emulators.dosboxWorker starts it but
// for one thing. While DOSBox waits for real time to catch up with the
// emulated machine, its worker sends "ws-sync-sleep" and the page answers
// "wc-sync-sleep" at once, over and over until the time has come: a busy
// loop between two threads for as long as the logo is shown. Here the
// answer leaves a millisecond later, so that the wait is a timer instead.
// The worker loads wdosbox.wasm from beside its script.
function dosboxWorker() {
  const worker = new Worker(emulators.pathPrefix + "wdosbox.js");
  const sessionId = "session-" + Date.now();
  let handler = null;
  const early = [];
  worker.onmessage = function (event) {
    const message = event.data;
    if (!message || message.name === undefined) return;
    if (handler) handler(message.name, message.props);
    else early.push(message);
  };
  worker.onerror = function (event) {
    const props = { type: event.type, filename: event.filename, message: event.message };
    if (handler) handler("ws-err", props);
    else early.push({ name: "ws-err", props: props });
  };
  const transport = {
    sessionId: sessionId,
    net: null,
    sendMessageToServer: function (name, props, transfer) {
      if (name === "wc-sync-sleep") {
        setTimeout(() => worker.postMessage({ name: name, props: props }), 1);
      } else if (transfer) {
        worker.postMessage({ name: name, props: props }, transfer);
      } else {
        worker.postMessage({ name: name, props: props });
      }
    },
    initMessageHandler: function (next) {
      handler = next;
      for (const message of early.splice(0)) handler(message.name, message.props);
    },
    exit: function () {
      worker.terminate();
    },
  };
  transport.sendMessageToServer("wc-install", { sessionId: sessionId });
  return transport;
}

class DosboxSession {
  constructor(ci, on) {
    this.ci = ci;
    this.on = on;
    this.keysDown = new Set();
    this.image = null;
    const events = ci.events();
    events.onFrameSize((width, height) => this.size(width, height));
    events.onFrame((rgb, rgba) => this.draw(rgb, rgba));
    events.onStdout((text) => on.consoleText(text));
    this.size(ci.width(), ci.height());
  }

  get engine() {
    return "dosbox";
  }

  onConsole(fn) {
    this.ci.events().onStdout(fn);
  }

  size(width, height) {
    if (width <= 0 || height <= 0) return;
    if (!this.image || this.image.width !== width || this.image.height !== height) {
      this.image = new ImageData(width, height);
      this.image.data.fill(255);
    }
    this.on.frameSize(width, height);
    // The logo's mode is 320 x 200 here, the text mode another size.
    this.on.mode(width === 320 && height === 200 ? 0x13 : 0x03);
  }

  draw(rgb, rgba) {
    const data = this.image.data;
    if (rgba && rgba.length === data.length) {
      data.set(rgba);
    } else if (rgb && rgb.length * 4 === data.length * 3) {
      for (let from = 0, to = 0; to < data.length; from += 3, to += 4) {
        data[to] = rgb[from];
        data[to + 1] = rgb[from + 1];
        data[to + 2] = rgb[from + 2];
      }
    } else {
      return;
    }
    this.on.frame(this.image);
  }

  moveTo(place) {
    this.ci.sendMouseMotion(place[0], place[1]);
  }

  button(dosButton, down) {
    this.ci.sendMouseButton(dosButton, down);
  }

  key(code, pressed) {
    const key = dosboxKeys.get(code);
    if (key === undefined) return;
    if (pressed) this.keysDown.add(key);
    else if (!this.keysDown.delete(key)) return;
    this.ci.sendKeyEvent(key, pressed);
  }

  pressEnd() {
    this.ci.simulateKeyPress(256);
  }

  pause() {
    this.ci.pause();
  }

  resume() {
    this.ci.resume();
  }

  exit() {
    return this.ci.exit();
  }
}
