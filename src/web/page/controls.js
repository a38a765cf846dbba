// The controls under the picture, for mouse and touch: play and pause, mute and volume, the
// timeline of the six scenes (a click or a tap goes to that point), the beam view's marks and its
// page of the frame on screen, the overlay, saving the picture, a link to this moment and
// fullscreen. In fullscreen they lie over the picture and go after a few seconds without the
// pointer moving. What a control does is the player's (`actions`); this shows where it stands.
const latchworkControls = (() => {
  const $ = (id) => document.getElementById(id);
  const kIdleMs = 3000;
  const scenes = latchworkScenes.scenes;
  const stage = $('stage');
  const timeline = $('timeline');
  const now = $('now');
  const segments = [];
  const buttons = ['play', 'mute', 'volume', 'beam', 'overlay-toggle', 'save', 'copy-link'];

  // Each scene's segment grows with its length, but none is too small to see or hit.
  for (const s of scenes) {
    const segment = document.createElement('div');
    segment.className = 'segment';
    const seconds = (s.endNs - s.startNs) / 1e9;
    segment.style.flex = `${seconds} 1 0px`;
    segment.style.minWidth = seconds > 2 ? '48px' : '8px';
    segment.textContent = s.name;
    segment.title = `${s.name}: from ${latchworkScenes.clock(s.startNs)}`;
    segment.dataset.scene = s.name;
    $('segments').appendChild(segment);
    segments.push(segment);
  }

  // The frame at a point of the timeline: the segment under it, and as far into its scene.
  function frameAt(clientX) {
    for (let i = 0; i < segments.length; ++i) {
      const r = segments[i].getBoundingClientRect();
      if (clientX < r.right + 1 || i === segments.length - 1) {
        const into = Math.min(1, Math.max(0, (clientX - r.left) / r.width));
        const s = scenes[i];
        return Math.min(s.last, s.first + Math.floor(into * (s.last - s.first + 1)));
      }
    }
    return 0;
  }

  // The segments' places, measured again only when the timeline changes size.
  let spans = null;
  new ResizeObserver(() => { spans = null; }).observe(timeline);
  function measure() {
    const line = timeline.getBoundingClientRect();
    return segments.map((g) => {
      const r = g.getBoundingClientRect();
      return { left: r.left - line.left, width: r.width };
    });
  }

  let placedAt = '';
  function place(frame) {
    if (!spans) spans = measure();
    const s = latchworkScenes.sceneOfFrame(frame);
    const i = scenes.indexOf(s);
    const into = Math.min(1, (frame - s.first) / (s.last - s.first + 1));
    const left = Math.round(spans[i].left + into * spans[i].width) + 'px';
    if (left === placedAt) return;
    placedAt = left;
    now.style.left = left;
    segments.forEach((g, n) => g.classList.toggle('current', n === i));
  }

  let actions = null;
  let idleTimer = 0;

  function wakeUp() {
    stage.classList.remove('idle');
    clearTimeout(idleTimer);
    if (document.fullscreenElement) {
      idleTimer = setTimeout(() => stage.classList.add('idle'), kIdleMs);
    }
  }

  function attach(given) {
    actions = given;
    $('play').addEventListener('click', () => actions.command('pause'));
    $('mute').addEventListener('click', () => actions.command('mute'));
    $('beam').addEventListener('click', () => actions.command('beam-view'));
    $('beam-page').addEventListener('click', () => actions.beamPage());
    $('overlay-toggle').addEventListener('click', () => actions.overlay());
    $('save').addEventListener('click', () => actions.save());
    $('copy-link').addEventListener('click', () => actions.copyLink());
    $('fullscreen').addEventListener('click', () => actions.fullscreen());
    $('volume').addEventListener('input', (e) => actions.volume(Number(e.target.value)));
    timeline.addEventListener('pointerdown', (e) => {
      if (timeline.getAttribute('aria-disabled') === 'true') return;
      e.preventDefault();
      actions.seek(frameAt(e.clientX));
    });
    // A tap or click on the picture pauses and resumes; on a hidden set of controls it only
    // brings them back.
    $('picture').addEventListener('click', () => {
      if (stage.classList.contains('idle')) return;
      actions.command('pause');
    });
    for (const event of ['pointermove', 'pointerdown', 'keydown']) {
      document.addEventListener(event, wakeUp, { capture: true });
    }
    document.addEventListener('fullscreenchange', wakeUp);
  }

  function enable(on) {
    for (const id of buttons) $(id).disabled = !on;
    timeline.setAttribute('aria-disabled', on ? 'false' : 'true');
  }

  // Brings every control to the state `s` (latchwork_status) says.
  function show(s, overlayShown, making) {
    const paused = s.paused === true;
    const play = $('play');
    play.classList.toggle('paused', paused || s.over === true);
    const label = s.over ? 'Play again' : paused ? 'Play' : 'Pause';
    play.setAttribute('aria-label', label);
    play.title = s.over ? 'Play again (Home)' : label + ' (P)';
    $('paused-badge').hidden = !paused;
    const mute = $('mute');
    mute.setAttribute('aria-pressed', String(s.muted === true));
    mute.title = s.muted ? 'Unmute (M)' : 'Mute (M)';
    $('beam').setAttribute('aria-pressed', String(s.beam_view === true));
    $('overlay-toggle').setAttribute('aria-pressed', String(overlayShown));
    $('beam-page').disabled = !paused || making || s.frame === undefined;
    if (s.frame !== undefined) {
      place(s.frame);
      timeline.setAttribute('aria-valuenow', String(Math.round(s.time_ns / 1e9)));
      $('clock').textContent = latchworkScenes.clock(s.time_ns) + ' / ' +
        latchworkScenes.clock(latchworkScenes.endNs);
    }
  }

  return { attach, enable, show, frameAt, wakeUp };
})();
