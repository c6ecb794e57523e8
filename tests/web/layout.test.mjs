// The line laid out as each screen shows it: the whole line in its box, on one row, within its
// padding, fitted at load without a resize; the type never above 15 px, and at least 12 px
// where the screen has the room (740 px and wider). "Turn the phone" only on a phone held
// upright, not in a narrow desktop window.
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {layout, open, resize, useEngine} from './harness.mjs';

const engine = await useEngine();
const noPhones = engine.emulatesPhones ? false : `${engine.name}'s driver emulates no phone`;

const fits = (at, size) => at.columns === 80 && at.rows === 1 && !at.boxScrolls && at.monospace &&
    at.pageWidth <= at.innerWidth && at.fontSize <= 15 && (at.innerWidth < 740 || at.shownSize >= 12) &&
    at.textEnd <= at.contentEnd + 0.5 && at.turnShown === (size.phone === true && size.height > size.width);
const named = (size) =>
    `${size.width}x${size.height}${size.phone ? ', a phone with touch' : size.touch === false ? ', no touch' : ''}`;

// The page opened at a size, its line fitted from the size it had at load.
async function openedAt(t, size) {
  const page = await open(engine, size, {hash: '#fit-at-load'});
  t.after(() => page.close());
  assert.ok(await page.waitForFrames(2, 3000), 'the page shows frames');
  const at = await layout(page);
  // A phone lays the page out at its own width only where the page asks it to.
  assert.ok(!size.phone || at.innerWidth === size.width, `laid out at ${at.innerWidth} px`);
  assert.ok(fits(at, size), JSON.stringify(at));
  return {page, at};
}

for (const size of [{width: 800, height: 600}, {width: 1280, height: 800},
                    {width: 500, height: 800, touch: false}]) {
  test(`at ${named(size)} the line fits`, (t) => openedAt(t, size));
}

test('on a phone held sideways the line fits', {skip: noPhones},
     (t) => openedAt(t, {width: 740, height: 360, phone: true}));

test('on a phone held upright the line fits and the buttons are large and in view', {skip: noPhones},
     async (t) => {
       const {at} = await openedAt(t, {width: 360, height: 740, phone: true});
       assert.ok(at.lowestButton >= 44 && at.buttonsEnd <= at.innerHeight, JSON.stringify(at));
     });

test('turned sideways, the phone\'s line is fitted again, at 14 px or more', {skip: noPhones}, async (t) => {
  const {page} = await openedAt(t, {width: 360, height: 740, phone: true});
  await page.evaluate(() => { swallowResizes = false; });
  const sideways = {width: 740, height: 360, phone: true};
  assert.ok(await resize(page, sideways), 'the page sees the turn');
  const turned = await layout(page);
  assert.ok(fits(turned, sideways) && turned.shownSize >= 14, JSON.stringify(turned));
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
