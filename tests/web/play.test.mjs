// Playing the page as a player does: real key events, the buttons tapped and held with a finger
// (or the mouse where the engine has no touch input), every frame seen as it changes the line.
import assert from 'node:assert/strict';
import {statSync} from 'node:fs';
import {test} from 'node:test';
import {deadline, firstFrame, open, pagePath, playsLikeLinux, refusesConnections, useEngine} from './harness.mjs';

const engine = await useEngine();
const noTouch = engine.touches ? false : `${engine.name}'s driver has no touch input`;
const a = '[data-key="a"]';
const d = '[data-key="d"]';

// A fresh page, frames running, for each test; closed after it.
async function playing(t, size) {
  const page = await open(engine, size);
  t.after(() => page.close());
  assert.ok(await page.waitForFrames(3, deadline), 'the page shows frames');
  return page;
}

// The columns the player stands at through count frames from now (keys just typed have had
// their frames).
async function columnsAhead(page, count = 6) {
  const from = await page.frames();
  await page.nextFrames(count);
  return [...new Set(await page.columns(from))];
}

test('the page is one file of at most 200 KB', () => {
  assert.ok(statSync(pagePath).size <= 200 * 1024, `${statSync(pagePath).size} bytes`);
});

test('the first frame shows the player at 30 facing right and the enemy at 70', async (t) => {
  const opened = Date.now();
  const page = await open(engine);
  t.after(() => page.close());
  assert.ok(await page.waitFor(() => frames_.length > 0, deadline), 'no frame');
  t.diagnostic(`the first frame ${Date.now() - opened} ms after the page was opened`);
  assert.equal(await page.evaluate(() => frames_[0]), firstFrame);
  assert.match(await page.evaluate(() => document.title), /^oneline/);
});

test('keys that are not the game\'s do nothing, and stay the browser\'s', async (t) => {
  const page = await playing(t);
  await page.evaluate(() => {
    window.prevented = {};
    addEventListener('keydown', (event) => {
      const modifier = event.ctrlKey ? 'Ctrl+' : event.altKey ? 'Alt+' : '';
      if (event.key !== 'Control' && event.key !== 'Alt') prevented[modifier + event.key] = event.defaultPrevented;
    });
  });
  for (const key of ['A', 'x', 'ArrowLeft', 'Enter', 'Escape', 'Tab']) await page.press(key);
  await page.press('d', 'Control');
  for (const key of ['d', 'a', ' ']) await page.press(key, 'Alt');
  assert.deepEqual(await columnsAhead(page), [30], 'A, x, an arrow, Enter, Escape, Tab, Ctrl+d and Alt+d, a, space');
  for (const key of [' ', 'a', 'd', 'm']) await page.press(key);
  const taken = await page.evaluate(() => prevented);
  const theGames = [' ', 'a', 'd', 'm'];
  const theBrowsers = ['x', 'Enter', 'Tab', 'Ctrl+d', 'Alt+d', 'Alt+a', 'Alt+ '];
  assert.ok(theGames.every((key) => taken[key] === true) &&
                theBrowsers.every((key) => taken[key] === false),
            `whose each key is (true: the game's): ${JSON.stringify(taken)}`);
});

test('each tap of d walks one column, and Enter after the taps does nothing', async (t) => {
  const page = await playing(t);
  for (let column = 31; column <= 34; ++column) {
    await page.pressButton(d);
    await page.releaseButton();
    assert.ok(await page.waitForSprite(column, '(>_>)'), `tap ${column - 30} walks to ${column}`);
  }
  // A tapped button keeps no focus that Enter or space could press again.
  await page.press('Enter');
  assert.deepEqual(await columnsAhead(page), [34]);
});

test('the drawn arrows walk their way, on a tap and on a click: ◀ left, ▶ right', async (t) => {
  const page = await playing(t);
  // Found by what they show, not by the key they give.
  await page.evaluate(() => document.querySelectorAll('#pad button').forEach((button) => {
    button.dataset.shows = {'◀': 'left', '▶': 'right'}[button.textContent.match(/[◀▶]/)?.[0]] ?? '';
  }));
  for (const [shows, column, sprite] of [['left', 29, '(<_<)'], ['right', 29, '(>_>)']]) {
    await page.pressButton(`[data-shows="${shows}"]`);
    await page.releaseButton();
    assert.ok(await page.waitForSprite(column, sprite), `a tap on the ${shows} arrow walks to ${column}`);
    await page.evaluate((button) => document.querySelector(button).click(), `[data-shows="${shows}"]`);
    const clicked = column + (shows === 'left' ? -1 : 1);
    assert.ok(await page.waitForSprite(clicked, sprite), `a click on the ${shows} arrow walks to ${clicked}`);
  }
});

test('each button\'s name says what it does and starts with its letter or word; arrows go unread',
     async (t) => {
       const page = await playing(t);
       const buttons = await page.evaluate(() => [...document.querySelectorAll('#pad button')].map(
           (b) => ({name: b.ariaLabel ?? b.textContent, hidden: [...b.querySelectorAll('[aria-hidden=true]')]
                                                                   .map((part) => part.textContent)})));
       assert.deepEqual(buttons, [{name: 'a: walk left', hidden: ['◀']}, {name: 'd: walk right', hidden: ['▶']},
                                  {name: 'm: switch weapon', hidden: []}, {name: 'fire', hidden: []}]);
     });

