"""The intro's song, written the way it is heard: chords per bar, step strings for the drums and
the bass, note names with lengths in rows for the tunes.

Key of A minor. Speed 6 at tempo 133: four rows to a beat, sixteen to a bar, four bars to a full
pattern. Note names follow the tracker's octaves (C-1 is period 856, C-3 period 214); every
instrument sounds a name at concert pitch, in an octave of its own (see SOUNDS_AS_C in
make_song.py).

Notation
  chords   one chord name per bar, looked up in CHORDS.
  steps    16 characters per bar, one per row, bars separated by '|'; a single bar repeats for all
           bars. '.' is an empty row.
             drums: K kick, S snare, s ghost snare, h hat, H accented hat, o low hat
             bass:  R root, O root an octave up, F fifth above the root, m minor seventh above it
             arp:   0..3 pick that tone of the chord's arpeggio
  tunes    'NOTE:ROWS' tokens ('E-3:2'; ':1' may be left out), '-' a rest, '@NN' after the rows
           sets that note's volume level (0..63); '|' marks the bars and each bar must add up to
           16 rows, so a slip of the pen shows at once.
"""

# Channels from left to right as the player pans them (1, 3, 5, 7, 7, 9, 11, 13).
PAD_L, ARP, HATS, DRUMS, BASS, LEAD, ECHO, PAD_R = range(8)

#        bass root   pad (left, right)     arpeggio tones, low to high
CHORDS = {
    "Am": ("A-1", ("C-3", "E-3"), ("A-2", "C-3", "E-3", "A-3")),
    "F": ("F-1", ("C-3", "F-3"), ("A-2", "C-3", "F-3", "A-3")),
    "C": ("C-2", ("E-3", "G-3"), ("G-2", "C-3", "E-3", "G-3")),
    "G": ("G-1", ("D-3", "G-3"), ("G-2", "B-2", "D-3", "G-3")),
    "Dm": ("D-2", ("D-3", "F-3"), ("A-2", "D-3", "F-3", "A-3")),
    "Em": ("E-2", ("B-2", "E-3"), ("G-2", "B-2", "E-3", "G-3")),
    "E": ("E-2", ("B-2", "E-3"), ("G#2", "B-2", "E-3", "G#3")),
}

# Drum grooves, one bar each unless written out.
BREAKBEAT = "K...S...K.K.S..."
BREAKBEAT_FILL = "K...S...K.K.S.SS"
FOUR_FLOOR = "K...K...K...K..."
OFFBEAT_HATS = "..h...h...h...h."
EIGHTH_HATS = "h.H.h.H.h.H.h.Ho"
SIXTEENTH_HATS = "hhHhhhHhhhHhhhHo"
# In the four-to-the-floor parts the snare moves to the hat channel, between the hats.
FLOOR_HATS_SNARE = "..H.S.H...H.S.Ho"

BASS_DRIVE = "R.R.O.R.R.O.R.O."
BASS_BOUNCE = "R.O.R.O.R.O.R.O."
BASS_LONG = "R.......R......."
BASS_HELD = "R..............."

ARP_UP = "0123012301230123"
ARP_EIGHTHS = "0.2.1.3.0.2.1.3."
ARP_ROLL = "0123123023013012"


def bars(*strings):
    return "|".join(strings)


