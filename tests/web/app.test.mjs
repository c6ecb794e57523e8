// The page on a web host, as the web app that the build makes beside it (app/), served by a
// host of the test's own on 127.0.0.1, where every engine runs service workers.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {cpSync, existsSync, readFileSync, statSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {dirname, extname, join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {axeViolations, deadline, layout, open, pagePath, playsLikeLinux, refusesConnections, resize,
        scratch, useEngine, withRecorder} from './harness.mjs';

const engine = await useEngine();

// The web app's folder made beside the page, copied with the recorder in its index.html; or the
// next version, as a build makes it (by the build's own script) from a page one byte apart. Its
// cache's name, from its worker.
let copies = 0;
function appCopy({next = false} = {}) {
  const folder = join(scratch, `app${copies++}`);
  if (next) {
    const page = join(scratch, 'next.html');
    writeFileSync(page, readFileSync(pagePath, 'latin1').replace('<title>o', '<title>O'), 'latin1');
    const source = process.env.ONELINE_SOURCE;
    const made = spawnSync(process.env.ONELINE_CMAKE, [
      `-DPAGE=${page}`, `-DSOURCE=${source}/src/platform/web_app`, `-DICONS=${source}/packaging/icons`,
      `-DAPP=${folder}`, '-P', `${source}/cmake/web_app.cmake`], {encoding: 'utf8'});
    assert.equal(made.status, 0, `web_app.cmake: ${made.stderr}`);
  } else {
    cpSync(join(dirname(pagePath), 'app'), folder, {recursive: true});
  }
  const index = join(folder, 'index.html');
  writeFileSync(index, withRecorder(readFileSync(index, 'latin1')), 'latin1');
  return {folder, cache: readFileSync(join(folder, 'sw.js'), 'utf8').match(/'(oneline-[0-9a-f]+)'/)[1]};
}

// A static host for one folder at a time, served as a web host serves the app: in a folder of
// the site (/oneline/), its files to be kept an hour by the browser. It notes the paths asked for.
const contentTypes = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.png': 'image/png',
                      '.webmanifest': 'application/manifest+json'};
const hostFolder = '/oneline/';
let root = '';
const requests = [];
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://host/').pathname;
  requests.push(path);
  const file = path.startsWith(hostFolder) ? join(root, path.slice(hostFolder.length) || 'index.html') : '';
  if (!file.startsWith(`${root}/`) || !existsSync(file) || statSync(file).isDirectory()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, {'content-type': contentTypes[extname(file)] ?? 'application/octet-stream',
                           'cache-control': 'max-age=3600'});
  response.end(readFileSync(file));
});
const listen = (port) => new Promise((listening) => server.listen(port, '127.0.0.1', listening));
const stopHost = () => new Promise((stopped) => {
  server.closeAllConnections();
  server.close(() => stopped());
});
await listen(0);
const port = server.address().port;
const host = `http://127.0.0.1:${port}${hostFolder}`;
after(() => server.listening && stopHost());

test('the page alone on a host asks for nothing but itself and registers no worker', async (t) => {
  root = scratch;
  requests.length = 0;
  const page = await open(engine, undefined, {url: `${host}oneline.html`});
  t.after(() => page.close());
  assert.ok(await page.waitForFrames(3, deadline), 'the page shows frames');
  const asked = await page.evaluate(async () => ({
    manifest: document.querySelector('link[rel=manifest]') !== null,
    workers: (await navigator.serviceWorker?.getRegistrations())?.length ?? 0,
  }));
  assert.deepEqual({requests, ...asked}, {requests: [`${hostFolder}oneline.html`], manifest: false, workers: 0});
});

