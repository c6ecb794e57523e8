// The page's logic, apart from its markup so that node runs it in tests: the keys that wait for
// the game, the pad's buttons held and repeated, a press with no pointer, and the help box. The
// build inlines it into web_page.html (its exports become plain declarations there), where
// startPage wires it to the page.

// A key whose value is one character below 256 gives that value. Every other key, and any key
// pressed with Ctrl, Alt or Meta, stays the browser's; the bound keys are the game's.
export function isGameKey(event) {
  return !event.ctrlKey && !event.altKey && !event.metaKey && event.key.length === 1 &&
      event.key.charCodeAt(0) < 256;
}
export const boundKeys = new Set([' ', 'a', 'd', 'm']);

// A held button repeats its key after the keyboard's usual delay.
export const repeatDelay = 500;

// Keys wait in order, as in a console's keyboard queue; the game takes one a frame. Beyond
// mostWaiting waiting, keys are dropped. A button gives its key when pressed and, held, repeats
// it as a held key does: after repeatDelay, once a frame, and only while no other key waits, so
// that letting go leaves nothing queued behind. Of several buttons held at once (two fingers),
// the one pressed last repeats, and lifting it leaves the other repeating. now() is the time in
// milliseconds.
export class PageKeys {
  constructor(mostWaiting, now) {
    this.mostWaiting = mostWaiting;
    this.now = now;
    this.waiting = [];
    this.holds = [];
  }

  give(key) {
    if (this.waiting.length < this.mostWaiting) this.waiting.push(key);
  }

  // A button pressed by a pointer (a finger, a pen, the mouse).
  press(key, pointer) {
    this.give(key);
    this.release(pointer);
    this.holds.push({key, pointer, since: this.now()});
  }

  release(pointer) {
    const at = this.holds.findIndex((hold) => hold.pointer === pointer);
    if (at >= 0) this.holds.splice(at, 1);
  }

  // A button's click: with no pointer (a screen reader's or a switch's activation, its detail
  // 0) it gives the key once; a pointer's press gave it already.
  click(key, detail) {
    if (detail === 0) this.give(key);
  }

  // The game's key for this frame; -1 when none.
  take() {
    if (this.waiting.length > 0) return this.waiting.shift();
    const held = this.holds.at(-1);
    if (held !== undefined && this.now() - held.since >= repeatDelay) return held.key;
    return -1;
  }
}

// Opens the help box, or closes it, and says which to screen readers; true when open.
export function toggleHelp(help, button) {
  const shown = help.classList.toggle('shown');
  button.setAttribute('aria-expanded', String(shown));
  return shown;
}

// The keyboard, the pad's buttons and the help button of the page, feeding keys.
export function startPage(page, keys) {
  page.addEventListener('keydown', (event) => {
    if (!isGameKey(event)) return;
    keys.give(event.key.charCodeAt(0));
    if (boundKeys.has(event.key)) event.preventDefault();
  });
  for (const button of page.document.querySelectorAll('#pad button')) {
    const key = button.dataset.key.charCodeAt(0);
    // No focus (Enter or space would press it again), no text selection, no compatibility
    // mouse events or click after a touch. The button keeps the pointer (capture), so that
    // letting go anywhere ends the hold.
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      // A finger, a pen, or the mouse's main button; a right click presses nothing.
      if (event.button !== 0) return;
      keys.press(key, event.pointerId);
      button.setPointerCapture(event.pointerId);
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture'])
      button.addEventListener(end, (event) => keys.release(event.pointerId));
    button.addEventListener('click', (event) => keys.click(key, event.detail));
    // A long press or a right click opens no menu over the buttons.
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  // On a touch screen what the keys do is one tap away, over the game, which stays where it is.
  const helpButton = page.document.getElementById('help-button');
  const help = page.document.getElementById('help');
  helpButton.addEventListener('click', () => toggleHelp(help, helpButton));
}
