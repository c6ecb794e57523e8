// The page's logic without a browser (src/platform/web_page.mjs), the time a button is held on
// node's mock timers.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';
import {PageKeys, repeatDelay, toggleHelp} from '../../../src/platform/web_page.mjs';

// The bound the build gives the page: the terminal's queue's.
const mostWaiting = Number(readFileSync(new URL('../../../src/platform/key_queue.hpp', import.meta.url), 'utf8')
                               .match(/kCapacity = (\d+);/)[1]);
const [a, d, m] = [97, 100, 109];
function pageKeys(t) {
  t.mock.timers.enable({apis: ['Date'], now: 0});
  const keys = new PageKeys(mostWaiting, () => Date.now());
  return Object.assign(keys, {takeAll: (frames) => Array.from({length: frames}, () => keys.take())});
}

test('keys wait in order; beyond the bound they are dropped, never the oldest', (t) => {
  const keys = pageKeys(t);
  for (let i = 0; i < mostWaiting + 904; ++i) keys.give(i % 256);
  assert.equal(keys.waiting.length, mostWaiting);
  assert.deepEqual(keys.takeAll(3), [0, 1, 2]);
});

test('a held button gives its key at once, then once a frame from the repeat delay on, until let go', (t) => {
  const keys = pageKeys(t);
  keys.press(a, 1);
  assert.equal(keys.take(), a, 'at once');
  t.mock.timers.tick(repeatDelay - 1);
  assert.deepEqual(keys.takeAll(2), [-1, -1], 'nothing before the delay');
  t.mock.timers.tick(1);
  assert.deepEqual(keys.takeAll(3), [a, a, a], 'one a frame from then on');
  keys.give(m);
  assert.deepEqual(keys.takeAll(2), [m, a], 'a key typed meanwhile first, then the repeat');
  keys.release(1);
  assert.equal(keys.take(), -1, 'nothing once let go');
});

test('two fingers: the later button repeats, and lifting it leaves the first repeating', (t) => {
  const keys = pageKeys(t);
  keys.press(a, 1);
  keys.press(d, 2);
  t.mock.timers.tick(repeatDelay);
  assert.deepEqual(keys.takeAll(4), [a, d, d, d]);
  keys.release(2);
  assert.equal(keys.take(), a);
  // The same finger pressing again replaces its hold: letting go once ends it.
  keys.press(a, 1);
  keys.release(1);
  assert.deepEqual(keys.takeAll(2), [a, -1]);
});

test('a click gives its key once, and only without a pointer (a screen reader\'s or a switch\'s)', (t) => {
  const keys = pageKeys(t);
  keys.click(d, 1);
  keys.click(m, 0);
  assert.deepEqual(keys.takeAll(2), [m, -1]);
});

test('the help box opens and closes on the help button, and says which', () => {
  const classes = new Set();
  const help = {classList: {toggle: (name) => !classes.delete(name) && Boolean(classes.add(name))}};
  const expanded = [];
  const button = {setAttribute: (name, value) => expanded.push(`${name}=${value}`)};
  assert.deepEqual([toggleHelp(help, button), toggleHelp(help, button)], [true, false]);
  assert.deepEqual(expanded, ['aria-expanded=true', 'aria-expanded=false']);
});
