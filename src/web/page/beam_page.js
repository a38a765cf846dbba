// The beam view's page of a frame on screen, made in the page as --beam-view makes it: the run is
// made again up to that frame, a turn of the browser at a time, and the page, one file with
// everything in it, opens in a tab of its own.
const latchworkBeamPage = (() => {
  // The page's time a turn of the making may take.
  const kTurnMs = 40;
  const channel = new MessageChannel();
  let making = null;
  let url = null;

  // `say`: where to tell how it goes.
  function open(frame, say) {
    if (making || frame < 0) return;
    // Opened at once, while the click still counts as one; the page comes into it when made.
    const tab = window.open('', '_blank');
    if (tab) {
      tab.document.title = `Frame ${frame} as the beam saw it`;
      tab.document.body.textContent = `Making the beam view of frame ${frame}\u2026`;
    }
    making = { frame, tab, say, targetNs: latchworkScenes.timeOfFrameNs(frame) };
    Module['introSourcesReady'].then(() => {
      Module._latchwork_beam_page(frame);
      channel.port2.postMessage(0);
    });
  }

  channel.port1.onmessage = () => {
    Module._latchwork_beam_page_advance(kTurnMs);
    const state = JSON.parse(Module.UTF8ToString(Module._latchwork_beam_page_state()));
    const frame = making.frame, tab = making.tab, say = making.say;
    if (!state.done) {
      say(`Making the beam view of frame ${frame}: ` +
          `${Math.min(99, Math.floor(100 * state.machine_ns / making.targetNs))} %`);
      channel.port2.postMessage(0);
      return;
    }
    making = null;
    if (!state.bytes) {
      say(`The run never reached frame ${frame}.`);
      return;
    }
    const html = Module.UTF8ToString(Module._latchwork_beam_page_html());
    if (url) URL.revokeObjectURL(url);
    url = URL.createObjectURL(new Blob([html], { type: 'text/html' }));
    if (tab && !tab.closed) {
      tab.location.href = url;
      say(`The beam view of frame ${frame} is open in a tab of its own.`);
    } else {
      say(`The beam view of frame ${frame} is made, but the browser kept its tab from opening.`);
    }
  };

  return { open, making: () => making !== null };
})();