test('the buttons\' edges stand out by 3:1 or more against the page and the button', async (t) => {
  const page = await playing(t);
  const contrasts = await page.evaluate(() => {
    const luminance = (colour) => {
      const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((c) => c / 255).map(
          (c) => c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const ratio = (x, y) => (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
    const button = getComputedStyle(document.querySelector('#pad button'));
    const edge = luminance(button.borderTopColor);
    return [ratio(edge, luminance(getComputedStyle(document.body).backgroundColor)),
            ratio(edge, luminance(button.backgroundColor))];
  });
  assert.ok(contrasts.every((contrast) => contrast >= 3), JSON.stringify(contrasts));
});

test('the page describes itself, and asks the browser for dark bars and controls', async (t) => {
  const page = await playing(t);
  const asked = await page.evaluate(() => Object.fromEntries(['description', 'color-scheme', 'theme-color'].map(
      (name) => [name, document.querySelector(`meta[name=${name}]`)?.content ?? ''])));
  assert.ok(asked.description.startsWith('oneline is a real-time action game') &&
                asked['color-scheme'] === 'dark' && asked['theme-color'] === '#101418', JSON.stringify(asked));
});

// When a held button repeats is the page's logic (tests/web/unit); here, that presses reach it.
test('held, a walks on until let go, then stops', async (t) => {
  const page = await playing(t);
  await page.pressButton(a);
  assert.ok(await page.walked(30, 6), 'a held walks on');
  await page.releaseButton();
  const stopped = await page.column();
  assert.deepEqual(await columnsAhead(page), [stopped], 'let go, it stops');
});

test('after a tap of m, a typed space lights a beam that stays lit', async (t) => {
  const page = await playing(t);
  // Facing away from the enemy, so that the beam runs to the end of the line wherever it is.
  await page.press('a');
  await page.pressButton('[data-key="m"]');
  await page.releaseButton();
  assert.ok(await page.waitFor(() => keys.waiting.length === 0, deadline), 'm is taken');
  await page.press(' ');
  assert.ok(await page.waitFor(() => frames_.at(-1).includes('=='), deadline), 'the beam is lit');
  const lit = await page.frames();
  await page.waitForFrames(lit + 6);
  const beam = await page.evaluate((from) => frames_.slice(from - 1, from + 6), lit);
  assert.ok(beam.every((frame) => frame.includes('==')), JSON.stringify(beam));
});

test('frames come no sooner than the game\'s 66 ms pause', async (t) => {
  const page = await playing(t);
  await page.waitForFrames(40);
  // The median: a frame seen late shortens the next gap. Longer gaps are a busy machine's, reported
  // only. (Timers may be rounded to the millisecond.)
  const times = await page.evaluate(() => frameTimes);
  const gaps = times.slice(2).map((time, i) => time - times[i + 1]).sort((x, y) => x - y);
  const median = gaps[Math.floor(gaps.length / 2)];
  t.diagnostic(`${gaps.length} gaps: median ${median.toFixed(2)} ms, ${gaps[0].toFixed(2)} to ${gaps.at(-1).toFixed(2)} ms`);
  assert.ok(median >= 65, `median ${median.toFixed(2)} ms of ${gaps.length} gaps`);
});

test('the page\'s policy refuses every connection', async (t) => {
  const page = await playing(t);
  const closed = await refusesConnections(page);
  assert.ok(closed.holds, closed.report);
});

// d, a, space and m act as the key table says; every other key, é and ä included, does nothing.
test('240 frames of typed keys equal the Linux game\'s', async (t) => {
  const page = await playing(t);
  const played = await playsLikeLinux(page, 5, 240);
  assert.ok(played.holds, played.report);
});

test('a button held with the mouse, dragged away and let go there, stops', async (t) => {
  const page = await playing(t);
  const mouse = await page.mouse(a);
  assert.ok(await page.walked(30, 3), 'a held with the mouse walks on');
  await mouse.move(0, -200);
  await mouse.lift();
  const stopped = await page.column();
  assert.deepEqual(await columnsAhead(page), [stopped], 'let go, it stops');
});

for (const [dx, dy] of [[6, 4], [30, 0]]) {
  test(`a finger that slides by (${dx}, ${dy}) px on its held button walks on`, {skip: noTouch}, async (t) => {
    const page = await playing(t);
    const finger = await page.touch(a);
    assert.ok(await page.walked(30, 3), 'a held walks left');
    await finger.move(dx, dy);
    const slid = await page.column();
    assert.ok(await page.walked(slid, 3), 'it walks on after the slide');
    await finger.lift();
  });
}

// (A long press asks for no menu where the engines emulate touch: this is the one way to ask.)
test('a right click on a button gives no key and opens no menu', async (t) => {
  const page = await playing(t);
  await page.rightClick(a);
  assert.deepEqual(await columnsAhead(page), [30], 'the player stays');
  assert.deepEqual(await page.evaluate(() => menus), [true], 'each menu asked for, refused');
});
