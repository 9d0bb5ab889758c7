// The page side of the web platform layer: the canvas the display presents
// into, the Web Audio node that pulls the sound, the page's message area.
// The page may set Module.tkPage = { canvas, onMessage(kind, caption, text),
// onTitle(title) } before the module starts.
Module.tkPlatform = {
  canvas: null,
  context: null,
  image: null,
  pixels: null,
  audio: null,
  node: null,

  page: function () { return Module.tkPage || {}; },

  createCanvas: function (width, height) {
    var canvas = this.page().canvas || document.querySelector('canvas');
    canvas.width = width;
    canvas.height = height;
    this.canvas = canvas;
    this.context = canvas.getContext('2d', { alpha: false });
    this.image = this.context.createImageData(width, height);
    this.pixels = new Uint32Array(this.image.data.buffer);
  },

  // 0xAARRGGBB words into the canvas's RGBA bytes, opaque.
  present: function (address, width, height, rowWords) {
    if (!this.image) return;
    var source = HEAPU32;
    var out = this.pixels;
    var from = address >> 2;
    var to = 0;
    for (var y = 0; y < height; ++y) {
      for (var x = 0; x < width; ++x) {
        var p = source[from + x];
        out[to++] = 0xff000000 | (p & 0x0000ff00) | ((p >>> 16) & 0xff) | ((p & 0xff) << 16);
      }
      from += rowWords;
    }
    this.context.putImageData(this.image, 0, 0);
  },

  toggleFullScreen: function () {
    var target = this.page().fullScreenElement || this.canvas;
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return false;
    }
    if (target && target.requestFullscreen) target.requestFullscreen().catch(function () {});
    return true;
  },

  setTitle: function (title) {
    var page = this.page();
    if (page.onTitle) page.onTitle(title);
  },

  messageBox: function (caption, text, kind) {
    var page = this.page();
    if (page.onMessage) page.onMessage(kind, caption, text);
  },

  openAudio: function (rate, channels) {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return false;
    try {
      this.audio = new Context({ sampleRate: rate });
    } catch (e) {
      return false;
    }
    // The main thread's node: the mixer runs where the demo runs.
    var node = this.audio.createScriptProcessor(2048, 0, channels);
    node.onaudioprocess = function (event) {
      var out = event.outputBuffer;
      var left = out.getChannelData(0);
      var right = out.getChannelData(1);
      var frames = out.length;
      var address = Module._tk_web_pull_audio(frames);
      if (!address) {
        left.fill(0);
        right.fill(0);
        return;
      }
      var samples = HEAP16;
      var at = address >> 1;
      for (var i = 0; i < frames; ++i) {
        left[i] = samples[at++] / 32768;
        right[i] = samples[at++] / 32768;
      }
    };
    node.connect(this.audio.destination);
    this.node = node;
    return true;
  },

  closeAudio: function () {
    if (this.node) this.node.disconnect();
    if (this.audio) this.audio.close();
    this.node = null;
    this.audio = null;
  },

  // A browser starts sound only after the viewer has done something on the page.
  resumeAudio: function () {
    if (this.audio && this.audio.state === 'suspended') this.audio.resume();
  },

  // A copy of length bytes of the module's memory from address.
  bytes: function (address, length) { return HEAPU8.slice(address, address + length); },

  audioSeconds: function () {
    if (!this.audio || this.audio.state !== 'running') return -1;
    return this.audio.currentTime;
  }
};
