// The sound card's stream in the page's audio thread. The page sends chunks of samples as it
// takes them from the run's playout buffer, as floats, a chunk's left channel before its right;
// this plays them in order and tells the page every few render quanta how many frames it has
// played since it was last cleared, which is the clock the whole page runs by, and at which of
// the context's frames it said so. When the queue runs dry it plays silence and the count stands
// still.
function latchworkCardWorklet() {
  const kReportEvery = 4;  // render quanta of 128 frames: about 12 ms

  class CardOutput extends AudioWorkletProcessor {
    constructor() {
      super();
      this.queue = [];
      this.at = 0;  // frame index into queue[0]
      this.played = 0;
      this.epoch = 0;
      this.quanta = 0;
      this.port.onmessage = (event) => {
        if (event.data.clear !== undefined) {
          this.queue = [];
          this.at = 0;
          this.played = 0;
          this.epoch = event.data.clear;
        } else {
          this.queue.push(event.data);
        }
      };
    }

    process(inputs, outputs) {
      const [left, right] = outputs[0];
      let i = 0;
      while (i < left.length && this.queue.length > 0) {
        const chunk = this.queue[0];
        const frames = chunk.length / 2;
        const n = Math.min(left.length - i, frames - this.at);
        left.set(chunk.subarray(this.at, this.at + n), i);
        right.set(chunk.subarray(frames + this.at, frames + this.at + n), i);
        this.at += n;
        i += n;
        if (this.at >= frames) {
          this.queue.shift();
          this.at = 0;
        }
      }
      this.played += i;
      left.fill(0, i);
      right.fill(0, i);
      if (++this.quanta >= kReportEvery) {
        this.quanta = 0;
        this.port.postMessage([this.epoch, this.played, currentFrame + left.length]);
      }
      return true;
    }
  }

  registerProcessor('latchwork-card', CardOutput);
}