describe('the web app, served', () => {
  const served = appCopy();
  let app;
  before(async () => {
    root = served.folder;
    app = await open(engine, undefined, {url: host});
  });
  after(() => app.close());

  test('its service worker is active and its policy refuses other connections', async () => {
    assert.ok(await app.waitForFrames(3, deadline), 'the app shows frames');
    assert.ok(await app.waitFor(() => navigator.serviceWorker?.controller?.state === 'activated', 10000),
              'the worker is active');
    const closed = await refusesConnections(app);
    assert.ok(closed.holds, closed.report);
  });

  test('on an iPhone or iPad its Home Screen icon is the game\'s, which its host serves', async () => {
    const href = await app.evaluate(() => document.querySelector('link[rel=apple-touch-icon]')?.href);
    const icon = href?.startsWith(host) ? await fetch(href) : {status: 'none'};
    assert.equal(`${icon.status} ${icon.headers?.get('content-type')}`, '200 image/png', `apple-touch-icon: ${href ?? 'no link'}`);
  });

  test('on a desktop axe-core finds nothing to mend in it', async () => {
    assert.deepEqual(await axeViolations(app), []);
  });

  // What Chromium alone can tell or emulate of the app: its installability, the network cut, an
  // installed app's full screen on a phone.
  describe('as Chromium installs it', () => {
    const chromiumTest = (name, fn) =>
        test(name, {skip: engine.devTools ? false : `${engine.name}'s driver reads no manifest`}, fn);
    let manifest;
    let asked;
    before(async () => {
      if (!engine.devTools) return;
      manifest = await app.cdp('Page.getAppManifest');
      asked = JSON.parse(manifest.data);
    });

    chromiumTest('its manifest is found without errors and nothing keeps it from being installed', async () => {
      const installable = await app.cdp('Page.getInstallabilityErrors');
      assert.deepEqual({url: manifest.url, errors: manifest.errors, ...installable},
                       {url: `${host}manifest.webmanifest`, errors: [], installabilityErrors: []});
    });

    chromiumTest('installed, it starts in its own folder of the site', () => {
      assert.equal(new URL(asked.start_url, `${host}manifest.webmanifest`).href, host);
    });

    chromiumTest('Android masks its 512 px maskable icon, not a shrunk one', () => {
      const maskable = asked.icons.filter((icon) => (icon.purpose ?? 'any').split(' ').includes('maskable'));
      assert.ok(maskable.some((icon) => icon.sizes === '512x512'), JSON.stringify(maskable));
    });

    chromiumTest('its worker keeps the app\'s own files and nothing else', async () => {
      // A page the host lacks, visited in the app's folder, is passed on, not kept.
      await app.goto(`${host}nothing-here`);
      await app.goto(host);
      assert.ok(await app.waitForFrames(3, deadline), 'the app shows frames');
      const kept = await app.evaluate(async () => {
        const names = await caches.keys();
        const files = await (await caches.open(names[0])).keys();
        return {names: names.length, files: files.map((request) => request.url).sort()};
      });
      const files = ['', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png', 'index.html',
                     'manifest.webmanifest'].map((file) => host + file);
      assert.deepEqual(kept, {names: 1, files});
    });

    chromiumTest('offline after a visit, with its host gone, it starts and plays', async (t) => {
      await stopHost();
      await app.setOffline(true);
      try {
        const reloaded = Date.now();
        await app.goto(host);
        assert.ok(await app.waitFor(() => frames_.length > 0, deadline), 'no frame');
        t.diagnostic(`offline, the first frame ${Date.now() - reloaded} ms after the reload`);
        const played = await playsLikeLinux(app, 2, 100);
        assert.ok(played.holds, played.report);
      } finally {
        await app.setOffline(false);
        await listen(port);
      }
    });

    chromiumTest('a new version on its host replaces the kept one: the visit after plays it', async () => {
      const next = appCopy({next: true});
      assert.notEqual(next.cache, served.cache, 'pages one byte apart make two versions');
      root = next.folder;
      await app.goto(host);
      assert.ok(await app.waitFor((cache) => caches.keys().then((names) => names.join() === cache),
                                  10000, next.cache), `only ${next.cache} is kept`);
      await app.goto(host);
      assert.ok(await app.waitForFrames(3, deadline), 'the app shows frames');
      assert.match(await app.evaluate(() => document.title), /^Oneline/);
    });

    // Installed on a phone held sideways, the app asks for the whole screen, landscape; there
    // (the phone's 740x360 with no browser bars) the line still fits on one row, at no less type
    // than in the tab, with the buttons in view. (Chromium's protocol cannot switch the display
    // mode itself: it emulates no display-mode media feature and has no installing of apps.)
    chromiumTest('installed on a phone, full screen and sideways, its line fits with the buttons in view',
         async (t) => {
           const sideways = {width: 740, height: 360, phone: true};
           assert.ok(await resize(app, sideways), 'the app sees the turn');
           const full = await layout(app);
           const tab = await open(engine, sideways);
           t.after(() => tab.close());
           await tab.waitForFrames(2, deadline);
           const inTab = (await layout(tab)).shownSize;
           assert.deepEqual([asked.display, asked.orientation], ['fullscreen', 'landscape']);
           assert.ok(full.columns === 80 && full.rows === 1 && !full.boxScrolls &&
                         full.shownSize >= inTab && full.buttonsEnd <= full.innerHeight,
                     `${JSON.stringify(full)}; in the tab ${inTab} px`);
         });

    chromiumTest('installed on a phone, held either way, axe-core finds nothing to mend in it', async () => {
      for (const size of [{width: 844, height: 390, phone: true}, {width: 390, height: 844, phone: true}]) {
        assert.ok(await resize(app, size), `the app sees the turn to ${size.width}x${size.height}`);
        assert.deepEqual(await axeViolations(app), [], `${size.width}x${size.height}`);
      }
    });
  });
});
