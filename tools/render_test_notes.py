#!/usr/bin/env python3
"""Renders the single-note test recordings in tests/data/notes/ with FluidSynth.

Each note is a one-track MIDI file (a program change, one note held for its hold time, then silence) played
through the General MIDI soundfont at 44100 Hz; the rendered stereo file is mixed to mono, cut to
CLIP_SECONDS and written as 16-bit PCM. Needs fluidsynth and the FluidR3_GM soundfont (Debian packages
fluidsynth and fluid-soundfont-gm).

    python3 tools/render_test_notes.py [output folder]
"""

import array
import os
import struct
import subprocess
import sys
import tempfile
import wave

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 44100
NOTE_SECONDS = 2.0  # hold time of the sustained notes; the short ones give their own
CLIP_SECONDS = 2.5
TICKS_PER_BEAT = 480  # at the default tempo of 120 bpm one beat is 0.5 s
GAIN = 1.0  # FluidSynth renders at 0.2 by default, about -30 dB for one note; 1.0 keeps more of 16 bits

# file name, General MIDI program (0-based), MIDI note, velocity, hold time in seconds
NOTES = [
    ("piano_c4", 0, 60, 100, NOTE_SECONDS),
    ("strings_a3", 48, 57, 100, NOTE_SECONDS),
    ("flute_a5", 73, 81, 100, NOTE_SECONDS),
    ("bass_e2", 32, 40, 110, NOTE_SECONDS),
    ("bass_a1", 32, 33, 110, NOTE_SECONDS),
    ("organ_g3", 19, 55, 100, NOTE_SECONDS),
    ("pizzicato_a2", 45, 45, 100, NOTE_SECONDS),
    ("clavinet_c4", 7, 60, 110, 0.15),
    ("xylophone_c6", 13, 84, 110, 0.1),
    ("woodblock_c5", 115, 72, 110, 0.05),
    ("pickbass_e1", 34, 28, 110, 0.25),
]


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def midi_file(program, note, velocity, seconds):
    hold = int(seconds * 2 * TICKS_PER_BEAT)
    track = (
        variable_length(0) + bytes([0xC0, program])
        + variable_length(0) + bytes([0x90, note, velocity])
        + variable_length(hold) + bytes([0x80, note, 0])
        + variable_length(0) + bytes([0xFF, 0x2F, 0x00])
    )
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_BEAT)
    return header + b"MTrk" + struct.pack(">I", len(track)) + track


def render(program, note, velocity, seconds, out_path):
    with tempfile.TemporaryDirectory() as tmp:
        mid = os.path.join(tmp, "note.mid")
        wav = os.path.join(tmp, "note.wav")
        with open(mid, "wb") as f:
            f.write(midi_file(program, note, velocity, seconds))
        subprocess.run(["fluidsynth", "-ni", "-q", "-g", str(GAIN), "-r", str(RATE), "-F", wav, SOUNDFONT, mid], check=True)
        with wave.open(wav, "rb") as w:
            assert w.getframerate() == RATE and w.getsampwidth() == 2
            channels = w.getnchannels()
            frames = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        frames.byteswap()
    count = int(CLIP_SECONDS * RATE)
    mono = array.array("h", [0] * count)
    for i in range(min(count, len(frames) // channels)):
        mono[i] = int(round(sum(frames[i * channels + c] for c in range(channels)) / channels))
    if sys.byteorder != "little":
        mono.byteswap()
    with wave.open(out_path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(mono.tobytes())


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data", "notes")
    os.makedirs(folder, exist_ok=True)
    for name, program, note, velocity, seconds in NOTES:
        path = os.path.join(folder, name + ".wav")
        render(program, note, velocity, seconds, path)
        print(f"{path}: program {program}, note {note}, velocity {velocity}, held {seconds} s")


if __name__ == "__main__":
    main()
