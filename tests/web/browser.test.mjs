// The web build in Debian's chromium, headless, against the native player:
// the showcase's frames byte for byte, its soundtrack sample for sample,
// a screenshot of the playing page, and the engine's messages in the page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { browserOutput, nativeDir, openDevTools, runNative, runPage, showcaseDir, startServer, tempDir, waitFor,
         wavData } from './harness.mjs';

// Frames a few times a second over the whole showcase reach every part, its
// 3D scenes and transitions among them.
const kFps = 4;
const kFrames = 4 * 90;
const kFrameBytes = 512 * 256 * 4;
const kSoundFrameBytes = 44100 * 4;  // a second of 16-bit stereo
const kModuleSpan = [50, 60];  // seconds of the showcase's tune.mod
const kRoundedAwayShare = 0.001;

function headlessUrl(server, demo, report, fps = kFps, frames = kFrames) {
  return `${server.base}/player/demoplayer.html?demo=${encodeURIComponent(demo)}&headless=1&fps=${fps}` +
         `&frames=${frames}&report=${encodeURIComponent(report)}`;
}

// The frames the page reported that differ from the native ones in dir.
function framesDiffering(server, dir, frames) {
  const differing = [];
  for (let k = 0; k < frames; ++k) {
    const web = server.reports.get(`frame/${k}`);
    assert.ok(web, `frame ${k} was not reported`);
    assert.equal(web.length, kFrameBytes, `frame ${k} size`);
    const expected = fs.readFileSync(path.join(dir, `frame_${String(k).padStart(6, '0')}.bgra`));
    if (!expected.equals(web)) differing.push(k);
  }
  return differing;
}

test('the showcase in the browser: every frame and the sound are the native player\'s', async () => {
  const native = tempDir('native');
  const run = runNative(showcaseDir, kFps, kFrames, native);
  assert.equal(run.status, 0, run.stderr);

  const server = await startServer({ showcase: showcaseDir });
  try {
    const page = await runPage(server, headlessUrl(server, '/demo/showcase/', '/report'));
    assert.equal(page.outcome, 'done', (server.reports.get('failed') || '') + page.log.slice(-2000));
    const summary = JSON.parse(server.reports.get('done'));
    console.log(`browser: loaded in ${summary.loadMs.toFixed(0)} ms, ${kFrames} frames in ` +
                `${summary.renderMs.toFixed(0)} ms (${(kFrames * 1000 / summary.renderMs).toFixed(1)} fps)`);
    const differingFrames = framesDiffering(server, native, kFrames);
    assert.deepEqual(differingFrames, [], `frames that differ from the native ones: ${differingFrames.join(' ')}`);

    const webSound = server.reports.get('sound');
    const nativeSound = wavData(path.join(native, 'sound.wav'));
    assert.equal(webSound.length, nativeSound.length, 'sound length');
    const sample = (sound, i) => sound.readInt16LE(2 * i);
    // The module (libopenmpt) plays from 50 s to 60 s: the same samples.
    const moduleStart = kModuleSpan[0] * kSoundFrameBytes / 2;
    const moduleEnd = kModuleSpan[1] * kSoundFrameBytes / 2;
    let moduleDiffering = 0;
    for (let i = moduleStart; i < moduleEnd; ++i) if (sample(webSound, i) !== sample(nativeSound, i)) ++moduleDiffering;
    assert.equal(moduleDiffering, 0, `${moduleDiffering} samples of the module differ`);
    // Ogg Vorbis: Debian's libvorbis is built with -ffast-math, whose
    // reassociated sums no other build repeats: a last-bit difference of
    // the decoded float rounds to a 16-bit sample one step away, rarely.
    let differing = 0;
    let largest = 0;
    const samples = nativeSound.length / 2;
    for (let i = 0; i < samples; ++i) {
      const d = Math.abs(sample(webSound, i) - sample(nativeSound, i));
      if (d) ++differing;
      largest = Math.max(largest, d);
    }
    assert.ok(largest <= 1, `a sample differs by ${largest}`);
    assert.ok(differing <= samples * kRoundedAwayShare, `${differing} of ${samples} samples differ`);
  } finally {
    await server.close();
  }
});

test('a packed showcase and a scene whose texture no parameter names play as natively', async (t) => {
  const packed = tempDir('pac');
  const pack = spawnSync(path.join(nativeDir, 'bin', 'pldtool'), ['pack', showcaseDir, '-o', path.join(packed, 'showcase.pac')],
                         { encoding: 'utf8' });
  assert.equal(pack.status, 0, pack.stderr);
  const imported = path.join(nativeDir, 'examples', 'imported');
  const cases = [
    { name: 'demo.pac', folder: showcaseDir, demo: '/demo/pac/showcase.pac', fps: 1, frames: 90 },
    // The texture is fetched once the first load has looked for it.
    { name: 'texture of a scene', folder: imported, demo: '/demo/imported/', fps: 2, frames: 20 },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const native = tempDir('native');
      const run = runNative(c.folder, c.fps, c.frames, native);
      assert.equal(run.status, 0, run.stderr);
      const server = await startServer({ pac: packed, imported });
      try {
        const page = await runPage(server, headlessUrl(server, c.demo, '/report', c.fps, c.frames));
        assert.equal(page.outcome, 'done', (server.reports.get('failed') || '') + page.log.slice(-2000));
        const differing = framesDiffering(server, native, c.frames);
        assert.deepEqual(differing, [], `frames that differ: ${differing.join(' ')}`);
      } finally {
        await server.close();
      }
    });
  }
});