# The patterns by number. Keys: chords, drums, hats, bass, arp, pad, lead, echo (lead repeated
# three rows later on the echo channel), bell (a tune on the echo channel), rows (32 for the two
# half-length breaks), cells (extra cells without a note: (row, channel, effect, parameter)).
PATTERNS = {
    # Intro: kick, bass and pads under a bell tune. The first row sets speed and tempo for any
    # tracker that plays the file; the cut and the slide there touch no voice (they carry no note)
    # but clear what a previous song might have left on those channels.
    0: dict(
        chords="Am F C G",
        drums="K.......K.......",
        hats=OFFBEAT_HATS,
        bass=BASS_LONG,
        pad=True,
        bell=bars("-:2 E-3:4 D-3:2 C-3:4 A-2:4",
                  "C-3:6 A-2:2 F-2:8",
                  "-:2 G-2:4 C-3:2 E-3:4 G-3:4",
                  "D-3:6 B-2:2 G-2:8"),
        cells=[(0, ARP, 0xF, 0x06), (0, HATS, 0xF, 0x85), (0, LEAD, 0xE, 0xC0),
               (0, ECHO, 0x1, 0x40)],
    ),
    # The beat comes in: snare, plucked arpeggios, the bell answers itself.
    1: dict(
        chords="Am F C G",
        drums=bars(BREAKBEAT, BREAKBEAT, BREAKBEAT, BREAKBEAT_FILL),
        hats=EIGHTH_HATS,
        bass=BASS_DRIVE,
        arp=ARP_EIGHTHS,
        pad=True,
        bell=bars("E-3:2 A-3:2 G-3:2 E-3:2 D-3:4 C-3:4",
                  "F-3:2 A-3:2 G-3:2 F-3:2 E-3:4 C-3:4",
                  "E-3:2 G-3:2 C-3:2 E-3:2 D-3:4 C-3:4",
                  "B-2:4 D-3:4 G-3:4 -:4"),
    ),
    # Build-up on the dominant, the lead's first phrase and a snare roll into the theme.
    2: dict(
        chords="Am F G E",
        drums=bars(BREAKBEAT, BREAKBEAT, BREAKBEAT_FILL, "K...S...SSSSSSSS"),
        hats=bars(EIGHTH_HATS, EIGHTH_HATS, SIXTEENTH_HATS, "hhHhhhHh........"),
        bass=BASS_DRIVE,
        arp=ARP_UP,
        pad=True,
        bell=bars("A-3:4 E-3:4 C-3:4 E-3:4", "A-3:4 F-3:4 C-3:4 F-3:4", "-:16", "-:16"),
        lead=bars("-:16", "-:16",
                  "D-3:4 B-2:4 G-2:4 B-2:4",
                  "B-2:4 G#2:4 E-2:4 -:4"),
    ),
    # The theme. Heard three times running, so it keeps its shape and lets the echo move.
    3: dict(
        chords="Am F C G",
        drums=bars(BREAKBEAT, BREAKBEAT, BREAKBEAT, BREAKBEAT_FILL),
        hats=EIGHTH_HATS,
        bass=BASS_DRIVE,
        arp=ARP_EIGHTHS,
        pad=True,
        lead=bars("E-3:2 E-3 D-3 E-3:2 A-2:2 C-3:2 D-3:2 E-3:2 G-3:2",
                  "A-3:3 G-3 E-3:2 D-3:2 C-3:4 A-2:4",
                  "G-3:2 G-3 F-3 E-3:2 C-3:2 E-3:2 G-3:2 C-3:2 E-3:2",
                  "D-3:3 C-3 B-2:2 G-2:2 B-2:2 D-3:2 -:4"),
        echo=True,
    ),
    # Breakdown: the drums drop out and the bell sings the theme slowly over held bass notes.
    4: dict(
        chords="Am F C G",
        hats=bars(OFFBEAT_HATS, OFFBEAT_HATS, OFFBEAT_HATS, EIGHTH_HATS),
        bass=BASS_HELD,
        arp=ARP_UP,
        pad=True,
        bell=bars("E-3:4 D-3:2 C-3:2 A-2:8",
                  "F-3:4 E-3:2 D-3:2 C-3:8",
                  "G-3:4 F-3:2 E-3:2 C-3:8",
                  "D-3:4 E-3:2 D-3:2 B-2:8"),
        cells=[(0, LEAD, 0xE, 0xC0)],
    ),
    # Half-length break: drums and bass alone on the tonic, pads cut.
    5: dict(
        rows=32,
        chords="Am Am",
        drums=bars("K..K..S...KK..S.", "K.K...S..K.KS.SS"),
        hats="h.h.h.H.h.h.h.Ho",
        bass=bars("R..R..O...RR..O.", "R.R...O..R.RO.FO"),
        arp=bars("0.......3.......", "0...2...1...3..."),
        pad=False,
    ),
    # Pre-chorus: the chords climb and so does the lead.
    6: dict(
        chords="Dm Em F G",
        drums=bars(BREAKBEAT, BREAKBEAT, BREAKBEAT, "K...S...S.S.SSSS"),
        hats=bars(EIGHTH_HATS, EIGHTH_HATS, SIXTEENTH_HATS, SIXTEENTH_HATS),
        bass=BASS_BOUNCE,
        arp=ARP_UP,
        pad=True,
        lead=bars("D-3:4 F-3:2 A-3:2 F-3:4 D-3:4",
                  "E-3:4 G-3:2 B-3:2 G-3:4 E-3:4",
                  "F-3:2 A-2:2 C-3:2 F-3:2 A-3:2 F-3:2 C-3:2 A-2:2",
                  "B-2:2 D-3:2 G-3:2 D-3:2 B-2:2 D-3:2 G-3:2 B-3:2"),
        echo=True,
    ),
    # Chorus: four to the floor, the lead at the top of its range.
    7: dict(
        chords="F G Em Am",
        drums=FOUR_FLOOR,
        hats=FLOOR_HATS_SNARE,
        bass=BASS_BOUNCE,
        arp=ARP_ROLL,
        pad=True,
        lead=bars("A-3:2 A-3:2 G-3:2 A-3:2 C-3:2 F-3:2 E-3:2 F-3:2",
                  "G-3:2 G-3:2 F-3:2 G-3:2 B-2:2 D-3:2 G-3:2 A-3:2",
                  "B-3:3 A-3 G-3:2 E-3:2 B-2:2 E-3:2 G-3:2 E-3:2",
                  "A-3:4 E-3:2 C-3:2 A-2:4 -:2 E-3 G-3"),
        echo=True,
    ),
    # Half-length fill back into the theme: a snare roll over the dominant.
    8: dict(
        rows=32,
        chords="G E",
        drums=bars("K...S...K.K.S...", "S.S.S.S.SSSSSSSS"),
        hats=bars(EIGHTH_HATS, "................"),
        bass=bars(BASS_DRIVE, "R.R.R.R.R.R.O.O."),
        arp=ARP_UP,
        pad=True,
        lead=bars("-:16", "-:10 E-2:2 G#2:2 B-2:2"),
    ),
    # The theme's answer, turning to E major to lead home.
    9: dict(
        chords="Am F G E",
        drums=bars(BREAKBEAT, BREAKBEAT, BREAKBEAT, BREAKBEAT_FILL),
        hats=EIGHTH_HATS,
        bass=BASS_DRIVE,
        arp=ARP_EIGHTHS,
        pad=True,
        lead=bars("C-3:2 C-3 B-2 C-3:2 E-3:2 A-3:4 G-3:2 E-3:2",
                  "F-3:3 E-3 F-3:2 A-3:2 C-3:4 A-2:2 C-3:2",
                  "D-3:3 C-3 D-3:2 G-3:2 B-2:4 D-3:2 F-3:2",
                  "E-3:3 D-3 B-2:2 G#2:2 E-2:4 G#2:2 B-2:2"),
        echo=True,
    ),
    # Outro: the theme once more, lower and calmer; the last bar thins out so that the intro's
    # first pattern follows as if the song began again. The tune and its echo die away before
    # that pattern's first row, whose note-less slide would bend them in a tracker playing the file.
    10: dict(
        chords="Am F C G",
        drums=bars(BREAKBEAT, BREAKBEAT, BREAKBEAT, "K.......K......."),
        hats=bars(EIGHTH_HATS, EIGHTH_HATS, EIGHTH_HATS, OFFBEAT_HATS),
        bass=bars(BASS_DRIVE, BASS_DRIVE, BASS_DRIVE, BASS_LONG),
        arp=bars(ARP_EIGHTHS, ARP_EIGHTHS, ARP_EIGHTHS, "0...1...2...3..."),
        pad=True,
        lead=bars("A-2:4 C-3:2 E-3:2 D-3:4 C-3:4",
                  "A-2:4 C-3:2 F-3:2 E-3:4 C-3:4",
                  "G-2:4 C-3:2 E-3:2 G-3:4 E-3:4",
                  "D-3:4 B-2:2 G-2:2 -:8"),
        echo=True,
    ),
    # The order table never reaches pattern 11; it is stored empty.
    11: dict(rows=64),
    # The solo after the third chorus: running sixteenths over Dm F G E.
    12: dict(
        chords="Dm F G E",
        drums=FOUR_FLOOR,
        hats=FLOOR_HATS_SNARE,
        bass=BASS_BOUNCE,
        arp=ARP_EIGHTHS,
        pad=True,
        lead=bars("A-2 D-3 F-3 A-3 F-3 D-3 A-2 D-3 F-3 A-3 G-3 F-3 E-3 D-3 C-3 D-3",
                  "A-2 C-3 F-3 A-3 F-3 C-3 A-2 C-3 F-3 A-3 G-3 F-3 E-3 F-3 G-3 A-3",
                  "B-3:4 A-3:2 G-3:2 D-3:4 B-2:2 D-3:2",
                  "E-3:2 G#3:2 B-3:2 G#3:2 E-3:4 -:4"),
        bell=bars("-:16", "-:16", "G-2:4 B-2:4 D-3:8", "G#2:4 B-2:4 E-3:8"),
    ),
}

ORDER = [0, 1, 2, 3, 3, 3, 4, 5, 5, 6, 7, 7, 7, 12, 5, 8, 3, 9, 3, 9, 7, 10]
