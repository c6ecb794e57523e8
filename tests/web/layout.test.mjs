// The page laid out as each screen shows it: the whole line in its box, on one row, within its
// padding, as large as 80 columns fit (within a pixel a column: WebKitGTK advances whole
// pixels), fitted at load without a resize (and at least 12 px where the screen has the room,
// 740 px and wider). A phone or tablet plays full screen with
// the buttons under the thumbs; a desktop shows the keys and what they do. "Turn the phone"
// only on a phone held upright, not in a narrow desktop window. axe-core finds nothing to mend.
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {axeViolations, deadline, layout, open, resize, useEngine} from './harness.mjs';

const engine = await useEngine();
const noPhones = engine.emulatesPhones ? false : `${engine.name}'s driver emulates no phone`;

const fits = (at, size) => at.columns === 80 && at.rows === 1 && !at.boxScrolls && at.monospace &&
    at.pageWidth <= at.innerWidth && at.textEnd <= at.contentEnd + 0.5 &&
    at.textWidth > at.contentWidth - at.columns && (at.innerWidth < 740 || at.shownSize >= 12) &&
    at.turnShown === (size.phone === true && size.height > size.width);
// Every pad button at least 48 px each way: the usual touch target, under the thumbs.
const thumbSized = (at) => Object.values(at.pad).every((b) => b.right - b.left >= 48 && b.bottom - b.top >= 48);
const named = (size) =>
    `${size.width}x${size.height}${size.phone ? ', a phone with touch' : size.touch === false ? ', no touch' : ''}`;

// The page opened at a size, its line fitted from the size it had at load.
async function openedAt(t, size) {
  const page = await open(engine, size, {hash: '#fit-at-load'});
  t.after(() => page.close());
  assert.ok(await page.waitForFrames(2, deadline), 'the page shows frames');
  const at = await layout(page);
  // A phone lays the page out at its own width only where the page asks it to.
  assert.ok(!size.phone || at.innerWidth === size.width, `laid out at ${at.innerWidth} px`);
  assert.ok(fits(at, size), JSON.stringify(at));
  return {page, at};
}

const sideways = [{width: 844, height: 390, phone: true}, {width: 740, height: 360, phone: true}];
const upright = [{width: 390, height: 844, phone: true}, {width: 360, height: 740, phone: true}];

for (const size of [{width: 800, height: 600}, {width: 1280, height: 800},
                    {width: 500, height: 800, touch: false}]) {
  test(`at ${named(size)} the line fits`, (t) => openedAt(t, size));
}

test('on a desktop the keys and what they do are in view, the line at 15 px or more', async (t) => {
  const {at} = await openedAt(t, {width: 800, height: 600, touch: false});
  assert.ok(at.helpShown && at.fontSize >= 15 && at.buttonsEnd <= at.innerHeight, JSON.stringify(at));
});

for (const size of sideways) {
  test(`held sideways (${named(size)}), the line spans the screen, a and d under the left thumb, ` +
           'fire and m under the right, nothing to scroll', {skip: noPhones}, async (t) => {
    const {at} = await openedAt(t, size);
    const {a, d, m, fire} = at.pad;
    const half = at.innerWidth / 2;
    assert.ok(at.textWidth >= 0.9 * at.innerWidth && at.pageHeight <= at.innerHeight && thumbSized(at) &&
                  [a, d].every((b) => b.right < half) && [m, fire].every((b) => b.left > half) &&
                  [a, d, m, fire].every((b) => b.top > at.lineTop && b.bottom <= at.innerHeight),
              JSON.stringify(at));
  });
}

for (const size of upright) {
  test(`held upright (${named(size)}), the line is as wide as the screen and the buttons, large, ` +
           'in its lower half', {skip: noPhones}, async (t) => {
    const {at} = await openedAt(t, size);
    const buttons = Object.values(at.pad);
    assert.ok(at.textWidth >= 0.9 * at.innerWidth && thumbSized(at) &&
                  buttons.every((b) => b.top >= at.innerHeight / 2 && b.bottom <= at.innerHeight),
              JSON.stringify(at));
  });
}

test('on a phone what the keys do is one tap away, over the game, which stays where it is; ' +
         'a second tap closes it', {skip: noPhones}, async (t) => {
       const {page, at} = await openedAt(t, sideways[0]);
       assert.ok(!at.helpShown, 'hidden at first');
       const tap = async () => { await page.pressButton('#help-button'); await page.releaseButton(); };
       await tap();
       const shown = await layout(page);
       assert.ok(shown.helpShown && shown.lineTop === at.lineTop &&
                     JSON.stringify(shown.pad) === JSON.stringify(at.pad), JSON.stringify(shown));
       await tap();
       assert.deepEqual(await layout(page), at, 'closed again, all as it was');
     });

test('turned sideways, the phone\'s line is fitted again, at 14 px or more', {skip: noPhones}, async (t) => {
  const {page} = await openedAt(t, upright[1]);
  await page.evaluate(() => { swallowResizes = false; });
  assert.ok(await resize(page, sideways[1]), 'the page sees the turn');
  const turned = await layout(page);
  assert.ok(fits(turned, sideways[1]) && turned.shownSize >= 14, JSON.stringify(turned));
});

test('on a small phone the line fits, and where its type cannot shrink enough it scrolls sideways',
     {skip: noPhones}, async (t) => {
       const {page} = await openedAt(t, {width: 320, height: 568, phone: true});
       // As a browser's minimum font size would.
       const scrolled = await page.evaluate(() => {
         const style = document.createElement('style');
         style.textContent = '#line { font-size: 15px !important; }';
         document.head.appendChild(style);
         const screen = document.getElementById('screen');
         screen.scrollLeft = screen.scrollWidth;
         return {overflowX: getComputedStyle(screen).overflowX, scrollLeft: screen.scrollLeft};
       });
       // (A script can scroll a box that clips, so the box must also let the player scroll.)
       assert.ok(scrolled.scrollLeft > 0 && ['auto', 'scroll'].includes(scrolled.overflowX),
                 JSON.stringify(scrolled));
     });

for (const [size, skip] of [[{width: 1280, height: 800}, false], [sideways[0], noPhones],
                            [upright[0], noPhones]]) {
  test(`at ${named(size)} axe-core finds nothing to mend`, {skip}, async (t) => {
    const {page} = await openedAt(t, size);
    assert.deepEqual(await axeViolations(page), []);
  });
}
