"""A listening model of the intro's player on the wavetable card, for checking the song's levels
and for writing a preview. It follows the player where it shapes the sound (note numbers from
periods, the card's step as its frequency register takes it at the intro's 15 voices, the
logarithmic volume levels with their fast upward ramp, the fixed pans, loops, note cuts, breaks)
and leaves out what the song does not use (slides).
"""

import struct
import wave

import numpy as np

from make_song import FREQUENCY_TABLE, period_to_note

# The intro sets 15 active voices, so the card mixes at 617400 / 15 Hz.
OUTPUT_RATE = 41160

VOLUME_TABLE = [
    0x6D60, 0x9C70, 0xA8D0, 0xAB50, 0xADD0, 0xB800, 0xB940, 0xBA50, 0xBB80, 0xBC90, 0xBDA0,
    0xBEC0, 0xBFE0, 0xC870, 0xC8F0, 0xC980, 0xCA00, 0xCA80, 0xCB00, 0xCB80, 0xCBF0, 0xCC70,
    0xCCF0, 0xCD70, 0xCDE0, 0xCE70, 0xCEE0, 0xCF50, 0xCFD0, 0xD820, 0xD860, 0xD8A0, 0xD8D0,
    0xD910, 0xD960, 0xD990, 0xD9C0, 0xDA10, 0xDA40, 0xDA70, 0xDAB0, 0xDAE0, 0xDB20, 0xDB50,
    0xDB90, 0xDBD0, 0xDC00, 0xDC40, 0xDC80, 0xDCC0, 0xDCE0, 0xDD20, 0xDD70, 0xDD90, 0xDDD0,
    0xDE00, 0xDE40, 0xDE60, 0xDEB0, 0xDED0, 0xDF20, 0xDF50, 0xDF90, 0xDFC0,
]
PANS = [1, 3, 5, 7, 7, 9, 11, 13]
TICK_RATE = 53
RAMP_START = 0x120  # the ramp restarts every note from this 12-bit volume
RAMP_STEP = 63


def card_step(period):
    """Sample bytes a voice advances per output sample: the player writes the note's value div 43
    to the frequency register, whose bit 0 the card does not use; the rest counts 1/512 bytes."""
    return ((FREQUENCY_TABLE[period_to_note(period)] // 43) >> 1) / 512.0


def gain(vol12):
    return 2.0 ** (vol12 / 256.0 - 16.0)


class Voice:
    def __init__(self):
        self.data = None

    def start(self, data, loop_start, loops, step, level, cut):
        self.data = None if cut else data
        self.loop_start = loop_start
        self.loops = loops
        self.pos = 0.0
        self.step = step
        # The ramp ends on the upper byte of the level's table value.
        self.target = (VOLUME_TABLE[level] >> 8) << 4
        self.vol = RAMP_START

    def render(self, count):
        out = np.zeros(count)
        if self.data is None:
            return out
        end = len(self.data)
        pos = self.pos + self.step * np.arange(count)
        if self.loops:
            span = end - self.loop_start
            over = pos >= end
            pos[over] = self.loop_start + np.mod(pos[over] - self.loop_start, span)
            nxt_wrap = self.loop_start
        else:
            live = pos < end
            pos = pos[live]
            nxt_wrap = None
        i = pos.astype(np.int64)
        frac = pos - i
        nxt = i + 1
        extended = np.append(self.data, self.data[nxt_wrap] if nxt_wrap is not None else 0.0)
        if nxt_wrap is not None:
            nxt = np.where(nxt >= end, end, nxt)
        values = extended[i] * (1.0 - frac) + extended[nxt] * frac
        vol = np.minimum(self.target, self.vol + RAMP_STEP * np.arange(1, len(values) + 1))
        out[:len(values)] = values * gain(vol)
        self.vol = int(vol[-1]) if len(vol) else self.vol
        self.pos = self.pos + self.step * count
        if self.loops and self.pos >= end:
            self.pos = self.loop_start + (self.pos - self.loop_start) % (end - self.loop_start)
        if not self.loops and self.pos >= end:
            self.data = None
        return out


def parse(song_block, sample_block):
    samples = {}
    offset = 0
    for n in range(1, 32):
        at = 20 + 30 * (n - 1)
        words, _, volume, loop_start, loop_words = struct.unpack(">HBBHH", song_block[at + 22:at + 30])
        length = 2 * words
        raw = np.frombuffer(sample_block[offset:offset + length], dtype=np.int8)
        samples[n] = (raw.astype(np.float64) / 128.0, 2 * loop_start, 2 * loop_words >= 10, volume)
        offset += length
    order = list(song_block[952:952 + song_block[950]])
    return samples, order


def render_pass(song_block, sample_block):
    """One pass of the order table; returns (stereo samples, rows played)."""
    samples, order = parse(song_block, sample_block)
    voices = [Voice() for _ in range(8)]
    left = [np.cos(p / 15.0 * np.pi / 2) for p in PANS]
    right = [np.sin(p / 15.0 * np.pi / 2) for p in PANS]
    speed = 6
    chunks = []
    clock = 0.0
    rows_played = 0
    done = 0
    for pattern in order:
        for row in range(64):
            at = 1084 + 2048 * pattern + 32 * row
            end_pattern = False
            for k in range(8):
                b0, b1, b2, b3 = song_block[at + 4 * k:at + 4 * k + 4]
                period = (b0 & 0x0F) << 8 | b1
                sample = (b0 & 0xF0) | b2 >> 4
                effect, parameter = b2 & 0x0F, b3
                if effect in (0xB, 0xD):
                    end_pattern = True
                if effect == 0xF and parameter <= 15:
                    speed = parameter
                if period:
                    data, loop_start, loops, volume = samples[sample]
                    level = min(parameter if effect == 0xC else volume, 63)
                    step = card_step(period)
                    cut = effect == 0xE and parameter >> 4 == 0xC
                    voices[k].start(data, loop_start, loops, step, level, cut)
            clock += speed * OUTPUT_RATE / TICK_RATE
            count = int(clock) - done
            done += count
            mono = [v.render(count) for v in voices]
            chunks.append(np.stack([sum(m * g for m, g in zip(mono, left)),
                                    sum(m * g for m, g in zip(mono, right))], axis=1))
            rows_played += 1
            if end_pattern:
                break
    return np.concatenate(chunks), rows_played



def db(x):
    return 20.0 * np.log10(max(x, 1e-12))


def report(song_block, sample_block, wav_path=None):
    mix, rows = render_pass(song_block, sample_block)
    peak = np.max(np.abs(mix))
    rms = np.sqrt(np.mean(mix ** 2))
    print("rows %d, %.1f s" % (rows, len(mix) / OUTPUT_RATE))
    print("peak %.2f dBFS, RMS %.2f dBFS" % (db(peak), db(rms)))
    if wav_path:
        pcm = np.clip(np.round(mix * 32767.0), -32768, 32767).astype("<i2")
        with wave.open(wav_path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(OUTPUT_RATE)
            w.writeframes(pcm.tobytes())
        print("wrote %s" % wav_path)
    return peak, rms
