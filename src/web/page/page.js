// The page around the machine: the start button (a browser plays sound only after a gesture), the
// canvas the picture is drawn on, the sound through an audio worklet whose count of played frames
// paces the run, the keys (to the viewer or the PC, as in the window), fullscreen, the overlay and
// the line under the picture. Tests reach the same run through window.latchwork.
(function () {
  'use strict';

  const kAudioRateHz = 44100;
  // Sound that has not begun to play this long after the start means a browser whose audio never
  // runs (no device): the page goes on without sound, paced by the wall clock.
  const kSoundStartMs = 1500;
  // The fast mode's slice of machine time between two turns of the browser.
  const kFastSliceMs = 4000;
  // What the page itself does for a key (web::PageCommand).
  const kCommands = { 1: 'leaveFullscreen', 2: 'fullscreen', 3: 'overlay', 4: 'still' };

  const $ = (id) => document.getElementById(id);
  const canvas = $('picture');
  const context2d = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const overlayCanvas = $('overlay');
  const overlay2d = overlayCanvas.getContext('2d');
  const startButton = $('start');
  const fullscreenButton = $('fullscreen');
  const statusLine = { frame: $('frame'), scene: $('scene'), time: $('time'), note: $('note') };

  const sound = {
    context: null,
    node: null,
    epoch: 0,
    async open() {
      if (!window.AudioContext || !window.AudioWorkletNode) return false;
      try {
        if (!this.context) {
          this.context = new AudioContext({ sampleRate: kAudioRateHz, latencyHint: 'interactive' });
          const source = '(' + latchworkCardWorklet.toString() + ')();';
          const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
          await this.context.audioWorklet.addModule(url);
          URL.revokeObjectURL(url);
          this.node = new AudioWorkletNode(this.context, 'latchwork-card',
                                           { numberOfInputs: 0, outputChannelCount: [2] });
          this.node.port.onmessage = (event) => this.heard(event.data);
          this.node.connect(this.context.destination);
        }
        await this.context.resume();
        return this.context.state === 'running' && this.context.sampleRate === kAudioRateHz;
      } catch (e) {
        console.warn('latchwork: no sound: ' + e.message);
        return false;
      }
    },
    heard([epoch, played]) {
      if (epoch !== this.epoch || !running) return;
      this.played = played;
      Module._latchwork_sound_played(played);
    },
    queue(samples) {
      const copy = samples.slice();
      this.node.port.postMessage(copy, [copy.buffer]);
    },
    clear() {
      this.epoch += 1;
      this.played = 0;
      if (this.node) this.node.port.postMessage({ clear: this.epoch });
    },
  };

  // The canvas is the largest 4:3 area the screen box holds, in whole device pixels and at a
  // whole device pixel's offset, so that the picture the machine's scaler makes lands on the
  // screen one to one.
  function pictureSize() {
    const box = $('screen');
    const ratio = window.devicePixelRatio || 1;
    const boxWidth = Math.floor(box.clientWidth * ratio);
    const boxHeight = Math.floor(box.clientHeight * ratio);
    let width = boxWidth, height = boxHeight;
    if (width * 3 > height * 4) width = Math.floor(height * 4 / 3); else height = Math.floor(width * 3 / 4);
    width = Math.max(width, 320);
    height = Math.max(height, 240);
    if (canvas.width !== width || canvas.height !== height || box.dataset.size !== `${boxWidth}x${boxHeight}`) {
      box.dataset.size = `${boxWidth}x${boxHeight}`;
      canvas.width = width;
      canvas.height = height;
      canvas.style.width = width / ratio + 'px';
      canvas.style.height = height / ratio + 'px';
      canvas.style.left = overlayCanvas.style.left =
        Math.max(0, Math.floor((boxWidth - width) / 2)) / ratio + 'px';
      canvas.style.top = overlayCanvas.style.top =
        Math.max(0, Math.floor((boxHeight - height) / 2)) / ratio + 'px';
      shownSerial = -1;
    }
    return { width, height };
  }

  let shownSerial = -1;

  // Puts the newest picture up, if it is not up yet.
  function putPicture() {
    const serial = Module._latchwork_picture_serial();
    if (serial === shownSerial || serial === 0) return;
    shownSerial = serial;
    const width = canvas.width, height = canvas.height;
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, Module._latchwork_picture(),
                                         width * height * 4);
    context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
  }

  function status() {
    return JSON.parse(Module.UTF8ToString(Module._latchwork_status()));
  }

  // A few times a second is enough to read, and each change of the line costs a layout.
  const kStatusEveryMs = 100;
  let statusShownAt = 0;

  function showStatus(now) {
    if (now - statusShownAt < kStatusEveryMs) return;
    statusShownAt = now;
    const s = status();
    if (s.frame === undefined) return;
    setText(statusLine.frame, 'frame ' + s.frame);
    setText(statusLine.scene, s.scene);
    setText(statusLine.time, (s.time_ns / 1e9).toFixed(3) + ' s');
    if (overlayShown) showOverlay();
  }

  function setText(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }

  function note(text) {
    setText(statusLine.note, text);
  }

  // The viewer's overlay (Tab): the core's own lines in the video BIOS's characters, over the
  // picture's top left corner; the first time with the keys.
  let overlayShown = false;
  let overlayKeysShown = false;

  function showOverlay() {
    const o = JSON.parse(Module.UTF8ToString(Module._latchwork_overlay(overlayKeysShown ? 0 : 1)));
    if (o.width === undefined) return;
    const ratio = window.devicePixelRatio || 1;
    overlayCanvas.width = o.width;
    overlayCanvas.height = o.height;
    overlayCanvas.style.width = o.width * Math.max(1, Math.round(ratio)) / ratio + 'px';
    overlayCanvas.style.height = o.height * Math.max(1, Math.round(ratio)) / ratio + 'px';
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, o.at, o.width * o.height * 4);
    overlay2d.putImageData(new ImageData(pixels.slice(), o.width, o.height), 0, 0);
    overlayCanvas.hidden = false;
  }

  function toggleOverlay() {
    overlayShown = !overlayShown;
    if (overlayShown) {
      showOverlay();
    } else {
      overlayCanvas.hidden = true;
      overlayKeysShown = true;
    }
  }

  // F12: the picture as it is on the canvas, as a PNG file to keep.
  function saveStill() {
    const frame = status().frame || 0;
    canvas.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `latchwork-frame-${String(frame).padStart(6, '0')}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, 'image/png');
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      $('stage').requestFullscreen().catch((e) => note('no fullscreen: ' + e.message));
    }
  }

  const actions = {
    leaveFullscreen() { if (document.fullscreenElement) document.exitFullscreen(); },
    fullscreen: toggleFullscreen,
    overlay: toggleOverlay,
    still: saveStill,
  };

  // Keys go to the viewer (its own keys, as in the window) or to the PC; the browser keeps its
  // shortcuts with Ctrl and Meta.
  function onKey(event) {
    if (!running || event.ctrlKey || event.metaKey) return;
    const usage = latchworkKeyUsages[event.code];
    if (usage === undefined) return;
    event.preventDefault();
    if (event.repeat && event.code !== 'Period') return;
    const command = Module._latchwork_key(usage, event.shiftKey, event.getModifierState('CapsLock'),
                                          event.altKey, event.ctrlKey);
    if (kCommands[command]) actions[kCommands[command]]();
  }

  let running = false;

  function startPoint() {
    const start = new URLSearchParams(location.search).get('start') || '';
    return /^\d+$/.test(start) ? ['', Number(start)] : [start, -1];
  }

  function withString(text, use) {
    const bytes = new TextEncoder().encode(text + '\0');
    const at = Module._malloc(bytes.length);
    Module.HEAPU8.set(bytes, at);
    try {
      return use(at);
    } finally {
      Module._free(at);
    }
  }

  // Plays the intro until it is over (its end screen let go with a key).
  async function play() {
    if (running) return;
    running = true;
    startButton.hidden = true;
    const withSound = await sound.open();
    sound.clear();
    note(withSound ? '' : 'without sound');
    const [scene, frame] = startPoint();
    withString(scene, (at) => Module._latchwork_play(at, frame, withSound ? 1 : 0));
    if (withSound) setTimeout(() => checkSoundStarted(), kSoundStartMs);
    await new Promise((resolve) => {
      const step = (now) => {
        const { width, height } = pictureSize();
        Module._latchwork_advance(width, height);
        putPicture();
        showStatus(now);
        if (Module._latchwork_going()) requestAnimationFrame(step); else resolve();
      };
      requestAnimationFrame(step);
    });
    running = false;
    sound.clear();
    startButton.textContent = 'Play again';
    startButton.hidden = false;
  }

  // An audio context that never plays (no device) would hold the run still: it starts again
  // without sound, where it was.
  function checkSoundStarted() {
    if (!running || sound.played > 0) return;
    note('without sound');
    const [scene, frame] = startPoint();
    withString(scene, (at) => Module._latchwork_play(at, frame, 0));
  }

  // A turn of the browser without the clamping of timers.
  function browserTurn() {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(0);
    });
  }

  // The whole intro as fast as the page runs it, nothing heard; `still`: the frame left on the
  // canvas, with nothing over it (the start button does not come back: the page is a test's).
  // Resolves with the frame and sound hashes and the time it took.
  async function runFast({ still = -1 } = {}) {
    if (running) throw new Error('a run is going on');
    running = true;
    startButton.hidden = true;
    const began = performance.now();
    Module._latchwork_fast(still);
    for (;;) {
      Module._latchwork_fast_advance(kFastSliceMs);
      if (!Module._latchwork_going()) break;
      await browserTurn();
    }
    const seconds = (performance.now() - began) / 1000;
    running = false;
    const { width, height } = pictureSize();
    if (still >= 0 && Module._latchwork_fast_still(width, height)) putPicture();
    const result = JSON.parse(Module.UTF8ToString(Module._latchwork_hashes()));
    result.seconds = seconds;
    return result;
  }

  const ready = new Promise((resolve) => {
    Module.onRuntimeInitialized = resolve;
  });

  Module.latchworkPage = {
    queueSound: (samples) => sound.queue(samples),
    clearSound: () => sound.clear(),
  };

  window.latchwork = {
    ready,
    runFast,
    status,
    blockHashes: () => JSON.parse(Module.UTF8ToString(Module._latchwork_block_hashes())),
    get running() { return running; },
    get withSound() { return sound.played > 0; },
  };

  ready.then(() => {
    startButton.disabled = false;
    startButton.addEventListener('click', play);
    fullscreenButton.addEventListener('click', toggleFullscreen);
    document.addEventListener('keydown', onKey);
    note('');
  });
})();
