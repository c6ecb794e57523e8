// What the browser tests share: the engine they run in, the page as built with a recorder of
// every frame as its first script, waits with deadlines for what the page shows, the frames
// compared with the Linux game's, and a web host of the test's own.
//
// The tests take their inputs from the environment, as CTest gives them:
//   ONELINE_ENGINE          chromium, firefox or webkit
//   ONELINE_PAGE            build-web/oneline.html (the web app, app/, beside it)
//   ONELINE_REFERENCE_GAME  the native Linux game whose frames the page's must equal
//   ONELINE_SOURCE          the source folder; ONELINE_CMAKE, cmake, to make a next version
import {spawnSync} from 'node:child_process';
import {createRequire} from 'node:module';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after} from 'node:test';
import {pathToFileURL} from 'node:url';
import {engines} from './engines.mjs';

for (const name of ['ONELINE_ENGINE', 'ONELINE_PAGE', 'ONELINE_REFERENCE_GAME', 'ONELINE_SOURCE']) {
  if (!process.env[name]) throw new Error(`${name} is not set: ctest --preset web sets them all`);
}
export const pagePath = process.env.ONELINE_PAGE;
const source = process.env.ONELINE_SOURCE;

// The engine, started once for the test file that asks, and closed after its tests.
export async function useEngine() {
  const engine = await engines[process.env.ONELINE_ENGINE]();
  after(() => engine.close());
  return engine;
}

// Runs before the page's own script: every frame the line shows and when, each key down with the
// number of frames shown before it, the menus asked for, the page's resizes, and what its
// policy refused.
function recordFrames() {
  Object.assign(window, {frames_: [], frameTimes: [], keysDown: [], menus: [], refused: [], resizes: 0});
  // Opened with #fit-at-load, the page sees no resize event until the test lets it: its line
  // must fit from the size the window has at load.
  window.swallowResizes = location.hash === '#fit-at-load';
  addEventListener('resize', (event) => {
    resizes += 1;
    if (swallowResizes) event.stopImmediatePropagation();
  });
  addEventListener('keydown', (event) => keysDown.push({key: event.key, frame: frames_.length}), true);
  // After the page's own handlers: whether it refused the menu.
  addEventListener('contextmenu', (event) => menus.push(event.defaultPrevented));
  document.addEventListener('securitypolicyviolation',
                            (event) => refused.push(`${event.effectiveDirective} ${event.blockedURI}`));
  new MutationObserver((records) => {
    for (const record of records) {
      const target = record.target.nodeType === 1 ? record.target : record.target.parentNode;
      if (target.id !== 'line') continue;
      frames_.push(target.textContent);
      frameTimes.push(performance.now());
    }
  }).observe(document, {subtree: true, childList: true, characterData: true});
}

// The page as built, with the recorder as its first script, in a folder of its own.
export const scratch = mkdtempSync(join(tmpdir(), 'oneline-page-'));
after(() => rmSync(scratch, {recursive: true, force: true}));
export const withRecorder = (page) =>
    page.replace('<script>', `<script>(${recordFrames})();</script>\n<script>`);
writeFileSync(join(scratch, 'oneline.html'),
              withRecorder(readFileSync(pagePath, 'latin1')), 'latin1');
export const pageUrl = pathToFileURL(join(scratch, 'oneline.html')).href;

// The first frame's line, as the checks' library has it.
export const firstFrame = spawnSync('bash', [join(source, 'tests/support/checks.bash'), 'frame_facts'],
                                    {encoding: 'utf8'}).stdout.split('\n')[1];

// Where the player stands in a frame, whichever way it faces; -1 where it is not drawn.
export const playerIn = (frame) => {
  const line = frame.replace('(*--*)', '      ');
  const right = line.indexOf('(>_>)');
  return right >= 0 ? right : line.indexOf('(<_<)');
};

