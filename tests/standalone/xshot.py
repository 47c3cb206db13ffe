#!/usr/bin/env python3
"""Screenshots of the X display named by DISPLAY, taken through libX11, and two questions about them.

    xshot.py grab OUT.png X Y W H    a rectangle of the screen as a PNG
    xshot.py colours X Y W H         how many distinct colours a rectangle of the screen shows now
    xshot.py jade IN.png             how many pixels have the colour of a played key's marker
    xshot.py changed A.png B.png     the share of pixels that differ clearly between two shots
    xshot.py grab-changed A.png OUT.png X Y W H
                                     grab OUT.png, then print its share of pixels changed from A.png
"""
import ctypes
import ctypes.util
import struct
import sys
import zlib


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


def grab_raw(x, y, w, h):
    """The rectangle's pixels as rows of BGRX bytes, 4 * w bytes a row."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise SystemExit("xshot: cannot open the display")
    z_pixmap, all_planes = 2, 0xFFFFFFFF
    image = x11.XGetImage(display, x11.XDefaultRootWindow(display), x, y, w, h, all_planes, z_pixmap)
    if not image:
        raise SystemExit("xshot: XGetImage failed")
    im = image.contents
    if im.bits_per_pixel != 32:
        raise SystemExit("xshot: expected 32 bits per pixel, got %d" % im.bits_per_pixel)
    raw = ctypes.string_at(im.data, im.bytes_per_line * h)
    x11.XCloseDisplay(display)
    return [raw[row * im.bytes_per_line: row * im.bytes_per_line + 4 * w] for row in range(h)]


def grab(x, y, w, h):
    return [[(line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), 4)] for line in grab_raw(x, y, w, h)]


def colours(x, y, w, h):
    # A window the server has mapped but the program has not drawn yet is one flat colour.
    seen = set()
    for line in grab_raw(x, y, w, h):
        seen.update(v & 0xFFFFFF for (v,) in struct.iter_unpack("<I", line))
    return len(seen)


def save_png(path, rows):
    h, w = len(rows), len(rows[0])
    body = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(body, 6)) + chunk(b"IEND", b""))


def load_png(path):
    """Reads back what save_png wrote (8-bit RGB, no row filters)."""
    data = open(path, "rb").read()
    w, h = struct.unpack(">II", data[16:24])
    idat, pos = b"", 8
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 3 * w
    return [[tuple(raw[r * stride + 1 + 3 * i: r * stride + 4 + 3 * i]) for i in range(w)] for r in range(h)]


def is_marker_jade(px):
    # The marker's face: jade 0x79f8c2 lightened towards white (about 155, 249, 209).
    r, g, b = px
    return 125 <= r <= 185 and g >= 225 and 180 <= b <= 235


def share_changed(a, b):
    pairs = [(p, q) for ra, rb in zip(a, b) for p, q in zip(ra, rb)]
    return "%.4f" % (sum(max(abs(u - v) for u, v in zip(p, q)) > 24 for p, q in pairs) / max(1, len(pairs)))


def main(args):
    if args[0] == "grab":
        save_png(args[1], grab(*map(int, args[2:6])))
    elif args[0] == "colours":
        print(colours(*map(int, args[1:5])))
    elif args[0] == "jade":
        print(sum(is_marker_jade(px) for row in load_png(args[1]) for px in row))
    elif args[0] == "changed":
        print(share_changed(load_png(args[1]), load_png(args[2])))
    elif args[0] == "grab-changed":
        # One start and no reading back of the new shot: a wait polls this.
        shot = grab(*map(int, args[3:7]))
        save_png(args[2], shot)
        print(share_changed(load_png(args[1]), shot))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
