// The controls: the step field and the engine choice, which start the
// program; where there is touch, the buttons Nearer, Away and End, which
// stand for the mouse's buttons and a key.
import { stepPattern } from "./dosbox-engine.js";

// engines: the engines by the names the field and the address use; start(step,
// name) starts one; input the page's input (its buttons' holders), page as
// input has it; deviceChanged() when the touch controls come or go.
export function createControls({ canvas, engines, start, input, page, deviceChanged }) {
  const form = document.getElementById("controls");
  const stepField = document.getElementById("step");
  const engineField = document.getElementById("engine");
  const status = document.getElementById("status");
  const touchBar = document.getElementById("touch");
  const nearerButton = document.getElementById("nearer");
  const awayButton = document.getElementById("away");
  const endButton = document.getElementById("end");

  // Whether the touch controls and words are the page's: where the primary
  // pointer is coarse, or since the page was first touched.
  const coarsePointer = window.matchMedia("(pointer: coarse)");
  let touched = false;

  function touchDevice() {
    return coarsePointer.matches || touched;
  }

  function showDevice() {
    const touch = touchDevice();
    document.documentElement.classList.toggle("touch", touch);
    touchBar.hidden = !touch;
    deviceChanged();
  }

  coarsePointer.addEventListener("change", showDevice);
  window.addEventListener(
    "pointerdown",
    function (event) {
      if (event.pointerType === "touch" && !touched) {
        touched = true;
        showDevice();
      }
    },
    true,
  );

  // The touch buttons are enabled where they do something.
  function enableFor(phase) {
    const running = phase === "running";
    nearerButton.disabled = !running;
    awayButton.disabled = !running;
    endButton.disabled = !(running || phase === "ended" || phase === "refused");
  }

  // Nearer and Away hold the left and right button while a finger (or the
  // mouse's left button) is on them, or while Space or Enter is held on
  // them.
  function holdButton(element, dosButton) {
    const pointers = new Set();
    let byKey = false;
    function update() {
      const down = pointers.size > 0 || byKey;
      element.setAttribute("aria-pressed", String(down));
      input.hold(dosButton, element.id, down);
    }
    input.onReset(function () {
      pointers.clear();
      byKey = false;
      element.setAttribute("aria-pressed", "false");
    });
    element.addEventListener("pointerdown", function (event) {
      if (event.button !== 0) return;
      // No focus taken from the picture, no text selected.
      event.preventDefault();
      element.setPointerCapture(event.pointerId);
      pointers.add(event.pointerId);
      update();
    });
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) {
      element.addEventListener(type, function (event) {
        if (pointers.delete(event.pointerId)) update();
      });
    }
    const holdKey = (event) => event.key === " " || event.key === "Enter";
    element.addEventListener("keydown", function (event) {
      if (!holdKey(event)) return;
      event.preventDefault();
      if (!event.repeat && !byKey) {
        byKey = true;
        update();
      }
    });
    element.addEventListener("keyup", function (event) {
      if (!holdKey(event)) return;
      event.preventDefault();
      byKey = false;
      update();
    });
    element.addEventListener("blur", function () {
      if (byKey) {
        byKey = false;
        update();
      }
    });
    element.addEventListener("contextmenu", function (event) {
      event.preventDefault();
    });
  }

  holdButton(nearerButton, 0);
  holdButton(awayButton, 1);

  // End puts a key into DOS's keyboard buffer: Escape, pressed and let go.
  endButton.addEventListener("click", function () {
    if (!page.session) return;
    page.session.pressEnd();
    page.keyToDos();
  });
  endButton.addEventListener("contextmenu", function (event) {
    event.preventDefault();
  });

  // A start asked for by the visitor (Restart, Enter in the field, another
  // engine) gives the picture the focus, so that keys go to DOS; the first
  // start, at load, leaves the focus where it is.
  function submit(byVisitor) {
    const step = stepField.value.trim();
    if (!stepPattern.test(step)) {
      status.value = "A step is a number: digits, a sign, a point, an exponent.";
      return;
    }
    if (byVisitor) canvas.focus({ preventScroll: true });
    start(step, engineField.value in engines ? engineField.value : "light");
  }

  form.addEventListener("submit", function (event) {
    event.preventDefault();
    submit(true);
  });
  engineField.addEventListener("change", function () {
    submit(true);
  });

  // ?step=... chooses the first step, ?engine=dosbox the engine.
  const query = new URLSearchParams(location.search);
  const asked = query.get("step");
  if (asked !== null) stepField.value = asked;
  if (query.get("engine") in engines) engineField.value = query.get("engine");

  return {
    touchDevice,
    showDevice,
    enableFor,
    // The engine chosen now.
    get engine() {
      return engineField.value;
    },
    // The line beside the field: why a start did not happen, or nothing.
    say(text) {
      status.value = text;
    },
    // The first start, with the step and engine the address chose.
    firstStart() {
      submit(false);
    },
  };
}
