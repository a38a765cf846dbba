// The intro's sources, for the beam view's pages to quote the lines their marks came from. The
// script carries them gzipped; they are unpacked as the page loads, and a beam view's page waits
// for that. A browser that cannot unpack them makes its pages without the lines.
Module['introSources'] = {};
Module['introSourcesReady'] = (async () => {
  try {
    const packed = Uint8Array.from(atob(Module['introSourcesPacked']), (c) => c.charCodeAt(0));
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    Module['introSources'] = JSON.parse(await new Response(stream).text());
  } catch (error) {
    console.warn('latchwork: the intro\'s sources did not unpack:', error);
  }
})();
