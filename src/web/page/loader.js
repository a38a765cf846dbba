// The page's first script, inline so that it runs wherever the page is opened: it says on the
// page why the intro cannot run here (opened as a file, no WebAssembly, a failed load), picks the
// WebAssembly file the browser can run (with SIMD, or the one without), loads it with its
// progress on the first screen, and then the script that runs it.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);

  // One message over the picture, saying what happened and what to do.
  function problem(html) {
    const box = $('problem');
    box.innerHTML = html;
    box.hidden = false;
    $('welcome').hidden = true;
    $('controls').hidden = true;
  }
  window.latchworkProblem = problem;

  if (location.protocol === 'file:') {
    problem('<p>This page was opened as a file, and a browser runs WebAssembly only from a web ' +
            'server. In the folder that holds it, run<br><code>python3 -m http.server 8000</code>' +
            '<br>and open <code>http://localhost:8000/</code>.</p>');
    return;
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    problem('<p>This browser cannot run WebAssembly, which the intro is made of. A current ' +
            'Firefox, Chrome, Edge or Safari can; so can this one with WebAssembly turned on.</p>');
    return;
  }

  // A function returning a vector that one SIMD instruction made: valid only where SIMD is.
  const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1,
                                    0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
  const simd = WebAssembly.validate(simdProbe);
  const wasmFile = simd ? 'latchwork.wasm' : 'latchwork-nosimd.wasm';
  const loading = $('loading');
  const kb = (bytes) => Math.round(bytes / 1024) + ' KB';

  function failed(what, why) {
    problem(`<p>The intro could not be loaded: ${what} ${why}. Reload the page to try again; if ` +
            'it goes on, the files beside the page may be missing (<code>scripts/build-web.sh' +
            '</code> makes them).</p>');
  }

  async function fetchWasm() {
    const response = await fetch(wasmFile);
    if (!response.ok) throw new Error(`came back with ${response.status} ${response.statusText}`);
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const parts = [];
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      got += value.length;
      loading.textContent = `Loading\u2026 ${kb(got)}` + (total ? ` of ${kb(total)}` : '');
    }
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  fetchWasm().then((bytes) => {
    loading.textContent = 'Starting\u2026';
    window.Module = {
      wasmBinary: bytes,
      latchworkBuild: simd ? 'simd' : 'nosimd',
      onAbort: (what) => failed(wasmFile, 'stopped: ' + what),
    };
    const script = document.createElement('script');
    script.src = 'latchwork.js';
    script.onerror = () => failed('latchwork.js', 'did not load');
    document.body.appendChild(script);
  }, (e) => failed(wasmFile, e.message === 'Failed to fetch' ? 'could not be fetched' : e.message));
})();
