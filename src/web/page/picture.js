// The canvas: the largest 4:3 area the screen box holds, in whole device pixels and at whole
// device pixels from the page's corner, so that the picture the machine's scaler makes for it
// lands on the screen one to one, at any pixel ratio. The overlay (Tab) lies over its top left
// corner in the video BIOS's characters, at a whole multiple of their size.
const latchworkPicture = (() => {
  const $ = (id) => document.getElementById(id);
  const box = $('screen');
  const canvas = $('picture');
  const context2d = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const overlayCanvas = $('overlay');
  const overlay2d = overlayCanvas.getContext('2d');
  let placed = '';
  let shownSerial = -1;

  // The page lays elements out in sixty-fourths of a CSS pixel; at a pixel ratio of 1.5 only
  // every third device pixel is a whole number of those, and a canvas placed between them is
  // drawn resampled. The step of device pixels that are.
  function exactStep(ratio) {
    for (let step = 1; step < 64; ++step) {
      const units = step / ratio * 64;
      if (Math.abs(units - Math.round(units)) < 1e-6) return step;
    }
    return 1;
  }

  // Sizes and places the canvas for the box as it is now; its size in device pixels.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const step = exactStep(ratio);
    const area = box.getBoundingClientRect();
    // The box's inside in device pixels, its edges taken inwards to exact places.
    const left = Math.ceil(area.left * ratio / step) * step;
    const top = Math.ceil(area.top * ratio / step) * step;
    const boxWidth = Math.max(step, Math.floor(area.right * ratio) - left);
    const boxHeight = Math.max(step, Math.floor(area.bottom * ratio) - top);
    let width = boxWidth, height = boxHeight;
    if (width * 3 > height * 4) {
      width = Math.floor(height * 4 / 3);
    } else {
      height = Math.floor(width * 3 / 4);
    }
    width -= width % step;
    height -= height % step;
    const x = left + Math.floor((boxWidth - width) / 2 / step) * step;
    const y = top + Math.floor((boxHeight - height) / 2 / step) * step;
    const key = [ratio, area.left, area.top, width, height, x, y].join(' ');
    if (key !== placed) {
      placed = key;
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        shownSerial = -1;
      }
      const style = canvas.style;
      style.width = width / ratio + 'px';
      style.height = height / ratio + 'px';
      style.left = overlayCanvas.style.left = x / ratio - area.left + 'px';
      style.top = overlayCanvas.style.top = y / ratio - area.top + 'px';
    }
    return { width, height };
  }

  // Puts the newest picture up, if it is not up yet; true if it did.
  function put() {
    const serial = Module._latchwork_picture_serial();
    if (serial === shownSerial || serial === 0) return false;
    shownSerial = serial;
    const width = canvas.width, height = canvas.height;
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, Module._latchwork_picture(),
                                         width * height * 4);
    context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
    return true;
  }

  const overlay = {
    shown: false,
    keysShown: false,
    draw() {
      const o = JSON.parse(Module.UTF8ToString(Module._latchwork_overlay(this.keysShown ? 0 : 1)));
      if (o.width === undefined) return;
      const ratio = window.devicePixelRatio || 1;
      // Whole times the glyphs' size, larger on a larger picture, as in the window.
      const times = Math.max(1, Math.floor(canvas.height / 480));
      overlayCanvas.width = o.width;
      overlayCanvas.height = o.height;
      overlayCanvas.style.width = o.width * times / ratio + 'px';
      overlayCanvas.style.height = o.height * times / ratio + 'px';
      const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, o.at, o.width * o.height * 4);
      overlay2d.putImageData(new ImageData(pixels.slice(), o.width, o.height), 0, 0);
      overlayCanvas.hidden = false;
    },
    toggle() {
      this.shown = !this.shown;
      if (this.shown) {
        this.draw();
      } else {
        overlayCanvas.hidden = true;
        this.keysShown = true;
      }
    },
  };

  // The picture as it is on the canvas, as a PNG file to keep.
  function save(frame) {
    canvas.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `latchwork-frame-${String(frame).padStart(6, '0')}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, 'image/png');
  }

  return { canvas, fit, put, overlay, save };
})();