test('a screenshot of the playing page shows the demo, not a blank canvas', async () => {
  const server = await startServer({ showcase: showcaseDir });
  const shot = path.join(tempDir('shot'), 'page.png');
  try {
    await browserOutput(['--window-size=800,700', '--virtual-time-budget=20000', `--screenshot=${shot}`],
                  `${server.base}/player/demoplayer.html?demo=/demo/showcase/`);
  } finally {
    await server.close();
  }
  assert.ok(fs.existsSync(shot), 'no screenshot was written');
  // The picture area of the page: many colours where the demo plays.
  const colours = spawnSync('convert', [shot, '-crop', '640x400+80+40', '-format', '%k', 'info:'], { encoding: 'utf8' });
  assert.equal(colours.status, 0, colours.stderr);
  assert.ok(Number(colours.stdout) > 100, `the page shows ${colours.stdout} colours only`);
});

// The page's message for a demo that cannot load, against the native error log.
async function pageMessage(folder) {
  const server = await startServer({ broken: folder });
  try {
    const dom = await browserOutput(['--virtual-time-budget=10000', '--dump-dom'],
                              `${server.base}/player/demoplayer.html?demo=/demo/broken/`);
    const match = dom.match(/<pre id="message-text">([\s\S]*?)<\/pre>/);
    return match ? match[1].replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>') : '';
  } finally {
    await server.close();
  }
}

function nativeErrors(folder) {
  const run = spawnSync(path.join(nativeDir, 'bin', 'demoplayer'),
                        ['--headless', '--frames', '1', 'vo.pld'], { cwd: folder, encoding: 'utf8' });
  return run.stderr;
}

test('a missing file, a damaged script, no script: the page tells what the native player tells', async (t) => {
  const cases = [
    { name: 'missing picture', make: (dir) => {
      fs.copyFileSync(path.join(showcaseDir, 'vo.pld'), path.join(dir, 'vo.pld'));
    } },
    { name: 'truncated script', make: (dir) => {
      const script = fs.readFileSync(path.join(showcaseDir, 'vo.pld'));
      fs.writeFileSync(path.join(dir, 'vo.pld'), script.subarray(0, 37));
    } },
    { name: 'no script', make: () => {} },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const dir = tempDir('broken');
      c.make(dir);
      const message = await pageMessage(dir);
      assert.notEqual(message, '', 'the page shows no message');
      const native = nativeErrors(dir);
      for (const line of message.split('\n').filter((l) => l.trim()))
        assert.ok(native.includes(line.trim()), `the native log lacks "${line}":\n${native}`);
    });
  }
});

test('the page\'s controls: Space and a tap pause, the seek bar seeks by mouse and by touch, A and B loop', async () => {
  const server = await startServer({ showcase: showcaseDir });
  const page = await openDevTools(`${server.base}/player/demoplayer.html?demo=/demo/showcase/`);
  try {
    assert.ok(await waitFor(page, 'window.Module && Module._tk_time && Module._tk_time() > 0.5', 60), 'the demo does not play');
    const time = () => page.evaluate('Module._tk_time()');
    const press = async (key, code, keyCode) => {
      await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text: key, windowsVirtualKeyCode: keyCode });
      await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode });
    };
    await press(' ', 'Space', 32);
    assert.ok(await waitFor(page, 'Module._tk_paused() === 1', 5), 'Space does not pause');
    const paused = await time();
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await time(), paused, 'the clock runs on while paused');

    // Half way along the seek bar: half the demo's length.
    const bar = await page.evaluate(
        'JSON.stringify(document.getElementById("seek").getBoundingClientRect())');
    const box = JSON.parse(bar);
    const x = box.left + box.width / 2;
    const y = box.top + box.height / 2;
    for (const type of ['mousePressed', 'mouseReleased'])
      await page.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
    const end = await page.evaluate('Module._tk_end_time()');
    assert.ok(Math.abs((await time()) - end / 2) < 1, `a click half way seeks to ${await time()} of ${end}`);

    // A finger a quarter of the way along.
    const quarter = box.left + box.width / 4;
    await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: quarter, y }] });
    await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    assert.ok(Math.abs((await time()) - end / 4) < 1, `a touch a quarter of the way seeks to ${await time()}`);

    // A tap on the picture plays again.
    const screen = JSON.parse(await page.evaluate(
        'JSON.stringify(document.getElementById("screen").getBoundingClientRect())'));
    const centre = { x: screen.left + screen.width / 2, y: screen.top + screen.height / 2 };
    await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [centre] });
    await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    assert.ok(await waitFor(page, 'Module._tk_paused() === 0', 5), 'a tap on the picture does not play again');

    // A marks a start, B a second later loops back to it, as natively.
    await press('a', 'KeyA', 65);
    const marked = await time();
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await press('b', 'KeyB', 66);
    assert.ok(await waitFor(page, `Module._tk_time() < ${marked + 0.3}`, 5), `B does not go back to ${marked} s`);
    let wrapped = false;
    let last = await time();
    for (let i = 0; i < 30; ++i) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      const now = await time();
      assert.ok(now >= marked - 0.2 && now < marked + 1.5, `the loop of ${marked} s plays ${now} s`);
      wrapped = wrapped || now < last;
      last = now;
    }
    assert.ok(wrapped, 'the clock never went back to the mark');
  } finally {
    await page.close();
    await server.close();
  }
});
