#!/usr/bin/python3
"""Builds the intro's song: synthesises the eight samples, turns composition.py into patterns and
writes the module as the two blocks the program links in.

  make_song.py            write src/assets/data/ModuleSongBlock.bin and ModuleSampleBlock.bin
  make_song.py --check    rebuild in memory and fail unless the committed blocks match byte for byte
  make_song.py --render [--wav FILE]
                          play one pass through a model of the player, print its levels

Everything is computed from fixed numbers and fixed seeds, so every run gives the same bytes.
"""

import argparse
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import composition as song  # noqa: E402

REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
SONG_BLOCK = os.path.join(REPO, "src", "assets", "data", "ModuleSongBlock.bin")
SAMPLE_BLOCK = os.path.join(REPO, "src", "assets", "data", "ModuleSampleBlock.bin")

SONG_NAME = b"latchwork"
SONG_BLOCK_SIZE = 27712
SAMPLE_BLOCK_SIZE = 50064
PATTERN_COUNT = 13
CHANNELS = 8
ROWS = 64

# --- Pitch ------------------------------------------------------------------------------------

# Tracker periods at finetune 0, C-1 to B-3: the only ones the song uses.
TRACKER_PERIODS = [
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
]
PITCH_CLASSES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]

# The player's own tables: a period becomes a note number, the note number a step value.
PERIOD_TABLE = [
    1712, 1616, 1525, 1440, 1359, 1283, 1211, 1143, 1078, 961, 907, 856,
    808, 763, 720, 679, 641, 605, 571, 539, 509, 480, 453, 428,
    404, 381, 360, 340, 321, 303, 286, 270, 254, 240, 227, 214,
    202, 191, 180, 170, 160, 151, 143, 135, 127, 120, 113, 107,
    101, 95, 90, 85, 80, 76, 71, 67, 64, 60, 57, 0,
]
FREQUENCY_TABLE = [
    2118, 2244, 2378, 2519, 2669, 2828, 2996, 3174, 3363, 3563, 3775, 3999,
    4237, 4489, 4756, 5039, 5339, 5656, 5993, 6349, 6727, 7127, 7550, 7999,
    8475, 8979, 9513, 10079, 10678, 11313, 11986, 12699, 13454, 14254, 15101, 15999,
    16951, 17959, 19027, 20158, 21357, 22627, 23972, 25398, 26908, 28508, 30203, 31999,
    33902, 35918, 38054, 40317, 42714, 45254, 47945, 50796, 53817, 57017, 60407, 63999,
]
# The rate that module players of the common convention give period 428 (C-2), and within a cent
# the one the intro's card gives it: a sample that holds its instrument's C at this rate sounds
# every note by its written name.
C2_RATE_HZ = 8363.0


def period_to_note(period):
    i = 0
    while PERIOD_TABLE[i] >= period:
        i += 1
    return i + 1


def period_of(name):
    """'C-1'..'B-3' to its period."""
    octave = int(name[2])
    if name[:2] not in PITCH_CLASSES or not 1 <= octave <= 3:
        raise ValueError("not a note of octaves 1 to 3: %r" % name)
    return TRACKER_PERIODS[12 * (octave - 1) + PITCH_CLASSES.index(name[:2])]