// How long a test waits for what it waits for (a frame, a state) before it fails: long enough
// for a busy machine. How soon things come is reported, not bounded.
export const deadline = 20000;

// Waits until holds() resolves to true; false once the deadline has passed.
export async function until(holds, milliseconds) {
  const end = Date.now() + milliseconds;
  while (!(await holds())) {
    if (Date.now() > end) return false;
    await new Promise((wake) => setTimeout(wake, 10));
  }
  return true;
}

// Opens the page (or url) at a size in the engine, with what the tests ask of it.
export async function open(engine, size = {width: 800, height: 600}, {url = pageUrl, hash = ''} = {}) {
  const page = await engine.open();
  await page.setSize(size);
  await page.goto(url + hash);
  return Object.assign(page, {
    // Waits until test(...args) holds in the page.
    waitFor: (test, milliseconds, ...args) => until(() => page.evaluate(test, ...args), milliseconds),
    frames: () => page.evaluate(() => frames_.length),
    waitForFrames: (count, milliseconds = deadline) =>
        page.waitFor((n) => frames_.length >= n, milliseconds, count),
    // Waits for count frames more than the page has shown so far.
    async nextFrames(count = 1) {
      return page.waitForFrames((await page.frames()) + count);
    },
    waitForSprite: (column, sprite, milliseconds = deadline) => page.waitFor(
        (c, s) => (frames_.at(-1) ?? '').substr(c, s.length) === s, milliseconds, column, sprite),
    // The player's column in the last frame.
    column: async () => playerIn(await page.evaluate(() => frames_.at(-1) ?? '')),
    // Waits until the player has walked count columns or more left (negative: right) of from.
    walked: (from, count, milliseconds = deadline) => until(
        async () => (from - (await page.column())) * Math.sign(count) >= Math.abs(count), milliseconds),
    // The player's column in every frame shown, from frame from on.
    columns: async (from = 0) => (await page.evaluate(() => frames_)).slice(from).map(playerIn),
  });
}

// Whether the frames shown equal the Linux game's on these keys, one byte a frame (0 for none),
// compared as every other build's frames are; what differs, if anything.
function sameAsLinux(shown, bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'oneline-frames-'));
  writeFileSync(join(dir, 'keys'), bytes);
  writeFileSync(join(dir, 'shown'), Buffer.from(shown.map((frame) => `${frame}\r`).join(''), 'latin1'));
  const compared = spawnSync(
      'bash', [join(source, 'tests/support/checks.bash'), 'same_frames', String(shown.length),
               join(dir, 'keys'), process.env.ONELINE_REFERENCE_GAME, 'cat', join(dir, 'shown')],
      {encoding: 'utf8'});
  rmSync(dir, {recursive: true});
  return {same: compared.status === 0, report: compared.stdout.trim()};
}

// Types keys in bursts that queue (bound and unbound keys, values above 127: ä, á and í lose to
// d, a and m if their top bit goes), a frame or two apart, and compares the frames that follow
// with the Linux game's: a key down after frame n is read in frame n + 1, or later behind keys
// still waiting; a key that is not one character below 256 gives nothing.
export async function playsLikeLinux(page, rounds, frames) {
  await page.waitForFrames(3);
  const script = ['m', 'd', 'd', ' ', 'x', 'a', 'A', ' ', 'Enter', 'm', 'é', 'd', '£', ' ',
                  'ArrowLeft', ' ', '€', 'm', 'a', 'ä', 'á', 'í'];
  for (let round = 0; round < rounds; ++round) {
    for (const [i, key] of script.entries()) {
      await page.press(key);
      if ((i + round) % 3 === 0) await page.nextFrames(1 + round % 2);
    }
  }
  await page.waitForFrames(frames);
  const {shown, typed} = await page.evaluate(() => ({shown: frames_, typed: keysDown}));
  const bytes = Buffer.alloc(frames, 0);
  let next = 0;
  for (const {key, frame} of typed) {
    if (key.length !== 1 || key.charCodeAt(0) >= 256) continue;
    next = Math.max(next, frame);
    if (next < frames) bytes[next] = key.charCodeAt(0);
    next += 1;
  }
  const {same, report} = sameAsLinux(shown.slice(0, frames), bytes);
  return {holds: typed.length === script.length * rounds && same,
          report: `${frames} frames, ${typed.length} keys typed: ${report}`};
}

