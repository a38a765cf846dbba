// The page's sound: an audio context at 44100 Hz, the card's worklet in it, a volume after it,
// and the clock the pictures are chosen by. The worklet says every few render quanta how much it
// has played and at which of the context's frames; the context says which of its frames the
// listener hears at a moment of the page's (its output timestamp), so that where the listener is
// in the run's sound is known at any moment, whenever the worklet's word arrived. Where a browser
// gives no output timestamp, the reports are taken as they arrive, late by a delay that varies.
// Either way what comes in comes in steps: the clock here runs at the sound's own rate from where
// it puts the listener and is steered towards it gently, so that the picture moves on evenly and
// stays with the sound.
const latchworkSound = (() => {
  const kRateHz = 44100;
  const kFramesPerMs = kRateHz / 1000;
  // A word further off than this is a new start (a jump, a queue that ran dry): taken as it is.
  const kSnapFrames = 40 * kFramesPerMs;
  // Within this of the reports the clock runs at the sound's rate exactly.
  const kDeadbandFrames = 1 * kFramesPerMs;
  // A difference is made good over half a second, at most 5 % faster or slower. The picture
  // moves on by one frame or two at each refresh of a 60 Hz screen for any rate from 0.86 to 1.7
  // times the sound's; 5 % is too little to see, and enough to follow an output whose latency
  // settles after it starts.
  const kSteerOverMs = 500;
  const kMostSteer = 0.05;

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

    // `gain`: how much of each word's difference goes into the steering (a timestamp's word is
    // steady, a report's late by whatever kept the page busy).
    report(played, ms, gain) {
      const error = played - this.frames(ms);
      this.lastError = error;
      if (this.anchorMs === null || Math.abs(error) > kSnapFrames) {
        this.anchorMs = ms;
        this.anchorFrames = played;
        this.rate = 1;
        this.error = 0;
        return;
      }
      this.error += (error - this.error) * gain;
      // A new rate starts from where the clock is, so that it never jumps.
      this.anchorFrames = this.frames(ms);
      this.anchorMs = ms;
      const steer = this.error / (kSteerOverMs * kFramesPerMs);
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
    playedAtFrame: 0,
    reported: false,  // the worklet has spoken since it was last cleared
    way: null,
    reports: 0,
    clock: new WorkletClock(),
    onSteer: null,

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

    heard([epoch, played, frame]) {
      if (epoch !== this.epoch) return;
      this.reports += 1;
      this.reported = true;
      this.played = played;
      this.playedAtFrame = frame;
      if (!this.outputTimestamp()) {
        this.steerBy('reports', played - this.latencyFrames(), performance.now());
      }
      Module._latchwork_sound_played(played);
    },

    // The two ways of knowing where the listener is differ by what the reports' delay was: the
    // clock starts afresh when its way changes (the timestamp comes once the output runs).
    steerBy(way, frames, ms) {
      if (way !== this.way) this.clock.reset();
      this.way = way;
      this.clock.report(frames, ms, way === 'timestamp' ? 0.2 : 0.05);
    },

    latencyFrames() {
      return ((this.context.outputLatency || 0) + (this.context.baseLatency || 0)) * kRateHz;
    },

    // The context's frame the listener hears and the page's time of it, where the browser says.
    outputTimestamp() {
      if (!this.context || !this.context.getOutputTimestamp) return null;
      const stamp = this.context.getOutputTimestamp();
      return stamp.performanceTime > 0 ? stamp : null;
    },

    // Where the listener is, in frames of what was sent since the last clear, at page time `ms`.
    heardAt(ms) {
      const stamp = this.reported ? this.outputTimestamp() : null;
      if (stamp) {
        // Nothing is heard that was not played; a queue run dry plays nothing.
        const hearing = (stamp.contextTime + (ms - stamp.performanceTime) / 1000) * kRateHz;
        this.steerBy('timestamp', Math.min(this.played, this.played + hearing - this.playedAtFrame),
                     ms);
      }
      if (this.onSteer) this.onSteer();
      return Math.max(0, this.clock.frames(ms));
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
      this.reported = false;
      this.clock.reset();
      if (this.node) this.node.port.postMessage({ clear: this.epoch });
    },
  };

  return sound;
})();
