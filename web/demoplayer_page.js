// The page around the player: loads the demo named by ?demo=URL (a folder
// holding vo.pld and its files, or one demo.pac), shows the loading
// progress and the engine's messages, then plays it with the controls.
// &headless=1&fps=F&frames=N renders N frames on the virtual clock instead
// and, with &report=PATH, posts each frame's pixels and the sound to PATH.
'use strict';

var tkParams = new URLSearchParams(location.search);

// The native player's keys, in the order of the engine's AppKey.
var kAppKeys = ['Escape', 'F2', 'F3', 'F4', 'F11', ' ', 'ArrowLeft', 'ArrowRight', 'Home', 'r', 'i', '.', ',',
                'PageUp', 'PageDown', 'a', 'b'];
var kFetchShare = 0.5;  // of the progress bar: fetching, then the engine's loading
var kParallelFetches = 6;
var kLoadRounds = 4;  // loads at most, each after fetching what the one before missed

function $(id) { return document.getElementById(id); }

function showMessage(kind, caption, text) {
  var box = $('message');
  box.className = kind;
  $('message-caption').textContent = caption;
  $('message-text').textContent = text;
  box.style.display = 'block';
  console[kind === 'error' ? 'error' : 'warn'](caption + ': ' + text);
}

function showProgress(fraction, label) {
  $('progress').style.display = fraction === null ? 'none' : 'block';
  if (fraction === null) return;
  $('bar').style.width = (Math.max(0, Math.min(1, fraction)) * 100).toFixed(1) + '%';
  $('progress-text').textContent = label + ' ' + Math.floor(fraction * 100) + '%';
}

// While the demo loads the engine's messages wait: a load that misses a file
// is tried again once it is fetched, and only the last load's messages count.
var tkHeldMessages = null;

function pageMessage(kind, caption, text) {
  if (tkHeldMessages) tkHeldMessages.push([kind, caption, text]);
  else showMessage(kind, caption, text);
}

var Module = {
  tkPage: {
    canvas: null,
    fullScreenElement: null,
    onMessage: pageMessage,
    onTitle: function (title) { document.title = title; }
  },
  print: function (text) { console.log(text); },
  printErr: function (text) { console.warn(text); },
  onRuntimeInitialized: function () {
    startPage().catch(function (e) { showMessage('error', 'The demo cannot be played', String(e)); });
  }
};

document.addEventListener('DOMContentLoaded', function () {
  Module.tkPage.canvas = $('screen');
  Module.tkPage.fullScreenElement = $('player');
});

// The bytes at url, or null when the server has no such file.
async function fetchBytes(url) {
  var response;
  try {
    response = await fetch(url);
  } catch (e) {
    return null;
  }
  if (!response.ok) return null;
  return new Uint8Array(await response.arrayBuffer());
}

function makeParents(path) {
  var parts = path.split('/');
  var at = '';
  for (var i = 0; i < parts.length - 1; ++i) {
    at += (i ? '/' : '') + parts[i];
    if (at && !FS.analyzePath(at).exists) FS.mkdir(at);
  }
}

