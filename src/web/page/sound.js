// The page's sound: an audio context at 44100 Hz, the card's worklet in it, a volume after it,
// and the clock the pictures are chosen by. The worklet says every few render quanta how much it
// has played, and its word reaches the page late, by a delay that varies: what it says comes in
// steps. The clock here runs at the sound's own rate from where those reports put it and is
// steered towards them gently, so that the picture moves on evenly and stays with the sound.
const latchworkSound = (() => {
  const kRateHz = 44100;
  const kFramesPerMs = kRateHz / 1000;
  // A report further off than this is a new start (a jump, a queue that ran dry): taken as it is.
  const kSnapFrames = 40 * kFramesPerMs;
  // Within this of the reports the clock runs at the sound's rate exactly.
  const kDeadbandFrames = 1 * kFramesPerMs;
  // How much of each report's difference goes into the steering: over about a quarter second.
  const kErrorGain = 0.05;
  // At most half a percent faster or slower: a difference of 10 ms goes in two seconds.
  const kMostSteer = 0.005;

  class WorkletClock {
    constructor() {
      this.reset();
    }

    reset() {
      this.anchorMs = null;
      this.anchorFrames = 0;
      this.rate = 1;
      this.error = 0;
      this.lastError = 0;
    }

    frames(ms) {
      if (this.anchorMs === null) return 0;
      return this.anchorFrames + (ms - this.anchorMs) * kFramesPerMs * this.rate;
    }

    report(played, ms) {
      const error = played - this.frames(ms);
      this.lastError = error;
      if (this.anchorMs === null || Math.abs(error) > kSnapFrames) {
        this.anchorMs = ms;
        this.anchorFrames = played;
        this.rate = 1;
        this.error = 0;
        return;
      }
      this.error += (error - this.error) * kErrorGain;
      // A new rate starts from where the clock is, so that it never jumps.
      this.anchorFrames = this.frames(ms);
      this.anchorMs = ms;
      const steer = this.error / (1000 * kFramesPerMs);
      this.rate = Math.abs(this.error) < kDeadbandFrames ? 1
        : 1 + Math.max(-kMostSteer, Math.min(kMostSteer, steer));
    }
  }

  const sound = {
    context: null,
    node: null,
    volume: null,
    epoch: 0,
    played: 0,
    reports: 0,
    clock: new WorkletClock(),
    onReport: null,

    // 'sound', or why there is none: 'no-worklet' (the browser has no AudioWorklet) or 'failed'.
    async open() {
      if (!window.AudioContext || !window.AudioWorkletNode) return 'no-worklet';
      try {
        if (!this.context) {
          this.context = new AudioContext({ sampleRate: kRateHz, latencyHint: 'interactive' });
          const source = '(' + latchworkCardWorklet.toString() + ')();';
          const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
          await this.context.audioWorklet.addModule(url);
          URL.revokeObjectURL(url);
          this.node = new AudioWorkletNode(this.context, 'latchwork-card',
                                           { numberOfInputs: 0, outputChannelCount: [2] });
          this.node.port.onmessage = (event) => this.heard(event.data);
          this.volume = new GainNode(this.context);
          this.node.connect(this.volume).connect(this.context.destination);
        }
        await this.context.resume();
        const running = this.context.state === 'running' && this.context.sampleRate === kRateHz;
        return running ? 'sound' : 'failed';
      } catch (e) {
        console.warn('latchwork: no sound: ' + e.message);
        return 'failed';
      }
    },

    // Whether the context's audio thread has ever rendered: a browser without a device never
    // does.
    rendering() {
      return this.reports > 0 || (this.context !== null && this.context.currentTime > 0);
    },

    heard([epoch, played]) {
      if (epoch !== this.epoch) return;
      this.reports += 1;
      this.played = played;
      this.clock.report(played, performance.now());
      Module._latchwork_sound_played(played);
      if (this.onReport) this.onReport(played);
    },

    // Where the listener is, in frames of what was sent since the last clear, at page time `ms`.
    heardAt(ms) {
      const latency = this.context ? (this.context.outputLatency || 0) +
        (this.context.baseLatency || 0) : 0;
      return Math.max(0, this.clock.frames(ms) - latency * kRateHz);
    },

    setVolume(level) {
      if (this.volume) this.volume.gain.setTargetAtTime(level, this.context.currentTime, 0.02);
    },

    queue(samples) {
      const copy = samples.slice();
      this.node.port.postMessage(copy, [copy.buffer]);
    },

    clear() {
      this.epoch += 1;
      this.played = 0;
      this.clock.reset();
      if (this.node) this.node.port.postMessage({ clear: this.epoch });
    },
  };

  return sound;
})();
