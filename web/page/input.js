// The input: the pointer (mouse, touch, pen) on the picture, the keys, and
// who holds each DOS mouse button down. Everything goes to the current
// session; page.session is it (null between two), page.engine its engine,
// page.phase the state line's phase, page.keyToDos() says that a key went
// to DOS.

export function createInput(canvas, page) {
  // Who holds each DOS mouse button (0 left, 1 right) down: the mouse, a
  // touch button, a key. A button is down while anyone holds it.
  const holders = [new Set(), new Set()];
  const holdResets = [];
  // The keys (by code) that went to the session down.
  const keysDown = new Set();
  // The key codes held down as + or -, with their button.
  const zoomKeys = new Map();
  // The finger that moves the pointer: the first on the picture while no
  // other is; a second finger moves nothing.
  let finger = null;
  // The mouse's buttons count from a press on the canvas on, until all are
  // let go (wherever): a drag from elsewhere onto the picture holds none.
  let mousePressedHere = false;
  // The last place sent to the session; none before the first and after
  // the program's start, when the DOS pointer is where the mouse driver's
  // reset put it (the engine's resetPlace).
  let sentPlace = null;

  function hold(dosButton, who, down) {
    const set = holders[dosButton];
    const before = set.size > 0;
    if (down) set.add(who);
    else set.delete(who);
    const after = set.size > 0;
    if (before !== after && page.session) page.session.button(dosButton, after);
  }

  // Lets go of every button: when the page loses the focus (their release
  // would go elsewhere) and when the logo is no longer shown.
  function releaseButtons() {
    for (const dosButton of [0, 1]) {
      for (const who of [...holders[dosButton]]) hold(dosButton, who, false);
    }
    for (const reset of holdResets) reset();
  }

  // A new session starts with no button and no key down and the pointer
  // where its mouse driver put it.
  function forget() {
    for (const set of holders) set.clear();
    for (const reset of holdResets) reset();
    keysDown.clear();
    zoomKeys.clear();
    finger = null;
    mousePressedHere = false;
    sentPlace = null;
  }

  // The pointer's place on the canvas, 0 to 1 across and down. Every place
  // comes from a pointer event's clientX and clientY: a mouse event's are
  // whole CSS pixels where the pointer event's keep the fraction (at 125 %,
  // say), so that a press with one and a move with the other would move the
  // DOS pointer by a pixel.
  function placeOf(event) {
    const box = canvas.getBoundingClientRect();
    const clamp = (v) => Math.min(1, Math.max(0, v));
    return [clamp((event.clientX - box.left) / box.width), clamp((event.clientY - box.top) / box.height)];
  }

  function moveTo(place) {
    if (!page.session) return;
    if (sentPlace && sentPlace[0] === place[0] && sentPlace[1] === place[1]) return;
    sentPlace = place;
    page.session.moveTo(place);
  }

  // The mouse: its place, and the left and right buttons as they are in
  // this event (a button pressed while another is held comes as a
  // pointermove). The program ignores a middle button, so it is left out.
  // Touch and pen: the place, no button.
  function pointer(event) {
    if (event.pointerType === "mouse") {
      if (event.type === "pointerdown") mousePressedHere = true;
      if (event.buttons === 0) mousePressedHere = false;
      const buttons = mousePressedHere ? event.buttons : 0;
      moveTo(placeOf(event));
      hold(0, "mouse", (buttons & 1) !== 0);
      hold(1, "mouse", (buttons & 2) !== 0);
      return;
    }
    if (event.type === "pointerdown" && finger === null) finger = event.pointerId;
    if (event.pointerId !== finger) return;
    if (event.type === "pointerup" || event.type === "pointercancel") finger = null;
    else moveTo(placeOf(event));
  }

  canvas.addEventListener("pointerdown", function (event) {
    // Moves and releases outside the canvas come here too while pressed.
    canvas.setPointerCapture(event.pointerId);
    if (event.pointerType === "mouse") canvas.focus({ preventScroll: true });
    pointer(event);
  });
  for (const type of ["pointermove", "pointerup", "pointercancel"]) canvas.addEventListener(type, pointer);

  // No middle-click scrolling, no menu on the right button.
  canvas.addEventListener("mousedown", function (event) {
    if (event.button === 1) event.preventDefault();
  });
  canvas.addEventListener("auxclick", function (event) {
    event.preventDefault();
  });
  canvas.addEventListener("contextmenu", function (event) {
    event.preventDefault();
  });

  window.addEventListener("blur", function () {
    releaseButtons();
    for (const code of keysDown) {
      if (page.session) page.session.key(code, false);
    }
    keysDown.clear();
    zoomKeys.clear();
  });

  // The picture's own keys while the logo is shown and the picture has the
  // focus: an arrow moves the DOS pointer by a two-hundredth of its range
  // (at least one of its pixels down, two across), which turns the logo a
  // step; + and - hold the left and right button. Any other key goes to DOS
  // and so ends the program.
  const arrows = new Map([["ArrowLeft", [-1, 0]], ["ArrowRight", [1, 0]], ["ArrowUp", [0, -1]], ["ArrowDown", [0, 1]]]);
  const arrowStep = 1 / 200;

  function zoomButtonOf(event) {
    if (event.key === "+" || event.key === "=" || event.code === "NumpadAdd") return 0;
    if (event.key === "-" || event.key === "_" || event.code === "NumpadSubtract") return 1;
    return -1;
  }

  function pictureKey(event, pressed) {
    if (!pressed) {
      if (zoomKeys.has(event.code)) {
        hold(zoomKeys.get(event.code), "key " + event.code, false);
        zoomKeys.delete(event.code);
        return true;
      }
      return false;
    }
    if (event.target !== canvas || page.phase !== "running" || event.ctrlKey || event.altKey || event.metaKey) return false;
    const arrow = arrows.get(event.code);
    if (arrow) {
      const [x, y] = sentPlace || page.engine.resetPlace;
      const clamp = (v) => Math.min(1, Math.max(0, v));
      moveTo([clamp(x + arrow[0] * arrowStep), clamp(y + arrow[1] * arrowStep)]);
      return true;
    }
    const dosButton = zoomButtonOf(event);
    if (dosButton < 0) return false;
    if (!zoomKeys.has(event.code)) {
      zoomKeys.set(event.code, dosButton);
      hold(dosButton, "key " + event.code, true);
    }
    return true;
  }

  function key(event, pressed) {
    if (event.target instanceof HTMLInputElement || event.target instanceof HTMLButtonElement) return;
    if (event.target instanceof HTMLSelectElement) return;
    if (!page.session) return;
    if (pictureKey(event, pressed)) {
      event.preventDefault();
      return;
    }
    if (!page.engine.keys.has(event.code)) return;
    // Browser shortcuts with Ctrl or the system key keep working.
    if (!event.ctrlKey && !event.metaKey) event.preventDefault();
    if (pressed) {
      keysDown.add(event.code);
      page.keyToDos();
    } else if (!keysDown.delete(event.code)) {
      return;
    }
    page.session.key(event.code, pressed);
  }

  window.addEventListener("keydown", (event) => key(event, true));
  window.addEventListener("keyup", (event) => key(event, false));

  return {
    hold,
    // reset() puts a holder of its own back to holding nothing, with the
    // others' when the buttons are let go and when a session starts.
    onReset: (reset) => holdResets.push(reset),
    releaseButtons,
    forget,
    // The program started again: the DOS pointer is at the mouse driver's
    // reset place.
    forgetPlace: () => {
      sentPlace = null;
    },
  };
}
