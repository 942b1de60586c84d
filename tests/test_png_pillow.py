#!/usr/bin/python3
"""Checks picturedump on the PNG conformance suite against Pillow, an independent decoder.

  test_png_pillow.py PICTUREDUMP DIR

Every x*.png is corrupt and must be refused with a message. Every other file must decode to
the pixels Pillow finds, in our layout: palette expanded to RGB, tRNS made an alpha channel
(grey becomes grey and alpha, RGB and palette become RGBA), grey of 1 to 8 bits scaled to
0-255, 16-bit samples reduced to their high byte (within one level). Gamma is ignored by both.

Exits 0 when every file passes, 1 otherwise, 77 (skipped) when DIR is missing.
"""
import os, struct, subprocess, sys, tempfile, zlib

SKIPPED = 77

try:
    from PIL import Image
except ImportError:
    print('Pillow is missing: scripts/install-deps.sh installs python3-pil')
    sys.exit(1)


def chunks(data):
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def expected(path):
    """(width, height, channels, pixel bytes) in our layout, from Pillow's decode."""
    data = open(path, 'rb').read()
    header = dict(chunks(data))
    depth, colour = header[b'IHDR'][8], header[b'IHDR'][9]
    trns = b'tRNS' in header
    image = Image.open(path)
    image.load()
    width, height = image.size
    if colour == 3:
        mode = 'RGBA' if trns else 'RGB'
        return width, height, len(mode), image.convert(mode).tobytes()
    if colour in (4, 6):
        mode = 'LA' if colour == 4 else 'RGBA'
        return width, height, len(mode), image.convert(mode).tobytes()
    key = image.info.get('transparency') if trns else None
    if colour == 0:
        raw = list(image.getdata())  # the stored value for 16 bits, scaled to 0-255 below
        if depth == 16:
            grey = [v >> 8 for v in raw]
            stored = raw
        else:
            grey = list(image.convert('L').getdata())
            stored = [g * ((1 << depth) - 1) // 255 for g in grey]
        if key is None:
            return width, height, 1, bytes(grey)
        out = bytearray()
        for g, s in zip(grey, stored):
            out += bytes((g, 0 if s == key else 255))
        return width, height, 2, bytes(out)
    # RGB: Pillow keeps 8 bits of 16-bit files, so a 16-bit key is compared by its high bytes.
    rgb = image.convert('RGB').tobytes()
    if key is None:
        return width, height, 3, rgb
    if depth == 16:
        key = tuple(k >> 8 for k in key)
    out = bytearray()
    for i in range(0, len(rgb), 3):
        out += rgb[i:i + 3] + bytes((0 if tuple(rgb[i:i + 3]) == tuple(key) else 255,))
    return width, height, 4, bytes(out)


def check(dump, path, scratch):
    name = os.path.basename(path)
    raw = os.path.join(scratch, 'out.raw')
    run = subprocess.run([dump, path, raw], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        return f'{name}: picturedump ended with status {run.returncode}: {run.stderr.strip()}'
    if name.startswith('x'):
        if run.returncode == 0 or not run.stdout.strip():
            return f'{name}: corrupt, but not refused with a message ({run.stdout.strip()})'
        return None
    if run.returncode != 0:
        return f'{name}: refused: {run.stdout.strip()}'
    width, height, channels, _ = run.stdout.split()
    got = (int(width), int(height), int(channels))
    want_w, want_h, want_c, want = expected(path)
    if got != (want_w, want_h, want_c):
        return f'{name}: {got} instead of {(want_w, want_h, want_c)}'
    pixels = open(raw, 'rb').read()
    tolerance = 1 if open(path, 'rb').read()[24] == 16 else 0
    if len(pixels) != len(want):
        return f'{name}: {len(pixels)} bytes instead of {len(want)}'
    worst = max((abs(a - b) for a, b in zip(pixels, want)), default=0)
    if worst > tolerance:
        at = next(i for i, (a, b) in enumerate(zip(pixels, want)) if abs(a - b) > tolerance)
        return f'{name}: byte {at} is {pixels[at]}, Pillow says {want[at]}'
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    dump, folder = sys.argv[1], sys.argv[2]
    if not os.path.isdir(folder):
        print(f'SKIPPED: no PNG suite in {folder}')
        return SKIPPED
    files = sorted(f for f in os.listdir(folder) if f.endswith('.png'))
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for name in files:
            problem = check(dump, os.path.join(folder, name), scratch)
            if problem:
                failures.append(problem)
    print('\n'.join(failures))
    print(f'{len(files) - len(failures)} of {len(files)} files as expected')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
