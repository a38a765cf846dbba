// The player around the machine: the first screen's play (a browser plays sound only after a
// gesture), the run advanced from the page's animation frames and, on the way to a jump's
// landing, as fast as the page runs, the keys (to the viewer or the PC, as in the window), the
// controls' actions, links to a moment, the line under the picture and its notes, and the counts
// tests and benchmarks read through window.latchwork.
(function () {
  'use strict';

  // Sound that has not begun to render this long after the start means a browser whose audio
  // never runs (no device): the page goes on without sound, paced by the wall clock.
  const kSoundStartMs = 1500;
  // The fast mode's slice of machine time between two turns of the browser.
  const kFastSliceMs = 4000;
  // On the way to a jump's landing the page runs the machine for this long at a turn, then lets
  // the browser draw the progress.
  const kSeekBudgetMs = 40;
  // A jump that lands sooner shows no progress.
  const kShowSeekAfterMs = 150;
  // The refresh statistics leave out the first second after a landing, a start or a resume.
  const kSteadyAfterMs = 1000;
  // A few times a second is enough to read, and each change of the line costs a layout.
  const kStatusEveryMs = 100;
  // What the page itself does for a key (web::PageCommand).
  const kCommands = { 1: 'leaveFullscreen', 2: 'fullscreen', 3: 'overlay', 4: 'still' };

  const $ = (id) => document.getElementById(id);
  const sound = latchworkSound;
  const picture = latchworkPicture;
  const controls = latchworkControls;
  const scenes = latchworkScenes;
  const line = { frame: $('frame'), scene: $('scene'), time: $('time'), note: $('note') };

  let running = false;  // a run is being played (it may be over, its last screen let go)
  let withSound = false;
  let moment = null;    // where the link asked the run to start
  let lastStatus = {};
  const timings = { readyMs: null, playMs: null, firstPictureMs: null };

  // Notes on the line under the picture, by what they are about; a passing one goes after a
  // while.
  const notes = new Map();
  function note(key, text, forMs = 0) {
    if (text) notes.set(key, text); else notes.delete(key);
    setText(line.note, [...notes.values()].join(' \u00b7 '));
    if (forMs) setTimeout(() => { if (notes.get(key) === text) note(key, ''); }, forMs);
  }

  function setText(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }

  function status() {
    return JSON.parse(Module.UTF8ToString(Module._latchwork_status()));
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

  // ---- Jumps: where they go, how far they have come, how long they took ----

  const seek = { active: false, sinceMs: 0, targetNs: null, asked: null, last: null, jumps: 0 };

  // Called as a command that may jump is given: where it goes (null: not known).
  function asking(targetFrame) {
    seek.asked = { atMs: performance.now(), frame: targetFrame,
                   targetNs: targetFrame === null ? null : scenes.timeOfFrameNs(targetFrame) };
  }

  // A jump begins when the viewer makes its run again (or a run starts at a start point), and
  // lands when that run is seen; one near power-on may land within the turn it was asked in.
  function followSeek(seekingNow, nowMs) {
    const jumps = Module._latchwork_jumps();
    if ((jumps !== seek.jumps || seekingNow) && !seek.active) {
      seek.active = true;
      const asked = seek.asked && nowMs - seek.asked.atMs < 1000 ? seek.asked : null;
      seek.sinceMs = asked ? asked.atMs : nowMs;
      seek.targetNs = asked ? asked.targetNs : null;
      setText($('seeking-text'), asked && asked.frame !== null
        ? `Going to frame ${asked.frame}, in the ${scenes.sceneOfFrame(asked.frame).name}\u2026`
        : 'Going there\u2026');
    }
    seek.jumps = jumps;
    seek.asked = null;
    if (!seekingNow && seek.active) {
      seek.active = false;
      seek.landing = true;
    }
    const shown = seek.active && nowMs - seek.sinceMs > kShowSeekAfterMs;
    $('seeking').hidden = !shown;
    if (shown) {
      const bar = $('seeking-bar');
      if (seek.targetNs) {
        bar.value = Math.min(1, (lastStatus.machine_ns || 0) / seek.targetNs);
      } else {
        bar.removeAttribute('value');
      }
    }
  }

  // The first picture after a landing ends the jump's time.
  function landed(nowMs) {
    if (!seek.landing) return;
    seek.landing = false;
    seek.last = { ms: nowMs - seek.sinceMs, frame: Module._latchwork_shown_frame() };
  }

  // ---- Refresh statistics: how many frames on each refresh of the screen shows ----

  const stats = { refreshes: 0, advances: [0, 0, 0, 0], backwards: 0, clockErrorsMs: [],
                  steadySinceMs: null, lastFrame: null };

  function countRefresh(nowMs, frame, playing) {
    if (!playing || frame < 0) {
      stats.steadySinceMs = null;
      stats.lastFrame = null;
      return;
    }
    if (stats.steadySinceMs === null) stats.steadySinceMs = nowMs;
    if (nowMs - stats.steadySinceMs < kSteadyAfterMs) return;
    if (stats.lastFrame !== null) {
      const advance = frame - stats.lastFrame;
      stats.refreshes += 1;
      if (advance < 0) stats.backwards += 1; else stats.advances[Math.min(advance, 3)] += 1;
    }
    stats.lastFrame = frame;
  }

  // How far the pictures' clock is from where the sound puts the listener, steadied over what
  // the browser said of it.
  sound.onSteer = () => {
    if (stats.lastFrame !== null) {
      stats.clockErrorsMs.push(Math.abs(sound.clock.error) / 44.1);
    }
  };

  // ---- The run ----

  // The page's refresh interval, learnt from the animation frames: the picture chosen at a
  // refresh is the one due when it reaches the screen, one refresh later.
  let refreshMs = 1000 / 60;
  let lastTurnMs = null;

  function turn(nowMs) {
    if (lastTurnMs !== null) {
      const gap = nowMs - lastTurnMs;
      if (gap > 4 && gap < 50) refreshMs += (gap - refreshMs) * 0.05;
    }
    lastTurnMs = nowMs;
    try {
      advance(nowMs, 0);
      const state = Module._latchwork_turn_state();
      const seekingNow = (state & 1) !== 0;
      followSeek(seekingNow, performance.now());
      if (picture.put()) {
        if (timings.firstPictureMs === null) timings.firstPictureMs = performance.now();
        landed(performance.now());
      }
      countRefresh(nowMs, Module._latchwork_shown_frame(), withSound && state === 0);
      showStatus(nowMs);
      if (seekingNow) seekTurn();
    } catch (e) {
      fail(e);
      return;
    }
    requestAnimationFrame(turn);
  }

  function advance(nowMs, budgetMs) {
    const { width, height } = picture.fit();
    const heard = withSound ? sound.heardAt(nowMs + refreshMs) : 0;
    Module._latchwork_advance(width, height, heard, budgetMs);
  }

  // Between animation frames, on the way to a landing: the machine runs on, unseen.
  let seekTurnQueued = false;
  const seekChannel = new MessageChannel();
  seekChannel.port1.onmessage = () => {
    seekTurnQueued = false;
    try {
      if (!(Module._latchwork_turn_state() & 1)) return;
      advance(performance.now(), kSeekBudgetMs);
      if (Module._latchwork_turn_state() & 1) seekTurn();
    } catch (e) {
      fail(e);
    }
  };
  function seekTurn() {
    if (seekTurnQueued) return;
    seekTurnQueued = true;
    seekChannel.port2.postMessage(0);
  }

  function showStatus(nowMs) {
    if (nowMs - showStatus.at < kStatusEveryMs) return;
    showStatus.at = nowMs;
    const s = status();
    lastStatus = s;
    controls.show(s, picture.overlay.shown, latchworkBeamPage.making());
    if (s.frame !== undefined) {
      setText(line.frame, 'frame ' + s.frame);
      setText(line.scene, s.scene);
      setText(line.time, (s.time_ns / 1e9).toFixed(3) + ' s');
    }
    note('speed', s.behind ? 'This computer fell behind real time ' +
         `(${s.speed_behind.toFixed(2)}\u00d7): it shows one frame in ${s.picture_every} to keep ` +
         'the sound whole.' : '');
    note('end', s.over ? 'The end: \u25b6 or Home plays it again.' : '');
    if (picture.overlay.shown) picture.overlay.draw();
  }
  showStatus.at = -Infinity;

  function fail(e) {
    running = false;
    console.error(e);
    latchworkProblem(`<p>The intro stopped: ${String(e.message || e)}. Reload the page to play ` +
                     'it again.</p>');
  }

  function startRun(from, sounding) {
    sound.clear();
    const scene = from && from.scene ? from.scene : '';
    const frame = from && from.frame !== undefined ? from.frame : -1;
    if (from) asking(from.frame !== undefined ? from.frame : sceneFirst(from.scene));
    withString(scene, (at) => Module._latchwork_play(at, frame, sounding ? 1 : 0));
  }

  function sceneFirst(name) {
    return scenes.scenes.find((s) => s.name === name).first;
  }

  async function play() {
    if (running) return;
    running = true;
    timings.playMs = performance.now();
    $('welcome').hidden = true;
    controls.enable(true);
    if (!$('link-moment').hidden && !moment) note('link', $('link-moment').textContent, 10000);
    const opened = await sound.open();
    withSound = opened === 'sound';
    if (opened === 'no-worklet') {
      note('sound', 'This browser has no AudioWorklet, so the intro plays without sound; a ' +
           'current Firefox, Chrome or Safari plays it with sound.');
    } else if (opened === 'failed') {
      note('sound', 'The sound could not be started: playing without it.');
    }
    startRun(moment, withSound);
    if (withSound) setTimeout(checkSoundStarted, kSoundStartMs);
    requestAnimationFrame(turn);
  }

  // An audio context that never renders (no device) would hold the run still: it starts again
  // without sound, from the frame on screen.
  function checkSoundStarted() {
    if (!running || !withSound || sound.rendering()) return;
    withSound = false;
    note('sound', 'No sound device answered: playing without sound.');
    const shown = Module._latchwork_shown_frame();
    startRun(shown > 0 ? { frame: shown } : moment, false);
  }

  function command(name) {
    if (!running) return;
    if (name === 'pause' && lastStatus.over) name = 'power-on';
    if (name === 'power-on') asking(0);
    withString(name, (at) => Module._latchwork_command(at));
    showStatus.at = -Infinity;
  }

  function seekTo(frame) {
    if (!running) return;
    asking(frame);
    Module._latchwork_seek(frame);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      $('stage').requestFullscreen()
        .catch((e) => note('fullscreen', 'No fullscreen: ' + e.message, 4000));
    }
  }

  async function copyLink() {
    const frame = Math.max(0, Module._latchwork_shown_frame());
    const url = location.origin + location.pathname + '#' + frame;
    try {
      await navigator.clipboard.writeText(url);
      note('link', `A link to frame ${frame} is copied: ${url}`, 6000);
    } catch {
      note('link', `A link to this moment: ${url}`, 15000);
    }
  }

  // ---- Keys ----

  // Keys go to the viewer (its own keys, as in the window) or to the PC; the browser keeps its
  // shortcuts with Ctrl and Meta.
  function onKey(event) {
    if (!running || event.ctrlKey || event.metaKey) return;
    const usage = latchworkKeyUsages[event.code];
    if (usage === undefined) return;
    event.preventDefault();
    if (event.repeat && event.code !== 'Period') return;
    const s = lastStatus;
    if (s.frame !== undefined) asking(scenes.targetOfKey(event.code, s.frame, s.time_ns));
    const what = Module._latchwork_key(usage, event.shiftKey, event.getModifierState('CapsLock'),
                                       event.altKey, event.ctrlKey);
    showStatus.at = -Infinity;
    if (kCommands[what]) actions[kCommands[what]]();
  }

  const actions = {
    leaveFullscreen() { if (document.fullscreenElement) document.exitFullscreen(); },
    fullscreen: toggleFullscreen,
    overlay: () => picture.overlay.toggle(),
    still: () => picture.save(Math.max(0, Module._latchwork_shown_frame())),
  };

  // ---- The fast mode, for tests ----

  // A turn of the browser without the clamping of timers.
  function browserTurn() {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(0);
    });
  }

  // The whole intro as fast as the page runs it, nothing heard; `still`: the frame left on the
  // canvas, with nothing over it. Resolves with the frame and sound hashes and the time it took.
  async function runFast({ still = -1 } = {}) {
    if (running) throw new Error('a run is going on');
    running = true;
    $('welcome').hidden = true;
    const began = performance.now();
    Module._latchwork_fast(still);
    for (;;) {
      Module._latchwork_fast_advance(kFastSliceMs);
      if (!Module._latchwork_going()) break;
      await browserTurn();
    }
    const seconds = (performance.now() - began) / 1000;
    running = false;
    const { width, height } = picture.fit();
    if (still >= 0 && Module._latchwork_fast_still(width, height)) picture.put();
    const result = JSON.parse(Module.UTF8ToString(Module._latchwork_hashes()));
    result.seconds = seconds;
    return result;
  }

  // ---- Setting up ----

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
    build: Module.latchworkBuild,
    scenes: scenes.scenes,
    get running() { return running; },
    get withSound() { return withSound && sound.played > 0; },
    sound: () => ({ rendering: sound.rendering(), played: sound.played, epoch: sound.epoch }),
    // The clock's distance from the sound at each refresh counted: the largest, and the one that
    // 99 % of them stay within.
    refreshStats() {
      const errors = [...stats.clockErrorsMs].sort((a, b) => a - b);
      const at = (share) => (errors.length ? errors[Math.floor(share * (errors.length - 1))] : 0);
      return { refreshes: stats.refreshes, advances: [...stats.advances],
               backwards: stats.backwards, clockErrorMs: { p99: at(0.99), most: at(1) } };
    },
    resetRefreshStats() {
      Object.assign(stats, { refreshes: 0, advances: [0, 0, 0, 0], backwards: 0,
                             clockErrorsMs: [] });
    },
    lastSeek: () => seek.last,
    timings,
  };

  function showMoment() {
    moment = scenes.momentOfLocation(location);
    const shown = $('link-moment');
    if (moment && moment.bad) {
      const text = scenes.badMomentText(moment.bad);
      shown.textContent = text;
      shown.hidden = false;
      if (running) note('link', text, 10000);
      moment = null;
    } else if (moment) {
      shown.textContent = `This link starts at ${scenes.describeMoment(moment)}.`;
      shown.hidden = false;
    }
    return moment;
  }

  ready.then(() => {
    timings.readyMs = performance.now();
    $('length').textContent = scenes.length(scenes.endNs);
    showMoment();
    controls.attach({
      command, seek: seekTo, overlay: actions.overlay,
      beamPage: () => {
        if (!lastStatus.paused) return;
        latchworkBeamPage.open(Module._latchwork_shown_frame(), (text) => note('beam', text, 8000));
      },
      save: actions.still, copyLink, fullscreen: toggleFullscreen,
      volume: (level) => sound.setVolume(level),
    });
    // A control clicked keeps no focus, so that the keys go on going to the intro.
    document.addEventListener('click', (e) => {
      const control = e.target.closest && e.target.closest('#controls button');
      if (control) control.blur();
    });
    const start = $('start');
    start.disabled = false;
    start.addEventListener('click', play);
    start.focus();
    $('loading').textContent = '';
    document.addEventListener('keydown', onKey);
    window.addEventListener('hashchange', () => {
      const to = showMoment();
      if (!running || !to) return;
      seekTo(to.frame !== undefined ? to.frame : sceneFirst(to.scene));
    });
  });
})();