def drum_drawing_rate(name):
    """The rate the drums' time constants are counted against: what their note would play at on a
    card of 14 voices. The intro's card runs 15 and plays them 7% slower; that slower sound is the
    one they were judged by, so the numbers stay and so do their bytes."""
    return (FREQUENCY_TABLE[period_to_note(period_of(name))] // 43) / 1024.0 * 44100


def concert_hz(pitch_class, octave):
    """Equal temperament, A4 = 440 Hz."""
    return 440.0 * 2.0 ** ((12 * (octave - 4) + PITCH_CLASSES.index(pitch_class) - 9) / 12.0)


# --- Synthesis --------------------------------------------------------------------------------


def fade_edges(x, rate, fade_in_s=0.001, fade_out_s=0.006):
    """Start on zero and end on zero, so no note begins or ends with a click."""
    x = x.copy()
    n_in = max(2, int(fade_in_s * rate))
    n_out = max(2, int(fade_out_s * rate))
    x[:n_in] *= np.linspace(0.0, 1.0, n_in) ** 2
    x[-n_out:] *= np.cos(np.linspace(0.0, np.pi / 2, n_out)) ** 2
    x[0] = 0.0
    x[-1] = 0.0
    return x


def normalise(x, peak):
    return x * (peak / np.max(np.abs(x)))


def additive(phase, amplitudes):
    """Sum of harmonics of one phase track; amplitudes is (harmonics,) or (samples, harmonics)."""
    h = np.arange(1, amplitudes.shape[-1] + 1)
    return np.sum(np.sin(phase[:, None] * h[None, :]) * amplitudes, axis=1)


def one_pole_lowpass(x, coefficient):
    y = np.empty_like(x)
    acc = 0.0
    for i, v in enumerate(x):
        acc += coefficient * (v - acc)
        y[i] = acc
    return y


def kick(length, rate):
    t = np.arange(length) / rate
    freq = 46.0 + 120.0 * np.exp(-t / 0.028)
    phase = 2 * np.pi * np.concatenate(([0.0], np.cumsum(freq[:-1]) / rate))
    body = np.sin(phase) * np.exp(-t / 0.11)
    noise = np.random.RandomState(1).uniform(-1, 1, length)
    click = one_pole_lowpass(noise, 0.35) * np.exp(-t / 0.004) * 0.6
    x = np.tanh(1.8 * (body + click))
    return fade_edges(x, rate, 0.0005, 0.012)


def snare(length, rate):
    t = np.arange(length) / rate
    tone = (np.sin(2 * np.pi * 182 * t) * np.exp(-t / 0.035)
            + 0.5 * np.sin(2 * np.pi * 331 * t) * np.exp(-t / 0.02))
    noise = np.random.RandomState(2).uniform(-1, 1, length)
    bright = np.diff(np.concatenate(([0.0], noise)))  # tilt towards the top
    rattle = one_pole_lowpass(0.6 * noise + 0.4 * bright, 0.55) * np.exp(-t / 0.06)
    x = np.tanh(1.4 * (0.55 * tone + 1.1 * rattle))
    return fade_edges(x, rate, 0.0008, 0.015)


def hihat(length, rate):
    t = np.arange(length) / rate
    noise = np.random.RandomState(3).uniform(-1, 1, length)
    hiss = np.diff(np.concatenate(([0.0, 0.0], noise)), 2)
    # A few square waves at unrelated frequencies give the metal; the difference removes their low end.
    metal = sum(np.sign(np.sin(2 * np.pi * f * t + p))
                for f, p in ((3120, 0.3), (4380, 1.1), (5270, 2.0), (6910, 0.7), (8130, 2.6)))
    metal = np.diff(np.concatenate(([0.0], metal)))
    x = (0.7 * hiss + 0.25 * metal) * np.exp(-t / 0.022)
    return fade_edges(x, rate, 0.0003, 0.008)


OVERSAMPLE = 4


def saturate(x, drive, length):
    """tanh drive worked out at OVERSAMPLE times the rate, then cut back to below the sample's own
    Nyquist limit: the overtones it adds would otherwise fold back as inharmonic whistles."""
    spectrum = np.fft.rfft(np.tanh(drive * x))
    spectrum[int(0.45 * length):] = 0.0
    return np.fft.irfft(spectrum, len(x))[::OVERSAMPLE][:length]


def bass(length, rate, f0):
    t = np.arange(length * OVERSAMPLE) / (rate * OVERSAMPLE)
    phase = 2 * np.pi * f0 * t
    h = np.arange(1, int(0.45 * rate / f0) + 1)
    cutoff = 260.0 + 1500.0 * np.exp(-t / 0.09)
    filt = 1.0 / (1.0 + ((h[None, :] * f0) / cutoff[:, None]) ** 4)
    saw = additive(phase, filt / h[None, :])
    sub = 0.6 * np.sin(phase)
    # Falls back quickly after the pluck: the player cuts each note dead when the next one starts,
    # and a quieter tail makes a smaller click.
    env = (0.4 + 0.6 * np.exp(-t / 0.2)) * np.exp(-t / 1.0)
    return fade_edges(saturate((saw + sub) * env, 1.3, length), rate, 0.002, 0.06)


def lead(length, rate, f0):
    t = np.arange(length * OVERSAMPLE) / (rate * OVERSAMPLE)
    # Vibrato that sets in after the attack, as a player would bend a held note.
    depth = 0.006 * np.clip((t - 0.16) / 0.2, 0.0, 1.0)
    h = np.arange(1, int(0.45 * rate / (f0 * 1.01)) + 1)
    duty = 0.28
    pulse = 2.0 / (np.pi * h) * np.sin(np.pi * h * duty)
    x = np.zeros(len(t))
    for detune in (0.9965, 1.0035):
        freq = f0 * detune * (1.0 + depth * np.sin(2 * np.pi * 5.6 * t))
        phase = 2 * np.pi * np.concatenate(([0.0], np.cumsum(freq[:-1]) / (rate * OVERSAMPLE)))
        bright = 1.0 / (1.0 + (h[None, :] / (3.0 + 9.0 * np.exp(-t / 0.25))[:, None]) ** 2)
        x += 0.5 * additive(phase, pulse[None, :] * bright)
    # Driven into soft saturation: a thinner pulse would vanish under the bass and the pads.
    x = saturate(x / np.max(np.abs(x)), 2.6, length)
    t = t[::OVERSAMPLE]
    env = np.minimum(1.0, t / 0.004) * (0.78 + 0.22 * np.exp(-t / 0.12)) * np.exp(-t / 2.0)
    return fade_edges(x * env, rate, 0.002, 0.08)


def pad(length, rate, f0, loop_start):
    """A detuned, sustained chord tone whose every partial repeats exactly over the loop.

    The loop runs from loop_start to the sample's end, both fixed, so the fundamental is the whole
    number of cycles per loop nearest to f0: at 14090 bytes and 8363 Hz one cycle more or less
    moves it by 8 cents, and C3 lands 3 cents under (220 cycles)."""
    loop = length - loop_start
    base = int(round(loop * f0 / rate))
    rng = np.random.RandomState(6)
    n = np.arange(length) - loop_start
    x = np.zeros(length)
    for h in range(1, 15):
        amp = (1.0 / h ** 1.1) / (1.0 + (h / 5.0) ** 2)
        for cycles in (base * h - h, base * h, base * h + h):
            x += amp * np.cos(2 * np.pi * cycles * n / loop + rng.uniform(0, 2 * np.pi))
    x[:loop_start] *= np.linspace(0.0, 1.0, loop_start + 1)[:loop_start] ** 2
    return x


def pluck(length, rate, f0):
    t = np.arange(length) / rate
    harmonics = int(0.45 * rate / f0)
    h = np.arange(1, harmonics + 1)
    position = np.abs(np.sin(np.pi * h * 0.22))  # plucked near the bridge
    decay = np.exp(-t[:, None] / (0.2 / (1.0 + 0.25 * h[None, :])))
    x = additive(2 * np.pi * f0 * t, position[None, :] / h[None, :] * decay)
    return fade_edges(x, rate, 0.001, 0.03)


def bell(length, rate, f0):
    """Two-operator FM: a soft electric-piano bell that mellows as it rings."""
    t = np.arange(length * OVERSAMPLE) / (rate * OVERSAMPLE)
    index = 0.35 + 1.6 * np.exp(-t / 0.22)
    carrier = np.sin(2 * np.pi * f0 * t + index * np.sin(2 * np.pi * f0 * t))
    tine = 0.25 * np.sin(2 * np.pi * 7.0 * f0 * t) * np.exp(-t / 0.05)
    env = np.minimum(1.0, t / 0.002) * np.exp(-t / 0.55)
    return fade_edges(saturate((carrier + tine) * env, 1.5, length), rate, 0.001, 0.06)


def to_bytes(x):
    return np.clip(np.round(x * 127.0), -127, 127).astype(np.int8).tobytes()


# Which instrument sits in which slot. Drums are drawn for the note they are played at; pitched
# samples hold, at the rate of C-2, the C their name "C-2" sounds as: the bass two octaves under
# concert C4, pad and pluck one under, lead and bell at C4 itself. The card's level table is
# almost flat from level 29 up (within 3 dB) and drops in coarse steps below (28: -6 dB,
# 12: -12 dB), so the balance of the parts lies mostly in the samples' own loudness and the
# levels pick those steps.
PAD_LOOP_START = 36
SOUNDS_AS_C = {"bass": 2, "lead": 4, "pad": 3, "pluck": 3, "bell": 4}


def make_instruments():
    def c_of(name):
        return concert_hz("C-", SOUNDS_AS_C[name])

    return [
        # slot name, length, record volume, bytes
        ("kick", 2722, 64, normalise(kick(2722, drum_drawing_rate("A-2")), 0.97)),
        ("snare", 2700, 64, normalise(snare(2700, drum_drawing_rate("A-2")), 0.95)),
        ("hihat", 2000, 63, normalise(hihat(2000, drum_drawing_rate("B-3")), 0.97)),
        ("bass", 7730, 28, normalise(bass(7730, C2_RATE_HZ, c_of("bass")), 0.95)),
        ("lead", 8682, 63, normalise(lead(8682, C2_RATE_HZ, c_of("lead")), 0.9)),
        ("pad", 14126, 30,
         normalise(pad(14126, C2_RATE_HZ, c_of("pad"), PAD_LOOP_START), 0.8)),
        ("pluck", 3288, 30, normalise(pluck(3288, C2_RATE_HZ, c_of("pluck")), 0.9)),
        ("bell", 8808, 63, normalise(bell(8808, C2_RATE_HZ, c_of("bell")), 0.9)),
    ]


# --- Patterns ---------------------------------------------------------------------------------

KICK, SNARE, HAT, BASS_S, LEAD_S, PAD_S, PLUCK_S, BELL_S = range(1, 9)

# Drum step characters: (sample, note, volume level).
DRUM_STEPS = {
    "K": (KICK, "A-2", 64),
    "S": (SNARE, "A-2", 64),
    "s": (SNARE, "A-2", 24),
    "h": (HAT, "B-3", 29),
    "H": (HAT, "B-3", 63),
    "o": (HAT, "G-3", 52),
}
BASS_INTERVALS = {"R": 0, "O": 12, "F": 7, "m": 10}
ECHO_DELAY = 3  # a dotted eighth
ECHO_LEVEL = 16  # about 8 dB under the lead
ARP_LEVEL = 30


def transpose(name, semitones):
    index = TRACKER_PERIODS.index(period_of(name)) + semitones
    if not 0 <= index < len(TRACKER_PERIODS):
        raise ValueError("%s + %d leaves octaves 1 to 3" % (name, semitones))
    return PITCH_CLASSES[index % 12] + str(index // 12 + 1)


def split_bars(text, bar_count):
    bars = text.split("|")
    if len(bars) == 1:
        bars = bars * bar_count
    if len(bars) != bar_count:
        raise ValueError("%d bars where %d are needed: %r" % (len(bars), bar_count, text))
    return bars


def steps(text, bar_count):
    out = []
    for bar in split_bars(text, bar_count):
        if len(bar) != 16:
            raise ValueError("a bar of steps must be 16 characters: %r" % bar)
        out.extend(bar)
    return out


def tune(text, bar_count):
    """'E-3:2@40 - D-3' into (row, note, level or None) events."""
    events = []
    row = 0
    for bar in split_bars(text, bar_count):
        start = row
        for token in bar.split():
            level = None
            if "@" in token:
                token, level = token.split("@")
                level = int(level)
            name, _, rows = token.partition(":")
            if name != "-":
                period_of(name)
                events.append((row, name, level))
            row += int(rows) if rows else 1
        if row - start != 16:
            raise ValueError("bar adds up to %d rows, not 16: %r" % (row - start, bar))
    return events


class Pattern:
    def __init__(self, rows):
        self.rows = rows
        self.cells = [[None] * CHANNELS for _ in range(ROWS)]

    def put(self, row, channel, cell):
        if self.cells[row][channel] is not None:
            raise ValueError("row %d channel %d written twice" % (row, channel + 1))
        self.cells[row][channel] = cell

    def note(self, row, channel, sample, name, level, default_level, effect=0, parameter=0):
        if level is not None and min(level, 63) != min(default_level, 63):
            effect, parameter = 0xC, level
        self.put(row, channel, (period_of(name), sample, effect, parameter))

    def encode(self):
        out = bytearray()
        for row in self.cells:
            for cell in row:
                period, sample, effect, parameter = cell or (0, 0, 0, 0)
                out += bytes([(sample & 0xF0) | (period >> 8), period & 0xFF,
                              ((sample & 0x0F) << 4) | effect, parameter])
        return bytes(out)


def build_pattern(plan, volumes):
    rows = plan.get("rows", ROWS)
    bar_count = rows // 16
    p = Pattern(rows)
    chords = plan["chords"].split() if "chords" in plan else []
    if chords and len(chords) != bar_count:
        raise ValueError("one chord a bar: %r" % plan["chords"])

    def chord_at(row):
        return song.CHORDS[chords[row // 16]]

    if "drums" in plan:
        for row, ch in enumerate(steps(plan["drums"], bar_count)):
            if ch != ".":
                sample, name, level = DRUM_STEPS[ch]
                p.note(row, song.DRUMS, sample, name, level, volumes[sample])
    if "hats" in plan:
        for row, ch in enumerate(steps(plan["hats"], bar_count)):
            if ch != ".":
                sample, name, level = DRUM_STEPS[ch]
                p.note(row, song.HATS, sample, name, level, volumes[sample])
    if "bass" in plan:
        for row, ch in enumerate(steps(plan["bass"], bar_count)):
            if ch != ".":
                root = chord_at(row)[0]
                p.note(row, song.BASS, BASS_S, transpose(root, BASS_INTERVALS[ch]), None,
                       volumes[BASS_S])
    if "arp" in plan:
        for row, ch in enumerate(steps(plan["arp"], bar_count)):
            if ch != ".":
                p.note(row, song.ARP, PLUCK_S, chord_at(row)[2][int(ch)], ARP_LEVEL,
                       volumes[PLUCK_S])
    if plan.get("pad"):
        # A held chord tone loops, so it is struck again only where the chord changes.
        for bar, name in enumerate(chords):
            if bar == 0 or name != chords[bar - 1]:
                left, right = song.CHORDS[name][1]
                p.note(16 * bar, song.PAD_L, PAD_S, left, None, volumes[PAD_S])
                p.note(16 * bar, song.PAD_R, PAD_S, right, None, volumes[PAD_S])
    elif chords:
        # Without pads the looping voices of the pattern before must be stopped: a note with a
        # cut sets the voice up and leaves it silent.
        for channel in (song.PAD_L, song.PAD_R):
            p.put(0, channel, (period_of("A-2"), PAD_S, 0xE, 0xC0))
    if "lead" in plan:
        for row, name, level in tune(plan["lead"], bar_count):
            p.note(row, song.LEAD, LEAD_S, name, level, volumes[LEAD_S])
            if plan.get("echo") and row + ECHO_DELAY < rows:
                p.note(row + ECHO_DELAY, song.ECHO, LEAD_S, name, ECHO_LEVEL, volumes[LEAD_S])
    if "bell" in plan:
        for row, name, level in tune(plan["bell"], bar_count):
            p.note(row, song.ECHO, BELL_S, name, level, volumes[BELL_S])
    for row, channel, effect, parameter in plan.get("cells", []):
        p.put(row, channel, (0, 0, effect, parameter))
    if rows < ROWS:
        # The pattern ends early: a break on its last row, in a channel that row leaves free.
        free = [k for k in range(CHANNELS) if p.cells[rows - 1][k] is None]
        p.put(rows - 1, free[-1], (0, 0, 0xD, 0))
    return p


# --- The module -------------------------------------------------------------------------------


def padded(text, size):
    return text + bytes(size - len(text))


def build():
    instruments = make_instruments()
    volumes = {slot: vol for slot, (_, _, vol, _) in enumerate(instruments, start=1)}

    header = bytearray(padded(SONG_NAME, 20))
    samples = bytearray()
    for slot in range(1, 32):
        if slot <= len(instruments):
            name, length, volume, wave = instruments[slot - 1]
            data = to_bytes(wave)
            assert len(data) == length
            samples += data
            if slot == PAD_S:
                loop_start, loop_words = PAD_LOOP_START // 2, (length - PAD_LOOP_START) // 2
            else:
                loop_start, loop_words = 0, 1
            header += padded(name.encode(), 22)
            header += bytes([length >> 9, (length >> 1) & 0xFF, 0, volume,
                             loop_start >> 8, loop_start & 0xFF, loop_words >> 8,
                             loop_words & 0xFF])
        else:
            header += bytes(22) + bytes([0, 0, 0, 0, 0, 0, 0, 1])
    header += bytes([len(song.ORDER), 0])
    header += padded(bytes(song.ORDER), 128)
    header += b"8CHN"
    assert len(header) == 1084

    patterns = b"".join(build_pattern(song.PATTERNS[n], volumes).encode()
                        for n in range(PATTERN_COUNT))
    song_block = bytes(header) + patterns + bytes(4)
    sample_block = bytes(samples) + bytes(8)
    assert len(song_block) == SONG_BLOCK_SIZE and len(sample_block) == SAMPLE_BLOCK_SIZE
    return song_block, sample_block


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare a fresh build with the committed blocks")
    parser.add_argument("--render", action="store_true",
                        help="play one pass through the player model and print its levels")
    parser.add_argument("--wav", help="with --render: also write the pass to this WAV file")
    args = parser.parse_args()

    song_block, sample_block = build()
    if args.check:
        stale = [path for path, data in ((SONG_BLOCK, song_block), (SAMPLE_BLOCK, sample_block))
                 if not os.path.exists(path) or open(path, "rb").read() != data]
        for path in stale:
            print("differs from a fresh build: %s" % os.path.relpath(path, REPO), file=sys.stderr)
        return 1 if stale else 0
    if args.render:
        import preview
        preview.report(song_block, sample_block, args.wav)
        return 0
    for path, data in ((SONG_BLOCK, song_block), (SAMPLE_BLOCK, sample_block)):
        with open(path, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
