// The inside view, the light engine's: the emulated PC's video memory (as
// the logical screen or plane by plane), the frame's counts, the registers
// and the last accesses as one picture of 640 x 1024, the one that
// zol3d-capture --inside writes (drawn by the light engine's second module,
// fetched when the view is first shown: wasm/inside_draw.cpp),
// on a canvas of its own beside or under the DOS screen; its words as text
// for a screen reader; Pause, the steps (a frame, a line, an access) and the
// speed. DOSBox shows nothing of this: there the control says whose it is.
//
// The session's part (light-engine.js): showInside(form), onInside(fn) for
// each new picture, insideWords(), insideState and onInsideState(fn) for
// its drawing module's fetch, pause(who), resume(who), pausedBy(who),
// stepBy(kind) and speed(n). `?inside=screen` or `?inside=planes` in the
// address opens the view from the start.

const forms = ["screen", "planes"];
// A step's button and the kind of step it takes.
const steps = [
  ["inside-step-frame", "frame"],
  ["inside-step-line", "line"],
  ["inside-step-access", "access"],
];
// The phases in which the program is there to pause and step.
const alive = new Set(["starting", "running", "ended", "refused"]);

// The counts at the head of the picture's words, in a sentence.
function summaryOf(words) {
  const counts = new Map();
  for (const line of words.split("\n")) {
    const found = /^(frame|lines drawn|port writes|stores|fills|retraces waited) (\d+)$/.exec(line);
    if (found) counts.set(found[1], Number(found[2]));
  }
  if (counts.size < 6) return "";
  const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;
  return (
    `Paused in frame ${counts.get("frame")}: ` +
    `${plural(counts.get("lines drawn"), "line", "lines")} drawn, ` +
    `${plural(counts.get("port writes"), "port write", "port writes")}, ` +
    `${plural(counts.get("stores"), "store", "stores")}, ${plural(counts.get("fills"), "fill", "fills")}, ` +
    `${plural(counts.get("retraces waited"), "retrace", "retraces")} waited.`
  );
}

export function createInside() {
  const byId = (id) => document.getElementById(id);
  const toggle = byId("inside-toggle");
  const note = byId("inside-note");
  const panel = byId("inside");
  const canvas = byId("inside-picture");
  const pauseButton = byId("inside-pause");
  const formField = byId("inside-form");
  const speedField = byId("inside-speed");
  const summary = byId("inside-summary");
  const wordsText = byId("inside-words");
  const context = canvas.getContext("2d", { alpha: false });

  const asked = new URLSearchParams(location.search).get("inside");
  let open = forms.includes(asked);
  if (open) formField.value = asked;
  let session = null;
  let phase = "booting";
  let lightChosen = true;

  const usable = () => session !== null && session.engine === "light" && open;
  const paused = () => usable() && session.pausedBy("visitor");

  // The words of where the program is held, for a screen reader: said when
  // it is paused or stepped, not while it runs.
  // Until its drawing module has come, the line says that it is on its
  // way, or that it could not be fetched.
  function sayWords() {
    const words = usable() && paused() ? session.insideWords() : "";
    wordsText.textContent = words;
    summary.textContent = words
      ? summaryOf(words)
      : !usable()
        ? ""
        : session.insideState === "fetching"
          ? "Fetching the inside view's picture."
          : session.insideState === "failed"
            ? `The inside view's picture could not be fetched (${session.insideError.message}); ` +
              "the program runs on without it. Close and open the view to try again."
            : "Running: Pause or a step holds the program and says its counts here.";
  }

  function enable() {
    const live = usable() && alive.has(phase);
    pauseButton.disabled = !live;
    pauseButton.setAttribute("aria-pressed", String(paused()));
    for (const [id] of steps) byId(id).disabled = !live;
    formField.disabled = !usable();
    speedField.disabled = !live;
  }

  function show() {
    toggle.disabled = !lightChosen;
    note.hidden = lightChosen;
    toggle.setAttribute("aria-expanded", String(open && lightChosen));
    panel.hidden = !(open && lightChosen);
    document.body.classList.toggle("inside-open", open && lightChosen);
    if (session && session.engine === "light") session.showInside(open ? formField.value : null);
    enable();
    sayWords();
  }

  toggle.addEventListener("click", function () {
    open = !open;
    // Closed, the view leaves the program running in real time: no pause
    // or slow motion without its controls.
    if (!open && session && session.engine === "light") {
      speedField.value = "1";
      session.speed(1);
      session.resume("visitor");
    }
    show();
  });

  pauseButton.addEventListener("click", function () {
    if (!usable()) return;
    if (paused()) session.resume("visitor");
    else session.pause("visitor");
    enable();
    sayWords();
  });

  for (const [id, kind] of steps) {
    byId(id).addEventListener("click", function () {
      if (!usable()) return;
      session.stepBy(kind);
      enable();
      sayWords();
    });
  }

  formField.addEventListener("change", function () {
    if (!usable()) return;
    session.showInside(formField.value);
    sayWords();
  });

  speedField.addEventListener("change", function () {
    if (usable()) session.speed(Number(speedField.value));
  });

  // Only the areas that changed: the canvas holds the rest already.
  function draw(image, areas) {
    for (const a of areas) context.putImageData(image, 0, 0, a.x, a.y, a.width, a.height);
  }

  return {
    // A new session (each start): the view as it is shown, at the speed
    // chosen, running. chosenLight: whether the engine chosen is the light one.
    sessionStarted(next, chosenLight) {
      session = next;
      lightChosen = chosenLight;
      if (session && session.engine === "light") {
        session.onInside(draw);
        session.onInsideState(sayWords);
        session.speed(Number(speedField.value));
      }
      show();
    },
    // The engine chosen, before its session has started.
    engineChosen(chosenLight) {
      session = null;
      lightChosen = chosenLight;
      show();
    },
    // The program's phase (state-line.js): the steps only while it is there.
    enableFor(next) {
      phase = next;
      enable();
    },
  };
}