// Whether the page's policy refuses a fetch, having refused nothing the page loads itself.
export async function refusesConnections(page) {
  const before = await page.evaluate(() => refused.slice());
  const outcome = await page.evaluate(
      () => fetch('https://example.com/').then(() => 'answered', (error) => `refused: ${error}`));
  const reported = await page.waitFor(() => refused.some((what) => what.startsWith('connect-src')), deadline);
  return {holds: before.length === 0 && outcome.startsWith('refused') && reported,
          report: `${outcome}; refused before: ${JSON.stringify(before)}`};
}

// How the page and its line lie at the present size.
export const layout = (page) => page.evaluate(() => {
  const line = document.getElementById('line');
  const screen = document.getElementById('screen');
  const style = getComputedStyle(line);
  const placed = (element) => {
    const {left, right, top, bottom} = element.getBoundingClientRect();
    return {left, right, top, bottom};
  };
  const pad = Object.fromEntries([...document.querySelectorAll('#pad button')].map(
      (b) => [b.dataset.key === ' ' ? 'fire' : b.dataset.key, placed(b)]));
  const buttons = Object.values(pad);
  // Where the line's text lies, and the box's content (inside its padding and border).
  const text = document.createRange();
  text.selectNodeContents(line);
  const box = screen.getBoundingClientRect();
  const boxStyle = getComputedStyle(screen);
  const contentStart = box.left + parseFloat(boxStyle.borderLeftWidth) + parseFloat(boxStyle.paddingLeft);
  const contentEnd = box.right - parseFloat(boxStyle.borderRightWidth) - parseFloat(boxStyle.paddingRight);
  return {
    innerWidth,
    innerHeight,
    pageWidth: document.documentElement.scrollWidth,
    pageHeight: document.documentElement.scrollHeight,
    rows: Math.round(line.offsetHeight / parseFloat(style.lineHeight)),
    boxScrolls: screen.scrollWidth > screen.clientWidth,
    monospace: style.fontFamily.includes('monospace'),
    fontSize: parseFloat(style.fontSize),
    // The type as the screen shows it, after a phone's zoom.
    shownSize: parseFloat(style.fontSize) * (window.visualViewport?.scale ?? 1),
    columns: line.textContent.length,
    buttonsEnd: Math.max(...buttons.map((b) => b.bottom)),
    pad,
    lineTop: line.getBoundingClientRect().top,
    textWidth: text.getBoundingClientRect().width,
    textEnd: text.getBoundingClientRect().right,
    contentWidth: contentEnd - contentStart,
    contentEnd,
    turnShown: getComputedStyle(document.getElementById('turn')).display !== 'none',
    helpShown: getComputedStyle(document.getElementById('help')).display !== 'none',
  };
});

// What axe-core finds against the WCAG 2.2 A and AA rules and its best practices, a line each.
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
export async function axeViolations(page) {
  await page.run(axeSource);
  return page.evaluate(() => axe.run(document, {
    runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice']},
    resultTypes: ['violations'],
  }).then((found) => found.violations.map(
      (rule) => `${rule.id}: ${rule.nodes.map((node) => node.target.join(' ')).join(', ')}`)));
}

// Resizes the page and waits until it has seen the resize (and fitted its line).
export async function resize(page, size) {
  await page.bringToFront?.();
  const seen = await page.evaluate(() => resizes);
  await page.setSize(size);
  return page.waitFor((seen, width) => resizes > seen && innerWidth === width, deadline, seen, size.width);
}
