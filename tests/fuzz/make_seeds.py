#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpora, the receive target's from real answers of the simulated drive.

Each read or write seed is a job header (the six bytes FuzzJobChoice.cpp reads) followed by
what the drive sent while a client played that job's commands, one per prompt, each read()
kept as its own chunk (split at 255 bytes, the most one length byte holds). The codec seeds
are buffer displays with their byte count, a few field texts, and displays for the target to
write and disturb itself. The drive image seeds are runs as DriveImageChoice.cpp and
DriveLine.cpp read them: they need no drive.

    tests/fuzz/make_seeds.py [path/to/korvane-simdrive]
"""

import os
import select
import subprocess
import sys
import tempfile
import termios
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SIMDRIVE = os.path.join(ROOT, "build/default/tools/simdrive/korvane-simdrive")


class Drive:
    """The simulated drive on its pseudo-terminal, read one read() at a time."""

    def __init__(self, simdrive, image, options):
        self.proc = subprocess.Popen(
            [simdrive, "--image", image, "--geometry", "4,2,8", "--create", "7", *options],
            stdout=subprocess.PIPE, text=True)
        path = self.proc.stdout.readline().strip()
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd, termios.TCSANOW)
        self.chunks = []

    def transact(self, item):
        """Sends one item and collects every read() up to the prompt."""
        os.write(self.fd, item)
        got = b""
        deadline = time.monotonic() + 5
        while not got.endswith(b">"):
            if not select.select([self.fd], [], [], max(0, deadline - time.monotonic()))[0]:
                raise RuntimeError(f"no prompt after {item!r}, got {got!r}")
            data = os.read(self.fd, 4096)
            self.chunks.append(data)
            got += data
        return got

    def close(self):
        os.close(self.fd)
        self.proc.terminate()
        self.proc.wait()


def read_items(first_track, last_track, head, first_sector, end_sector, buffer):
    items = [b"/2\r"]  # the Start button's own line; its prompt runs the first step
    track, sector = first_track, first_sector
    while track <= last_track:
        items += [b"s%05X,%X\r" % (track, head), b"r,%03X,1\r" % sector, b"B%s,%s\r" % (buffer, buffer)]
        sector += 1
        if sector > end_sector:
            track, sector = track + 1, 0
    return items + [b"s%05X,%X\r" % (min(track, last_track), head)]  # the seek after the last store


def write_items(first_track, last_track, head, first_sector, end_sector, byte_count, buffer, seed):
    items = [b"/2\r"]
    track, sector, index = first_track, first_sector, 0
    while track <= last_track:
        items += [b"s%05X,%X\r" % (track, head), b"/1\r", b"U%d\r" % (buffer * 200)]
        for k in range(byte_count):
            if k:
                items.append(b"\n")
            items.append(b"%02X\r" % (((index * 512 + k) * 151 + seed) & 0xFF))
        items += [b"\r", b"/2\r", b"w,%03X,1\r" % sector]
        index, sector = index + 1, sector + 1
        if sector > end_sector:
            track, sector = track + 1, 0
    return items


def encode(header, chunks):
    out = bytearray(header)
    for chunk in chunks:
        for i in range(0, len(chunk), 255):
            piece = chunk[i:i + 255]
            out += bytes([len(piece)]) + piece
    return bytes(out)


def capture(simdrive, workdir, options, items):
    drive = Drive(simdrive, os.path.join(workdir, "disk.img"), options)
    try:
        drive.transact(b"\x1a")  # "Enter T", before the job starts
        drive.chunks.clear()
        answers = [drive.transact(item) for item in items]
        return drive.chunks, answers
    finally:
        drive.close()


def write_seed(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    simdrive = sys.argv[1] if len(sys.argv) > 1 else SIMDRIVE
    with tempfile.TemporaryDirectory() as workdir:
        # Header: flags (1 write, 2 CR LF, 4 short source), tracks (start | span << 2), head,
        # sectors (start | end-start << 2), Bytes/Buffer choice, source seed.
        reads = [
            ("read_two_sectors", [], [0x02, 0x00, 0x00, 0x04, 0x00, 0x00], (0, 0, 0, 0, 1, b"1")),
            ("read_track_change", [], [0x02, 0x05, 0x01, 0x01, 0x00, 0x00], (1, 2, 1, 1, 1, b"1")),
            ("read_corrupt_then_good", ["--corrupt-dump", "1"], [0x02, 0x00, 0x00, 0x04, 0x00, 0x00],
             (0, 0, 0, 0, 1, b"1")),
            ("read_short_dump", ["--short-dump", "1"], [0x02, 0x00, 0x00, 0x00, 0x00, 0x00], (0, 0, 0, 0, 0, b"1")),
            ("read_cr_only", ["--cr-only"], [0x00, 0x00, 0x00, 0x00, 0x00, 0x00], (0, 0, 0, 0, 0, b"1")),
            ("read_split_chunks", ["--chunk", "random:1-40", "--seed", "5"],
             [0x02, 0x00, 0x00, 0x00, 0x00, 0x00], (0, 0, 0, 0, 0, b"1")),
            # Head 2 is past the drive's two: every seek is answered with an error line.
            ("read_refused_seeks", [], [0x02, 0x00, 0x02, 0x04, 0x00, 0x00], (0, 0, 2, 0, 1, b"1")),
            # Lines after echoes, some with a '>' that is no prompt; a prompt more after an answer.
            ("read_status_lines", ["--status-line", "50", "--seed", "3"], [0x02, 0x00, 0x00, 0x04, 0x00, 0x00],
             (0, 0, 0, 0, 1, b"1")),
            ("read_extra_prompt", ["--extra-prompt", "3"], [0x02, 0x00, 0x00, 0x04, 0x00, 0x00], (0, 0, 0, 0, 1, b"1")),
            ("read_char_column_cut_at_gt", ["--char-column", "--split-at-gt"], [0x02, 0x00, 0x00, 0x04, 0x00, 0x00],
             (0, 0, 0, 0, 1, b"1")),
        ]
        for name, options, header, plan in reads:
            chunks, answers = capture(simdrive, workdir, options, read_items(*plan))
            write_seed("fuzz_receive_read", name, encode(header, chunks))
            if name in ("read_two_sectors", "read_cr_only", "read_short_dump"):
                dump = answers[3]  # the buffer display's answer (after /2, s and r)
                write_seed("fuzz_codec", "dump_" + name[5:], bytes([0x00, 0x02, 0x05]) + dump)

        # Bytes choice 2 is "3", 1 is "2"; Buffer is (choice >> 3) - 4, so 5 << 3 is buffer 1.
        writes = [
            ("write_one_sector", [0x03, 0x00, 0x00, 0x00, 0x2A, 0x10], (0, 0, 0, 0, 0, 3, 1, 0x10)),
            ("write_track_change", [0x03, 0x04, 0x01, 0x00, 0x29, 0x20], (0, 1, 1, 0, 0, 2, 1, 0x20)),
            ("write_short_source", [0x07, 0x00, 0x00, 0x00, 0x2A, 0x10], (0, 0, 0, 0, 0, 3, 1, 0x10)),
            ("write_refused_seek", [0x03, 0x00, 0x02, 0x00, 0x2A, 0x10], (0, 0, 2, 0, 0, 3, 1, 0x10)),
        ]
        for name, header, plan in writes:
            items = write_items(*plan)
            if name == "write_short_source":
                items = items[:8]  # up to the prompt that asks for the byte the source lacks
            elif name == "write_refused_seek":
                items = items[:2]  # up to the drive's refusal of the seek (head 2 is past its two)
            chunks, _ = capture(simdrive, workdir, [], items)
            write_seed("fuzz_receive_read", name, encode(header, chunks))

        # A set-up the fields refuse (start track above end track): the console alone.
        chunks, _ = capture(simdrive, workdir, [], [b"/2\r", b"s00000,0\r", b"r,000,1\r", b"B1,1\r"])
        write_seed("fuzz_receive_read", "refused_console_only", encode([0x02, 0x0C, 0, 0, 0, 0], chunks))

    for name, count, text in [
        ("int_max", 8, b"7FFFFFFF"),
        ("int_min_spaced", 0, b"  -2147483648 "),
        ("plus_sign", 3, b"+512"),
        ("lower_case", 8, b"7fffffff"),
        ("long_hex", 2, b"1234567890ABCDEF" * 17),
        ("three_returns", 4, b"\r\r\r\n0000: 01 02 03 04\r\n"),
    ]:
        write_seed("fuzz_codec", name, bytes([count & 0xFF, count >> 8, 8]) + text)

    # Displays the codec target writes itself: the look (CR LF or CR, offsets, characters), one
    # change (a digit made a space, a line put in, a row cut), then the sector's bytes.
    sector = bytes((i * 151 + 7) & 0xFF for i in range(512))
    for name, count, look, change in [
        ("render_crlf", 511, [0x20, 0x20], [0] * 4),
        ("render_cr_chars_every_row", 511, [0x39, 0x00], [0] * 4),
        ("render_no_offsets", 0, [0x02, 0x00], [0] * 4),
        ("render_digit_made_space", 15, [0x24, 0x20], [1, 0, 7, 0x20]),
        ("render_line_put_in", 511, [0x00, 0x20], [2, 9, 0, 2]),
        ("render_row_cut", 100, [0x04, 0x20], [3, 31, 30, 0]),
    ]:
        write_seed("fuzz_codec", name,
                   bytes([count & 0xFF, count >> 8, 8] + look + change + [0] * 8) + sector)

    write_drive_image_seeds()
    write_drive_write_seeds()
    write_text_seeds()


def drive_image_seed(flags=0, tracks=0, sectors=0, weak=(0, 0), more=0, after=0, choices=b"", sizes=b""):
    """A run: the 7 bytes of DriveImageChoice.cpp, one choice per item the drive answers from the
    front, the chunk sizes from the back; zeros between them keep the two apart (a 0 is no
    disturbance, and a chunk of all that waits)."""
    return bytes([flags, tracks, sectors, weak[0], weak[1], more, after]) + choices + bytes(128) + sizes[::-1]


def write_drive_image_seeds():
    # flags: 1 CR alone, 2 characters on a display's last row, 4 * retry passes, 16 * skip after,
    # 64 a resumed second job, 128 resume after a pause. tracks: first | span << 2 | head << 4.
    # sectors: first | more << 3 | status lines << 5. weak: track | head << 2 | sector << 3, its
    # failures in more (bits 0-1, 2-3); more: 16 cut after '>', 32 Stop Job, 64 at once.
    # A choice: 1 a status line after the echo, 2 one with a '>' (the next byte its column), 3
    # blank lines, 4 a prompt more after the answer, 8 a blank line before a display's title.
    small = bytes((i * 37 + 11) % 40 + 1 for i in range(300))
    seeds = [
        ("plain_two_sectors", drive_image_seed(sectors=0x08)),
        ("cr_only_characters_cut_at_gt", drive_image_seed(flags=0x03, sectors=0x18, more=0x10)),
        ("track_change_small_chunks", drive_image_seed(tracks=0x15, sectors=0x0E, sizes=small)),
        ("status_lines", drive_image_seed(sectors=0x08, choices=bytes([1, 2, 0, 2, 30, 0x13, 2, 9, 1, 0x33]))),
        ("prompt_more_step_back", drive_image_seed(sectors=0x08, choices=bytes([0, 0, 4, 0, 0, 0, 0, 4]))),
        ("blank_before_title_retry", drive_image_seed(flags=0x04, sectors=0x08, choices=bytes([0, 0, 0, 8]))),
        ("weak_sector_retry", drive_image_seed(flags=0x04, sectors=0x10, weak=(0x08, 0), more=0x01)),
        ("weak_always_skip", drive_image_seed(flags=0x18, tracks=0x04, sectors=0x18, weak=(0x10, 0x0C), more=0x0B)),
        ("past_the_platters", drive_image_seed(tracks=0x07, sectors=0x1E)),
        ("head_past_the_drive", drive_image_seed(tracks=0x20, sectors=0x08)),
        ("stop_then_resume", drive_image_seed(flags=0x40, sectors=0x18, more=0x20, after=5)),
        ("closed_then_resume", drive_image_seed(flags=0x40, tracks=0x04, sectors=0x18, more=0x60, after=7)),
        ("pause_then_resume", drive_image_seed(flags=0x80, sectors=0x08, choices=bytes([0, 0, 4] + [4] * 14))),
        ("status_lines_everywhere", drive_image_seed(flags=0x08, sectors=0xE8)),
        # Sectors 1 and 3 never read; the resumed job's jump after sector 1 lands on the good 2.
        ("resume_skips_over_good", drive_image_seed(flags=0x50, sectors=0x18, weak=(0x08, 0x18), more=0x0F)),
    ]
    for name, data in seeds:
        write_seed("fuzz_drive_image", name, data)


def drive_write_seed(flags=0, tracks=0, sectors=0, faults=(0, 0), more=0, source=0, after=0, echo=0, choices=b"",
                     sizes=b""):
    """A run: the 9 bytes of DriveWriteChoice.cpp, then the drive's choices from the front, the
    chunk sizes from the back; zeros between them keep the two apart. In a data stream a choice,
    and a size, comes with a byte b: the next 4 * (255 - b) items, or chunks, take none."""
    return bytes([flags, tracks, sectors, faults[0], faults[1], more, source, after, echo]) + choices + bytes(128) \
        + sizes[::-1]


def write_drive_write_seeds():
    # flags: 1 CR alone, 2 verify, 4 skip-same, 8 cut after '>', 16 Stop Job, 32 at once, 64 resume
    # after a pause, 128 a second job over the range with skip-same. tracks and sectors as for the
    # drive image target, but tracks' 128 is a source file longer than the range. faults: track | head << 2 | sector << 3 | writes << 6 (1 stored wrong, 2
    # fail once, 3 fail always), its failing reads in more (bits 0-1, 2-3); more: 16 characters on
    # a display's last row, 32 * byte count (6: 1 byte, 7: 511). source: WriteSource.h. after:
    # Stop Job after 16 * after prompts. echo: data byte 8 * echo heard wrong.
    chunks = bytes((i * 37 + 11) % 40 + 1 for i in range(300))
    seeds = [
        ("plain_four_sectors", drive_write_seed(sectors=0x18)),
        ("cr_only_verify_track_change", drive_write_seed(flags=0x03, tracks=0x04, sectors=0x0E, sizes=chunks)),
        ("skip_same_mixed_source", drive_write_seed(flags=0x04, tracks=0x04, sectors=0x18, source=0x0F)),
        ("skip_same_verify_own_bytes", drive_write_seed(flags=0x06, sectors=0x18, source=0x01)),
        ("verify_stored_wrong", drive_write_seed(flags=0x02, sectors=0x18, faults=(0x50, 0))),
        # The read before a write refused, the buffer holding the zeros written before it.
        ("refused_read_before_write", drive_write_seed(flags=0x07, tracks=0x04, sectors=0x09, faults=(0x09, 0),
                                                       more=0x02, source=0x02)),
        # The read back refused, the buffer holding what was sent, the sector stored wrong.
        ("refused_read_back_stored_wrong", drive_write_seed(flags=0x02, sectors=0x18, faults=(0x50, 0), more=0x03)),
        ("failing_write", drive_write_seed(flags=0x02, sectors=0x18, faults=(0xC8, 0))),
        ("one_byte_a_sector", drive_write_seed(sectors=0x08, more=0xC0)),
        ("past_the_platters", drive_write_seed(tracks=0x07, sectors=0x1E)),
        ("echo_error", drive_write_seed(sectors=0x08, echo=0x30)),
        ("prompt_more_in_data", drive_write_seed(sectors=0x08, choices=bytes([0, 0, 0, 0, 4, 0xF0, 4, 0]))),
        ("status_lines_in_data", drive_write_seed(flags=0x02, sectors=0x08,
                                                  choices=bytes([0, 1, 0, 0, 1, 0xFC, 0, 0xFF, 2, 0xF8, 30, 0, 0xFF,
                                                                 3, 0xF0]))),
        # A prompt more after the seek of a read back.
        ("prompt_more_reading_back", drive_write_seed(flags=0x02, sectors=0x08,
                                                      choices=bytes([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4]))),
        ("stop_then_again", drive_write_seed(flags=0x90, sectors=0x18, after=0x50)),
        ("closed_then_again", drive_write_seed(flags=0xB2, sectors=0x18, after=0x48)),
        ("pause_then_resume", drive_write_seed(flags=0x40, sectors=0x08, choices=bytes([0] + [4, 0, 0, 0] * 4))),
        ("cut_after_gt_characters", drive_write_seed(flags=0x0E, sectors=0x18, more=0x10, source=0x01)),
        ("status_lines_everywhere", drive_write_seed(flags=0x06, sectors=0xF8, source=0x0F)),
        # Three prompts more after the seek of the range's last sector's read back, the pause and
        # its resume; the source goes on past the range.
        ("read_back_paused_last_sector", drive_write_seed(flags=0x42, tracks=0x80, choices=bytes(
            [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0]))),
    ]
    for name, data in seeds:
        write_seed("fuzz_drive_write", name, data)
def write_text_seeds():
    """The script, command line and settings targets' seeds: text, no drive."""
    for name, text in [
        ("crlf_comments", b"# level 2 first\r\n/2\r\n\r\n  # indented comment\r\nhelp\r\n"),
        ("lf_ignored_errors", b"/1\n-x\n\t-\nr,000,1\n"),
        ("cr_only_no_end", b"/2\r\rs00000,0\rlast"),
        ("control_byte", b"/2\nsend\x07bell\n"),
        ("nul_in_comment", b"#\x00\x01 not sent\n/2\n"),
        ("blank_only", b"  \n\t\r\n"),
    ]:
        write_seed("fuzz_script", name, text)

    # FuzzCliArgs.cpp: the arguments split at NUL bytes from the front, 26 bytes from the back for
    # the addresses it formats itself (five numbers of four bytes and a style, then the form).
    formats = bytes([0x40, 0, 0, 0, 0x21, 0x01, 0, 0, 0, 0x04, 0, 0, 0, 2, 0x03, 0x7F, 0xFF, 0xFF, 0xFF, 0x60,
                     0, 0, 0x10, 0, 0x02, 0x06])
    for name, args in [
        ("read", [b"read", b"--port", b"/dev/ttyS0", b"--from", b"0,0,0", b"--to=3, 7f", b"--retries=2"]),
        ("write", [b"write", b"--port=p", b"--from=1,0,10", b"--to", b"1,1F", b"--source", b"s.bin",
                   b"--bytes", b"200", b"--verify", b"--yes"]),
        ("send_lines", [b"send", b"--port", b"p", b"--baud", b"115200", b"--", b"--x", b"-y"]),
        ("refused_option", [b"read", b"--port", b"p", b"--verify"]),
        ("help_anywhere", [b"write", b"x", b"-h"]),
        ("bad_address", [b"read", b"--port", b"p", b"--from", b"0,0,G", b"--to", b"80000000,1"]),
    ]:
        write_seed("fuzz_cli_args", name, b"\0".join(args) + formats[::-1])

    # FuzzSettings.cpp: 1 then a whole file, or 0 then the choices SettingsText.cpp reads.
    window_file = (b"[General]\nErrorMarker=Error\nReadRetries=3\nShowTimes=true\n\n"
                   b"[Commands]\n1\\Key=5\n1\\Line=/2\n1\\Name=Level 2\n2\\Key=0\n2\\Line=help\n"
                   b"2\\Name=\nsize=2\n")
    write_seed("fuzz_settings", "raw_as_written", b"\x01" + window_file)
    write_seed("fuzz_settings", "raw_a_million", b"\x01[Commands]\nsize=1000000\n1\\Line=/2\n")
    write_seed("fuzz_settings", "raw_typed_values",
               b"\x01[General]\nReadRetries=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\nShowTimes=1, 2\n")
    # marker flag and 5 letters, the two numbers (how, value), four switches, the size, entries,
    # then per entry: which texts, their lengths and letters, the key (how, value).
    choices = bytes([1, 5, 40, 41, 42, 43, 44, 1, 3, 4, 2, 1, 0x11, 2, 3, 5, 2, 3, 1, 33, 34, 1, 40, 1, 3,
                     0, 2, 50, 51, 1, 60, 1, 3])
    write_seed("fuzz_settings", "known_values", b"\x00" + choices + b"x=1\n;[General]\nShowTimes=\"true")
    write_seed("fuzz_settings", "known_a_million", b"\x00" + bytes([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0x82]))


if __name__ == "__main__":
    main()
