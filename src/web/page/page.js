// The page around the machine: the start button (a browser plays sound only after a gesture), the
// canvas the picture is drawn on, the sound through an audio worklet whose count of played frames
// paces the run, keys to the PC, fullscreen, and the line under the picture. Tests reach the same
// run through window.latchwork.
(function () {
  'use strict';

  const kAudioRateHz = 44100;
  // How far the clock may run on past the worklet's last count before it waits for the next one.
  const kLongestGuessMs = 30;
  // Sound that does not start within this long after the start means a page without sound: the
  // wall clock paces the run instead.
  const kSoundStartMs = 1500;

  const $ = (id) => document.getElementById(id);
  const canvas = $('picture');
  const context2d = canvas.getContext('2d', { alpha: false });
  const startButton = $('start');
  const fullscreenButton = $('fullscreen');
  const statusLine = { frame: $('frame'), scene: $('scene'), time: $('time'), note: $('note') };

  // The presentation clock in nanoseconds since the run's sound began.
  const clock = {
    source: 'none',  // 'audio' or 'wall' while a run goes on
    played: 0,
    reportedAt: 0,
    wallStart: 0,
    last: 0,
    reset(source) {
      this.source = source;
      this.played = 0;
      this.reportedAt = performance.now();
      this.wallStart = performance.now();
      this.last = 0;
    },
    heard(played) {
      this.played = played;
      this.reportedAt = performance.now();
    },
    nanos() {
      let ms;
      if (this.source === 'audio') {
        const guess = Math.min(performance.now() - this.reportedAt, kLongestGuessMs);
        ms = this.played * 1000 / kAudioRateHz + (this.played > 0 ? guess : 0);
      } else if (this.source === 'wall') {
        ms = performance.now() - this.wallStart;
      } else {
        return 0;
      }
      this.last = Math.max(this.last, ms * 1e6);
      return this.last;
    },
  };

  const sound = {
    context: null,
    node: null,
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
          this.node.port.onmessage = (event) => clock.heard(event.data);
          this.node.connect(this.context.destination);
        }
        await this.context.resume();
        return this.context.state === 'running' && this.context.sampleRate === kAudioRateHz;
      } catch (e) {
        console.warn('latchwork: no sound: ' + e.message);
        return false;
      }
    },
    queue(samples) {
      if (!this.node || clock.source !== 'audio') return;
      const copy = samples.slice();
      this.node.port.postMessage(copy, [copy.buffer]);
    },
    clear() {
      if (this.node) this.node.port.postMessage('clear');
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
      canvas.style.left = Math.max(0, Math.floor((boxWidth - width) / 2)) / ratio + 'px';
      canvas.style.top = Math.max(0, Math.floor((boxHeight - height) / 2)) / ratio + 'px';
    }
    return { width, height };
  }

  function drawPicture() {
    const { width, height } = pictureSize();
    if (!Module._latchwork_update_picture(width, height)) return false;
    const at = Module._latchwork_picture();
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, at, width * height * 4);
    context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
    return true;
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
  }

  function setText(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }

  function note(text) {
    statusLine.note.textContent = text;
  }

  // Keys go to the PC as the BIOS would have stored them; the page keeps the browser's own
  // shortcuts for what the PC has no use for.
  const kPcKeys = {
    Space: [0x39, 0x20], Enter: [0x1c, 0x0d], NumpadEnter: [0x1c, 0x0d], Escape: [0x01, 0x1b],
  };

  function onKey(event) {
    if (!running || event.repeat || event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.code === 'Escape' && document.fullscreenElement) return;
    const key = kPcKeys[event.code];
    if (!key) return;
    event.preventDefault();
    Module._latchwork_key(key[0], key[1]);
  }

  let running = false;
  let drawing = false;

  function drawLoop(now) {
    if (!drawing) return;
    drawPicture();
    showStatus(now);
    requestAnimationFrame(drawLoop);
  }

  function startDrawing() {
    drawing = true;
    requestAnimationFrame(drawLoop);
  }

  function startPoint() {
    const start = new URLSearchParams(location.search).get('start') || '';
    return /^\d+$/.test(start) ? ['', Number(start)] : [start, -1];
  }

  async function play() {
    if (running) return;
    running = true;
    startButton.hidden = true;
    const withSound = await sound.open();
    sound.clear();
    clock.reset(withSound ? 'audio' : 'wall');
    note(withSound ? '' : 'without sound');
    if (withSound) watchSoundStart();
    startDrawing();
    const [scene, frame] = startPoint();
    await Module.ccall('latchwork_play', 'number', ['string', 'number'], [scene, frame],
                       { async: true });
    drawing = false;
    running = false;
    clock.source = 'none';
    startButton.textContent = 'Play again';
    startButton.hidden = false;
  }

  // Some browsers open an audio context that never plays (no device): the wall clock takes over.
  function watchSoundStart() {
    setTimeout(() => {
      if (clock.source === 'audio' && clock.played === 0) {
        clock.source = 'wall';
        clock.wallStart = performance.now() - clock.last / 1e6;
        note('without sound');
      }
    }, kSoundStartMs);
  }

  // The whole intro as fast as the page runs it, nothing heard; `still`: the frame left on the
  // canvas, with nothing over it (the start button does not come back: the page is a test's).
  // Resolves with the frame and sound hashes and the time it took.
  async function runFast({ still = -1 } = {}) {
    if (running) throw new Error('a run is going on');
    running = true;
    startButton.hidden = true;
    clock.reset('none');
    const began = performance.now();
    await Module.ccall('latchwork_fast', 'number', ['number'], [still], { async: true });
    const seconds = (performance.now() - began) / 1000;
    running = false;
    if (still >= 0) drawPicture();
    const result = JSON.parse(Module.UTF8ToString(Module._latchwork_hashes()));
    result.seconds = seconds;
    return result;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      $('stage').requestFullscreen().catch((e) => note('no fullscreen: ' + e.message));
    }
  }

  const ready = new Promise((resolve) => {
    Module.onRuntimeInitialized = resolve;
  });

  Module.latchworkPage = {
    presentedNanos: () => clock.nanos(),
    queueSound: (samples) => sound.queue(samples),
  };

  window.latchwork = {
    ready,
    runFast,
    status,
    blockHashes: () => JSON.parse(Module.UTF8ToString(Module._latchwork_block_hashes())),
    get running() { return running; },
    get clockSource() { return clock.source; },
  };

  ready.then(() => {
    startButton.disabled = false;
    startButton.addEventListener('click', play);
    fullscreenButton.addEventListener('click', toggleFullscreen);
    document.addEventListener('keydown', onKey);
    note('');
  });
})();
