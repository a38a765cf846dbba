'use strict';
// Draws the frame inside its raster with a mark for every port access, and says what a mark
// is when the pointer finds it. A scroller frame has some fourteen thousand status reads, so
// everything is drawn on one canvas and the pointer is matched against sorted arrays, never
// against elements.
(function () {
  const data = JSON.parse(document.getElementById('beam-data').textContent);
  const raster = data.raster;
  const COLOURS = {
    crtc: '#ff5a5a', seq: '#ffa24a', gc: '#ffe04a', attr: '#58f08a', dac: '#ff5cf2',
    status: '#8fb8ff', 'gf1-voice': '#48d8ff', 'gf1-global': '#6a86ff', pit: '#c690ff',
    pic: '#f4f4f4', keyboard: '#ff9ec6', irq: '#ffffff', other: '#a8a8a8',
  };
  const KIND_READ = 0, KIND_WRITE = 1, KIND_INTERRUPT = 2;
  const MARGIN_LEFT = 40, MARGIN_TOP = 16;
  const REACH_PX = 7;  // how far from a mark the pointer still finds it

  // Marks in time order: points (single accesses, interrupts) and runs (identical reads).
  const marks = data.marks.map((m, index) => ({
    index, time: m[0], line: m[1], dot: m[2], lastTime: m[3], lastLine: m[4], lastDot: m[5],
    group: data.groups[m[6]].id, kind: m[7], width: m[8], port: m[9], value: m[10],
    count: m[11], place: m[12], text: m[13], lastText: m[14] || '',
  }));
  // Where in the intro's source each mark came from: the line of the call, the chain of
  // routines that led to it, and the few lines of source around it that the page carries.
  const places = data.places.map(([file, line, chain]) => ({
    file: file >= 0 ? data.files[file].path : '', line,
    lines: file >= 0 ? data.files[file].lines : {},
    chain: chain.map((r) => data.routines[r][0]),
  }));
  for (const p of places) {
    p.where = p.file ? p.file + ':' + p.line : '';
    p.routine = p.chain.length ? p.chain[p.chain.length - 1] : '';
  }
  const placeOf = (m) => (m.place >= 0 ? places[m.place] : null);
  // The raster is the one the frame began with; a mode set during the frame can lengthen the
  // lines or the frame after it, and the rectangle grows to hold every mark.
  let dots = raster.dots, lines = raster.lines;
  for (const m of marks) {
    dots = Math.max(dots, m.dot + 1, m.lastDot + 1);
    lines = Math.max(lines, m.line + 1, m.lastLine + 1);
  }
  for (const m of marks) {
    m.pos = m.line * dots + m.dot;
    m.lastPos = m.lastLine * dots + m.lastDot;
    m.isRun = m.count > 1;
  }
  const points = marks.filter((m) => !m.isRun);
  const runs = marks.filter((m) => m.isRun);

  const counts = {};
  const runCounts = {};
  for (const g of data.groups) { counts[g.id] = 0; runCounts[g.id] = 0; }
  for (const m of marks) {
    counts[m.group] += m.count;
    if (m.isRun) runCounts[m.group] += 1;
  }
  const hidden = new Set();
  let chosen = [];  // the marks of the source line picked in the panel

  const canvas = document.getElementById('raster');
  const stage = document.getElementById('stage');
  const tip = document.getElementById('tip');
  const picked = document.getElementById('picked-text');
  const context = canvas.getContext('2d');
  let scale = 1;
  let picture = null;

  // ---- words ----
  const hex = (v, digits) => v.toString(16).toUpperCase().padStart(digits, '0') + 'h';
  const seconds = (ns) => (ns / 1e9).toFixed(9) + ' s';
  const micros = (ns) => ((ns - data.begin) / 1000).toFixed(3) + ' \u00b5s';
  const within = (v, span, total) =>
    (v >= span[0] && v < span[1]) || (span[1] > total && v < span[1] - total);

  function areaAt(line, dot) {
    const h = dot >= raster.displayDots, v = line >= raster.displayLines;
    if (within(line, raster.vretrace, raster.lines)) return 'vertical retrace';
    if (within(line, raster.vblank, raster.lines)) return 'vertical blanking';
    if (within(dot, raster.hretrace, dots)) return 'horizontal retrace';
    if (within(dot, raster.hblank, dots)) return 'horizontal blanking';
    if (h || v) return 'border';
    return 'displayed';
  }

  function describe(m) {
    const what = m.isRun ? m.text + ' \u00d7' + m.count : m.text;
    const how = [];
    if (m.kind === KIND_INTERRUPT) {
      how.push('interrupt, vector ' + hex(m.value, 2));
    } else {
      const io = m.kind === KIND_WRITE ? 'out' : 'in';
      how.push(io + ' ' + m.width + ', port ' + hex(m.port, 4) + ', value ' +
               hex(m.value, m.width === 16 ? 4 : 2) + (m.isRun ? ', read ' + m.count + ' times' : ''));
    }
    let where = 'line ' + m.line + ', dot ' + m.dot + ' (' + areaAt(m.line, m.dot) + ')';
    if (m.isRun) where += ' to line ' + m.lastLine + ', dot ' + m.lastDot;
    how.push(where);
    let when = 'machine time ' + seconds(m.time) + ', ' + micros(m.time) + ' into the frame';
    if (m.isRun) when += ', until ' + micros(m.lastTime);
    how.push(when);
    if (m.lastText) how.push('the last read: ' + m.lastText);
    if (data.scene) how.push('scene: ' + data.scene);
    return { what, how };
  }

  // The routines, outermost first, and the line of the call, in the words of a call stack.
  function placeWords(m) {
    const p = placeOf(m);
    const made = m.kind === KIND_INTERRUPT ? 'interrupted ' : 'made by ';
    if (!p) {
      return m.kind === KIND_INTERRUPT ? '' : 'made by the machine\'s own code, no line of the intro';
    }
    let words = made + (p.chain.length ? p.chain.join(' \u203a ') : 'the intro');
    if (p.where) words += ', at ' + p.where;
    return words;
  }

  // The place's line with the lines around it that the page carries, the line itself marked.
  function sourceOf(m) {
    const p = placeOf(m);
    if (!p || !p.file) return null;
    const numbers = Object.keys(p.lines).map(Number)
        .filter((n) => Math.abs(n - p.line) <= 3).sort((a, b) => a - b);
    if (!numbers.length) return null;
    const pre = document.createElement('pre');
    pre.className = 'source';
    const width = String(numbers[numbers.length - 1]).length;
    for (const n of numbers) {
      const row = document.createElement('span');
      row.className = n === p.line ? 'line here' : 'line';
      row.dataset.line = String(n);
      row.textContent = String(n).padStart(width, ' ') + '  ' + p.lines[n] + '\n';
      pre.append(row);
    }
    return pre;
  }

  function fill(element, m) {
    const { what, how } = describe(m);
    element.replaceChildren();
    const head = document.createElement('div');
    head.className = 'what';
    head.textContent = what;
    element.append(head);
    const where = placeWords(m);
    if (where) {
      const row = document.createElement('div');
      row.className = 'place';
      row.textContent = where;
      element.append(row);
    }
    const source = sourceOf(m);
    if (source) element.append(source);
    for (const line of how) {
      const row = document.createElement('div');
      row.className = 'how';
      row.textContent = line;
      element.append(row);
    }
  }

  // ---- drawing ----
  function spanRects(span, total, draw) {
    draw(span[0], Math.min(span[1], total));
    if (span[1] > total) draw(0, span[1] - total);
  }

  function drawRaster() {
    const z = scale, w = dots * z, h = lines * z;
    context.fillStyle = '#22222b';  // border
    context.fillRect(0, 0, w, h);
    context.fillStyle = '#121218';  // blanking
    spanRects(raster.hblank, dots, (a, b) => context.fillRect(a * z, 0, (b - a) * z, h));
    spanRects(raster.vblank, raster.lines, (a, b) => context.fillRect(0, a * z, w, (b - a) * z));
    context.fillStyle = '#050507';  // retrace
    spanRects(raster.hretrace, dots, (a, b) => context.fillRect(a * z, 0, (b - a) * z, h));
    spanRects(raster.vretrace, raster.lines, (a, b) => context.fillRect(0, a * z, w, (b - a) * z));
    context.fillStyle = '#000';
    context.fillRect(0, 0, raster.displayDots * z, raster.displayLines * z);
    if (picture) {
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, 0, 0, raster.displayDots * z, raster.displayLines * z);
    }
    context.fillStyle = '#6a6a78';
    context.font = '11px system-ui, sans-serif';
    const label = (text, a, b, vertical) => {
      if (vertical) context.fillText(text, 4, (a + b) / 2 * z + 4);
      else context.fillText(text, a * z + 3, (raster.displayLines / 2) * z);
    };
    if (raster.hretrace[1] - raster.hretrace[0] > 40 / z) {
      context.save();
      context.translate(((raster.hretrace[0] + raster.hretrace[1]) / 2) * z + 4, 8 * z);
      context.rotate(Math.PI / 2);
      context.fillText('horizontal retrace', 0, 0);
      context.restore();
    }
    if ((raster.vretrace[1] - raster.vretrace[0]) * z >= 10) {
      label('vertical retrace', raster.vretrace[0], raster.vretrace[1], true);
    }
  }

  function drawRulers() {
    const z = scale;
    context.fillStyle = '#9a9aa8';
    context.font = '10px system-ui, sans-serif';
    context.textBaseline = 'middle';
    for (let l = 0; l < lines; l += 50) {
      context.fillText(String(l), -MARGIN_LEFT + 4, l * z + z / 2);
      context.fillRect(-6, l * z, 5, 1);
    }
    context.textBaseline = 'alphabetic';
    for (let d = 0; d < dots; d += 100) {
      context.fillText(String(d), d * z + 2, -5);
      context.fillRect(d * z, -4, 1, 4);
    }
  }

  // The beam's path from the first read of the run to the last. Status reads are the wait loops
  // under everything else, so they stay faint and thin; other runs get a tick at their start.
  function drawRun(m) {
    const z = scale, faint = m.group === 'status';
    const thick = faint ? Math.max(1, Math.round(z / 2)) : Math.max(2, z);
    // At 1x a run covers its whole scan line, so it is fainter still there.
    const alpha = z === 1 ? 0.14 : 0.22;
    context.fillStyle = faint ? `rgba(143, 184, 255, ${alpha})` : COLOURS[m.group];
    for (let l = m.line; l <= m.lastLine; ++l) {
      const from = l === m.line ? m.dot : 0;
      const to = l === m.lastLine ? m.lastDot : dots - 1;
      context.fillRect(from * z, l * z + (z - thick) / 2, (to - from + 1) * z, thick);
    }
    if (!faint) context.fillRect(m.dot * z, m.line * z - 2 * z, Math.max(2, z), 5 * z);
  }

  function drawPoint(m) {
    const z = scale, s = 3 + 2 * Math.min(z, 3);
    const x = m.dot * z + z / 2, y = m.line * z + z / 2;
    const colour = COLOURS[m.group];
    if (m.kind === KIND_INTERRUPT) {
      context.fillStyle = '#000';
      context.fillRect(x - 2, y - 9, 4, 18);
      context.fillStyle = colour;
      context.fillRect(x - 1, y - 8, 2, 16);
      context.beginPath();
      context.moveTo(x - 5, y - 9);
      context.lineTo(x + 5, y - 9);
      context.lineTo(x, y - 3);
      context.closePath();
      context.fill();
      return;
    }
    context.fillStyle = '#000';
    context.fillRect(x - s / 2 - 1, y - s / 2 - 1, s + 2, s + 2);
    context.fillStyle = colour;
    if (m.kind === KIND_WRITE) {
      context.fillRect(x - s / 2, y - s / 2, s, s);
    } else {
      context.fillRect(x - s / 2, y - s / 2, s, s);
      context.fillStyle = '#000';
      context.fillRect(x - s / 2 + 1.5, y - s / 2 + 1.5, s - 3, s - 3);
    }
  }

  function draw() {
    const z = scale;
    canvas.width = dots * z + MARGIN_LEFT;
    canvas.height = lines * z + MARGIN_TOP;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.fillStyle = '#101014';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.translate(MARGIN_LEFT, MARGIN_TOP);
    drawRaster();
    drawRulers();
    for (const m of runs) {
      if (hidden.has(m.group)) continue;
      drawRun(m);
    }
    for (const m of points) if (!hidden.has(m.group) && m.kind !== KIND_INTERRUPT) drawPoint(m);
    for (const m of points) if (!hidden.has(m.group) && m.kind === KIND_INTERRUPT) drawPoint(m);
    for (const m of chosen) drawChosen(m);
  }

  // The marks of the source line picked in the panel, ringed so that they stand out.
  function drawChosen(m) {
    const z = scale, r = 5 + 2 * Math.min(z, 3);
    context.strokeStyle = '#ffffff';
    context.lineWidth = 2;
    if (m.isRun) {
      context.strokeRect(m.dot * z - 3, m.line * z - 3, Math.max(6, z + 6),
                         (m.lastLine - m.line + 1) * z + 6);
      return;
    }
    context.beginPath();
    context.arc(m.dot * z + z / 2, m.line * z + z / 2, r, 0, 2 * Math.PI);
    context.stroke();
  }

  // ---- finding the mark under the pointer ----
  // The first index in `list` whose key is at least `pos`; `list` is sorted by that key.
  function firstFrom(list, pos, key) {
    let lo = 0, hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (list[mid][key] < pos) lo = mid + 1; else hi = mid;
    }
    return lo;
  }

  function pointDistance(m, x, y) {
    return Math.hypot(m.dot * scale + scale / 2 - x, m.line * scale + scale / 2 - y);
  }

  function runDistance(m, x, y) {
    let best = Infinity;
    const line = Math.floor(y / scale);
    for (let l = Math.max(m.line, line - 2); l <= Math.min(m.lastLine, line + 2); ++l) {
      const from = (l === m.line ? m.dot : 0) * scale;
      const to = ((l === m.lastLine ? m.lastDot : dots - 1) + 1) * scale;
      const dx = x < from ? from - x : x > to ? x - to : 0;
      best = Math.min(best, Math.hypot(dx, l * scale + scale / 2 - y));
    }
    return best;
  }

  function markAt(x, y) {
    const reach = Math.ceil(REACH_PX / scale) + 1;
    const line = Math.floor(y / scale), dot = Math.floor(x / scale);
    let best = null, bestDistance = REACH_PX;
    for (let l = Math.max(0, line - reach); l <= line + reach; ++l) {
      const lo = l * dots + Math.max(0, dot - reach), hi = l * dots + Math.min(dots - 1, dot + reach);
      for (let i = firstFrom(points, lo, 'pos'); i < points.length && points[i].pos <= hi; ++i) {
        const m = points[i];
        if (hidden.has(m.group)) continue;
        const d = pointDistance(m, x, y) - (m.kind === KIND_INTERRUPT ? 2 : 0);
        if (d <= bestDistance) { best = m; bestDistance = d; }
      }
    }
    if (best) return best;
    bestDistance = REACH_PX / 2 + scale / 2;
    const lo = Math.max(0, line - reach) * dots;
    for (let i = firstFrom(runs, lo, 'lastPos'); i < runs.length && runs[i].line <= line + reach; ++i) {
      const m = runs[i];
      if (hidden.has(m.group)) continue;
      const d = runDistance(m, x, y);
      if (d <= bestDistance) { best = m; bestDistance = d; }
    }
    return best;
  }

  function canvasPoint(event) {
    const box = canvas.getBoundingClientRect();
    return { x: event.clientX - box.left - MARGIN_LEFT, y: event.clientY - box.top - MARGIN_TOP };
  }

  let lastFindMs = 0;
  function showTip(event, m) {
    if (!m) { tip.hidden = true; return; }
    fill(tip, m);
    tip.hidden = false;
    const gap = 14, box = tip.getBoundingClientRect();
    let left = event.clientX + gap, top = event.clientY + gap;
    if (left + box.width > window.innerWidth) left = Math.max(0, event.clientX - gap - box.width);
    if (top + box.height > window.innerHeight) top = Math.max(0, event.clientY - gap - box.height);
    tip.style.left = left + 'px';
    tip.style.top = top + 'px';
  }

  canvas.addEventListener('pointermove', (event) => {
    const started = performance.now();
    const { x, y } = canvasPoint(event);
    const m = markAt(x, y);
    showTip(event, m);
    canvas.style.cursor = m ? 'pointer' : 'crosshair';
    lastFindMs = performance.now() - started;
  });
  canvas.addEventListener('pointerleave', () => { tip.hidden = true; });
  canvas.addEventListener('pointerdown', (event) => {
    const { x, y } = canvasPoint(event);
    const m = markAt(x, y);
    showTip(event, m);
    if (m) fill(picked, m);
  });

  // ---- legend and scale ----
  function buildLegend() {
    const list = document.querySelector('#legend ul');
    for (const g of data.groups) {
      const item = document.createElement('li');
      item.dataset.group = g.id;
      if (counts[g.id] === 0) item.className = 'empty';
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = true;
      box.addEventListener('change', () => {
        if (box.checked) hidden.delete(g.id); else hidden.add(g.id);
        draw();
      });
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.background = COLOURS[g.id];
      const count = document.createElement('span');
      count.className = 'count';
      count.dataset.count = String(counts[g.id]);
      count.textContent = counts[g.id].toLocaleString('en') +
          (runCounts[g.id] ? ' in ' + runCounts[g.id].toLocaleString('en') + ' runs' : '');
      label.append(box, swatch, g.label + ' ', count);
      item.append(label);
      list.append(item);
    }
  }

  // ---- the frame's accesses by source line ----
  // What an access touched, without its value: the words before the arrow.
  const touched = (m) => m.text.split(/ [\u2190\u2192] /)[0];

  function linesOfBeam(ms) {
    let first = Infinity, last = -Infinity;
    for (const m of ms) { first = Math.min(first, m.line); last = Math.max(last, m.lastLine); }
    return first === last ? String(first) : first + '\u2013' + last;
  }

  // One row a source line: the accesses made there, in the order the first of them came.
  const byLine = (() => {
    const rows = new Map();
    for (const m of marks) {
      if (m.kind === KIND_INTERRUPT) continue;
      const p = placeOf(m);
      const key = p && p.where ? p.where : '';
      let row = rows.get(key);
      if (!row) {
        row = { where: key, routines: new Set(), marks: [], accesses: 0, touched: new Map() };
        rows.set(key, row);
      }
      if (p && p.routine) row.routines.add(p.routine);
      row.marks.push(m);
      row.accesses += m.count;
      const t = touched(m);
      row.touched.set(t, (row.touched.get(t) || 0) + m.count);
    }
    return [...rows.values()].map((row) => ({
      where: row.where, routines: [...row.routines], marks: row.marks, accesses: row.accesses,
      touched: [...row.touched].map(([what, count]) => ({ what, count })),
      beamLines: linesOfBeam(row.marks),
    }));
  })();

  function buildByLine() {
    const body = document.querySelector('#by-line tbody');
    for (const row of byLine) {
      const tr = document.createElement('tr');
      tr.tabIndex = 0;
      tr.dataset.where = row.where;
      const what = row.touched.slice(0, 4)
          .map((t) => t.what + ' \u00d7' + t.count.toLocaleString('en'));
      if (row.touched.length > 4) what.push('and ' + (row.touched.length - 4) + ' more');
      for (const text of [row.where || 'the machine\'s own code', row.routines.join(', '),
                          row.accesses.toLocaleString('en'), what.join('; '), row.beamLines]) {
        const td = document.createElement('td');
        td.textContent = text;
        tr.append(td);
      }
      const pick = () => {
        chosen = row.marks;
        for (const other of body.children) other.removeAttribute('aria-selected');
        tr.setAttribute('aria-selected', 'true');
        fill(picked, row.marks[0]);
        draw();
      };
      tr.addEventListener('click', pick);
      tr.addEventListener('keydown', (event) => { if (event.key === 'Enter') pick(); });
      body.append(tr);
    }
  }

  function buildScales() {
    const holder = document.getElementById('scales');
    const fit = Math.max(1, Math.min(4, Math.floor((window.innerWidth - 80) / dots)));
    for (let z = 1; z <= 4; ++z) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = z + '\u00d7';
      button.dataset.scale = String(z);
      button.addEventListener('click', () => setScale(z));
      holder.append(button);
    }
    setScale(fit);
  }

  const PANEL_PX = 640;  // what the panel by source line needs beside the raster

  function setScale(z) {
    scale = z;
    for (const b of document.querySelectorAll('#scales button')) {
      b.setAttribute('aria-pressed', String(Number(b.dataset.scale) === z));
    }
    draw();
    const main = document.querySelector('main');
    const side = canvas.width + 40 + PANEL_PX <= window.innerWidth;
    main.classList.toggle('side-panel', side);
    // The raster's column is as wide as the raster, whatever the legend would take; the panel
    // gets the rest.
    main.style.gridTemplateColumns = side ? `${canvas.width + 4}px minmax(0, 1fr)` : '';
  }

  if (data.scene) {
    const scene = document.getElementById('scene');
    scene.textContent = 'Scene: ' + data.scene;
    scene.hidden = false;
  }

  // For tests and for curious readers at the console.
  window.beamView = {
    data, marks, places, byLine, counts, runCounts, ready: false, placeOf,
    lastFindMs: () => lastFindMs,
    // Where mark `i` is on the screen, scrolled into view first if need be.
    pointOf(i) {
      const m = marks[i];
      const x = MARGIN_LEFT + m.dot * scale + scale / 2, y = MARGIN_TOP + m.line * scale + scale / 2;
      if (x < stage.scrollLeft || x >= stage.scrollLeft + stage.clientWidth) {
        stage.scrollLeft = Math.max(0, x - stage.clientWidth / 2);
      }
      const top = canvas.getBoundingClientRect().top + y;
      if (top < 0 || top >= window.innerHeight) {
        window.scrollTo(0, Math.max(0, window.scrollY + top - window.innerHeight / 2));
      }
      const box = canvas.getBoundingClientRect();
      return { x: box.left + x, y: box.top + y };
    },
  };

  buildLegend();
  buildByLine();
  const start = () => { buildScales(); window.beamView.ready = true; };
  if (data.picture) {
    picture = new Image();
    picture.onload = start;
    picture.onerror = start;
    picture.src = data.picture.src;
  } else {
    start();
  }
})();
