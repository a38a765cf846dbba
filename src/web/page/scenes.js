// The intro's six scenes as a run from power-on without keys has them (`latchwork --list-scenes`:
// first and last frame, start in seconds; the page's test holds this table to it), for the
// timeline, the first screen's length and the moments a link can name: a scene's name or a
// frame's number.
const latchworkScenes = (() => {
  const kFrameNs = 800 * 449 * 1e9 / 25175000;
  const scenes = [
    { name: 'boot', first: 0, last: 10, start: 0.000 },
    { name: 'rotozoom', first: 11, last: 369, start: 0.157 },
    { name: 'plasma', first: 370, last: 935, start: 5.279 },
    { name: 'lens', first: 936, last: 2019, start: 13.355 },
    { name: 'scroller', first: 2020, last: 14447, start: 28.822 },
    { name: 'end', first: 14448, last: 14449, start: 206.146 },
  ];
  for (const s of scenes) s.startNs = s.start * 1e9;
  const lastFrame = scenes[scenes.length - 1].last;
  const endNs = scenes[scenes.length - 1].startNs + 2 * kFrameNs;
  for (let i = 0; i < scenes.length; ++i) {
    scenes[i].endNs = i + 1 < scenes.length ? scenes[i + 1].startNs : endNs;
  }

  function sceneOfFrame(frame) {
    let found = scenes[0];
    for (const s of scenes) if (s.first <= frame) found = s;
    return found;
  }

  // When a frame begins, near enough for a progress bar; every frame of a scene is as long.
  function timeOfFrameNs(frame) {
    const s = sceneOfFrame(frame);
    return s.startNs + (frame - s.first) * kFrameNs;
  }

  // "3 min 26 s"
  function length(ns) {
    const seconds = Math.round(ns / 1e9);
    return `${Math.floor(seconds / 60)} min ${seconds % 60} s`;
  }

  // "1:05"
  function clock(ns) {
    const seconds = Math.floor(ns / 1e9);
    return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
  }

  // A moment as a link names it (`?start=` or `#`): { scene } or { frame }, null for none, or
  // { bad: text } for something that names no moment of the intro.
  function parseMoment(text) {
    if (text === null || text === '') return null;
    if (scenes.some((s) => s.name === text)) return { scene: text };
    if (/^\d+$/.test(text) && Number(text) <= lastFrame) return { frame: Number(text) };
    return { bad: text };
  }

  function momentOfLocation(where) {
    const query = new URLSearchParams(where.search).get('start');
    const hash = decodeURIComponent(where.hash.replace(/^#/, ''));
    return parseMoment(hash || query);
  }

  function badMomentText(text) {
    return `\u201c${text}\u201d names no moment of the intro (a scene: ` +
      scenes.map((s) => s.name).join(', ') + `; or a frame from 0 to ${lastFrame}): ` +
      'playing from the start.';
  }

  function describeMoment(moment) {
    if (moment.scene) return `the ${moment.scene}`;
    return `frame ${moment.frame} (in the ${sceneOfFrame(moment.frame).name})`;
  }

  // Where a viewer's key lands, as the viewer finds it, for the progress of the way there; null
  // for a key that jumps nowhere.
  function targetOfKey(code, shownFrame, shownNs) {
    const at = scenes.indexOf(sceneOfFrame(shownFrame));
    if (code === 'PageDown') return at + 1 < scenes.length ? scenes[at + 1].first : null;
    if (code === 'PageUp') {
      const justBegun = shownNs < scenes[at].startNs + 2e9;
      return scenes[justBegun && at > 0 ? at - 1 : at].first;
    }
    if (code === 'Home') return 0;
    return null;
  }

  return {
    scenes, lastFrame, endNs, kFrameNs, sceneOfFrame, timeOfFrameNs, length, clock,
    parseMoment, momentOfLocation, badMomentText, describeMoment, targetOfKey,
  };
})();