// A name as the demo writes it (`\` separators) to a path below the folder.
function localName(name) { return name.replace(/\\/g, '/').replace(/^\.\//, ''); }

function urlOf(base, name) { return base + localName(name).split('/').map(encodeURIComponent).join('/'); }

async function fetchInto(base, name) {
  var bytes = await fetchBytes(urlOf(base, name));
  if (!bytes) return false;
  var path = localName(name);
  makeParents(path);
  FS.writeFile(path, bytes);
  return true;
}

function unpack(archive) {
  var count = Module.ccall('tk_unpack', 'number', ['string', 'string'], [archive, '.']);
  if (count < 0) showMessage('error', 'Tavik Engine Error', Module.ccall('tk_last_text', 'string', [], []));
  return count >= 0;
}

// The script and every file it names into the module's file system, then
// the player opened on it. False after the error has been shown.
async function fetchDemo(demo, headless, fps) {
  FS.mkdir('/demo');
  FS.chdir('/demo');
  var base = folderOf(demo);
  if (/\.pac$/i.test(demo)) {
    showProgress(0, 'Fetching');
    var archive = await fetchBytes(demo);
    if (!archive) {
      showMessage('error', 'The demo cannot be played', 'There is no demo at ' + demo);
      return false;
    }
    FS.writeFile('data.pac', archive);
    if (!unpack('data.pac')) return false;
  } else {
    showProgress(0, 'Fetching');
    // Without a script of its own the folder may hold everything in one data.pac.
    if (!(await fetchInto(base, 'vo.pld')) && (await fetchInto(base, 'data.pac')) && !unpack('data.pac'))
      return false;
  }
  if (!openPlayer(headless, fps)) return false;
  if (/\.pac$/i.test(demo)) return true;
  await fetchAll(base, lines('tk_files'));
  return true;
}

function openPlayer(headless, fps) {
  return Module.ccall('tk_open', 'number', ['string', 'number', 'number'], ['vo.pld', headless ? 1 : 0, fps]) === 0;
}

function lines(what) {
  return Module.ccall(what, 'string', [], []).split('\n').filter(function (n) { return n; });
}

// The named files below base, side by side; the number fetched.
async function fetchAll(base, names) {
  var next = 0;
  var fetched = 0;
  var done = 0;
  async function worker() {
    while (next < names.length) {
      var name = names[next++];
      var path = localName(name);
      // A missing file is the engine's to report, in its own words, when it loads it.
      if (!FS.analyzePath(path).exists && (await fetchInto(base, name))) ++fetched;
      ++done;
      showProgress(kFetchShare * done / names.length, 'Fetching');
    }
  }
  var workers = [];
  for (var i = 0; i < kParallelFetches; ++i) workers.push(worker());
  await Promise.all(workers);
  return fetched;
}

// Loads the demo; what a load looked for and missed is fetched and the demo
// loaded again, until nothing more can be fetched.
async function openAndLoad(demo, headless, fps) {
  tkHeldMessages = [];
  var loaded = (await fetchDemo(demo, headless, fps)) && (await loadDemo());
  var tried = new Set();
  for (var round = 1; round < kLoadRounds && !/\.pac$/i.test(demo); ++round) {
    var missing = lines('tk_missing_files').filter(function (n) { return !tried.has(n); });
    missing.forEach(function (n) { tried.add(n); });
    if (!missing.length || !(await fetchAll(folderOf(demo), missing))) break;
    tkHeldMessages = [];
    loaded = openPlayer(headless, fps) && (await loadDemo());
  }
  var held = tkHeldMessages;
  tkHeldMessages = null;
  held.forEach(function (m) { showMessage(m[0], m[1], m[2]); });
  return loaded;
}

function folderOf(demo) { return demo.endsWith('/') ? demo : demo + '/'; }

// The engine's loading steps, a slice of time per animation frame.
function loadDemo() {
  return new Promise(function (resolve) {
    function slice() {
      var until = performance.now() + 30;
      for (;;) {
        var state = Module._tk_load_step();
        if (state !== 0) {
          resolve(state === 1);
          return;
        }
        if (performance.now() > until) break;
      }
      showProgress(kFetchShare + (1 - kFetchShare) * Module._tk_load_fraction(), 'Loading');
      requestAnimationFrame(slice);
    }
    slice();
  });
}

async function postReport(report, what, body) {
  var response = await fetch(report + '/' + what, { method: 'POST', body: body });
  if (!response.ok) throw new Error('the report at ' + report + ' refused ' + what);
}

async function runHeadless(report, frames, loadMs) {
  var width = Module._tk_frame_width();
  var height = Module._tk_frame_height();
  var started = performance.now();
  var renderMs = 0;
  for (var k = 0; k < frames; ++k) {
    var before = performance.now();
    var address = Module._tk_render_frame(k);
    renderMs += performance.now() - before;
    if (!address) throw new Error('frame ' + k + ' could not be drawn');
    var pixels = Module.tkPlatform.bytes(address, width * height * 4);
    if (report) await postReport(report, 'frame/' + k, pixels);
  }
  var samples = Module._tk_sound_samples();
  var sound = Module.tkPlatform.bytes(Module._tk_sound(), samples * 2);
  var summary = { frames: frames, width: width, height: height, loadMs: loadMs, renderMs: renderMs,
                  totalMs: performance.now() - started, soundSamples: samples };
  if (report) {
    await postReport(report, 'sound', sound);
    await postReport(report, 'done', JSON.stringify(summary));
  }
  window.tkHeadlessResult = summary;
  document.title = 'done';
}

// m:ss.s
function formatTime(seconds) {
  var tenths = Math.max(0, Math.round(seconds * 10));
  var m = Math.floor(tenths / 600);
  var s = (tenths % 600) / 10;
  return m + ':' + (s < 10 ? '0' : '') + s.toFixed(1);
}

function setUpSeekBar(timeline) {
  var seek = $('seek');
  var end = timeline.end || 0;
  (timeline.entries || []).forEach(function (part) {
    if (!(end > 0) || part.lane !== 'visual1') return;
    var mark = document.createElement('div');
    mark.className = 'part';
    mark.style.left = (100 * part.start / end) + '%';
    mark.style.width = (100 * Math.max(0, Math.min(part.end, end) - part.start) / end) + '%';
    mark.title = part.label;
    seek.insertBefore(mark, $('played'));
  });
  var dragging = false;
  function seekTo(event) {
    var box = seek.getBoundingClientRect();
    var fraction = Math.max(0, Math.min(1, (event.clientX - box.left) / box.width));
    Module._tk_seek(fraction * end);
  }
  seek.addEventListener('pointerdown', function (event) {
    dragging = true;
    seek.setPointerCapture(event.pointerId);
    seekTo(event);
  });
  seek.addEventListener('pointermove', function (event) { if (dragging) seekTo(event); });
  seek.addEventListener('pointerup', function () { dragging = false; });
  seek.addEventListener('pointercancel', function () { dragging = false; });
  return end;
}

function play() {
  var end = setUpSeekBar(JSON.parse(Module.ccall('tk_timeline', 'string', [], [])));
  var stopped = false;
  function togglePause() { Module._tk_set_paused(Module._tk_paused() ? 0 : 1); }
  document.addEventListener('keydown', function (event) {
    Module.tkPlatform.resumeAudio();
    var key = kAppKeys.indexOf(event.key.length === 1 ? event.key.toLowerCase() : event.key);
    if (key < 0 || event.ctrlKey || event.altKey || event.metaKey || event.repeat) return;
    event.preventDefault();
    Module._tk_key(key);
  });
  $('play').addEventListener('click', function () { Module.tkPlatform.resumeAudio(); togglePause(); });
  // A tap on the picture pauses and plays, as the button does.
  $('screen').addEventListener('click', function () { Module.tkPlatform.resumeAudio(); togglePause(); });
  $('full').addEventListener('click', function () { Module.tkPlatform.toggleFullScreen(); });
  function frame() {
    if (stopped) return;
    var drawn = Module._tk_frame();
    if (drawn !== 1) {
      stopped = true;
      if (drawn === 2) {
        Module.ccall('tk_close', null, [], []);
        showMessage('warning', 'Stopped', 'Reload the page to play the demo again.');
      }
      return;
    }
    var time = Module._tk_time();
    $('time').textContent = formatTime(time) + ' / ' + formatTime(end);
    var at = end > 0 ? Math.min(1, time / end) * 100 + '%' : '0';
    $('played').style.width = at;
    $('head').style.left = at;
    $('play').innerHTML = Module._tk_paused() ? '&#9654;' : '&#10073;&#10073;';
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
}

async function startPage() {
  var demo = tkParams.get('demo');
  if (!demo) {
    showProgress(null);
    showMessage('error', 'No demo to play', 'Name the demo folder (or demo.pac) in the address: demoplayer.html?demo=URL');
    return;
  }
  var headless = tkParams.get('headless') === '1';
  var fps = parseInt(tkParams.get('fps') || '50', 10);
  var started = performance.now();
  var loaded = await openAndLoad(new URL(demo, location.href).href, headless, fps);
  showProgress(null);
  var loadMs = performance.now() - started;
  console.log('demo loaded in ' + loadMs.toFixed(0) + ' ms');
  if (!loaded) {
    if (headless && tkParams.get('report')) await postReport(tkParams.get('report'), 'failed', $('message-text').textContent);
    document.title = 'failed';
    return;
  }
  if (headless) {
    await runHeadless(tkParams.get('report'), parseInt(tkParams.get('frames') || '50', 10), loadMs);
    return;
  }
  play();
}
