#!/usr/bin/python3
"""Checks bmpdump against Pillow, an independent decoder, on files that other programs wrote.

  test_bmp_pillow.py realworld BMPDUMP DIR   every *.bmp under DIR
  test_bmp_pillow.py imagemagick BMPDUMP     run-length files that ImageMagick writes now

Our rules: 8-bit images give palette indices, 16-, 24- and 32-bit images the bytes stored in
the file (bit-field masks are not applied). So Pillow's channels are compared with the
channels our bytes hold under the file's masks, and uncompressed files are also compared
byte for byte with their stored rows. A refusal must come with a message, and only files we
do not read may be refused: fewer than 8 bits per pixel, 4-bit run-length, the 12-byte OS/2
header, 8-bit files whose pixels would start inside their own colour table, and files that
Pillow cannot read either.

Exits 0 when every file passes, 1 otherwise, 77 (skipped) when DIR or convert is missing.
"""
import io, os, struct, subprocess, sys, tempfile, warnings

SKIPPED = 77

try:
    from PIL import Image
except ImportError:
    print('Pillow is missing: scripts/install-deps.sh installs python3-pil')
    sys.exit(1)
# Some broken files claim huge sizes; Pillow's warning about them is no finding of ours.
warnings.simplefilter('ignore', Image.DecompressionBombWarning)

# Run-length files that Pillow refuses (a broken colours-used field, a two-colour palette),
# decoded by hand: the stream paints the bottom row, ends the line, moves up three rows and
# paints the top row; every other pixel is unpainted, so 0. Rows top first.
BY_HAND = {
    'apache_commons-imaging/rle8.bmp': bytes([1] * 5 + [0] * 15 + [1] * 5),
    'apache_commons-imaging/IMAGING-325-crash.bmp': bytes([1] * 5 + [0] * 15 + [1] * 5),
    # An end of line, then 3 literal pixels (0, 1, 0) on a 2-pixel row: the third is dropped.
    'image-rs_image/rle_overflow.bmp': bytes([0, 0, 0, 1]),
}


class Header:
    def __init__(self, data):
        self.size = len(data)
        fields = data.ljust(70, b'\0')
        self.offset, self.header_size = struct.unpack_from('<II', fields, 10)
        self.width, self.height, _, self.bits, self.compression = \
            struct.unpack_from('<iiHHI', fields, 18)
        self.colors_used = struct.unpack_from('<I', fields, 46)[0]
        self.masks = list(struct.unpack_from('<4I', fields, 54))
        if self.compression != 3:
            self.masks = {16: [0x7C00, 0x03E0, 0x001F, 0],
                          24: [0xFF0000, 0xFF00, 0xFF, 0],
                          32: [0xFF0000, 0xFF00, 0xFF, 0]}.get(self.bits, self.masks)

    def pixels_inside_colour_table(self):
        return (self.bits == 8 and 0 < self.colors_used <= 256
                and self.offset < 14 + self.header_size + 4 * self.colors_used)

    def readable_by_us(self):
        return (self.header_size >= 40 and self.bits in (8, 16, 24, 32)
                and (self.compression in (0, 3) or (self.compression, self.bits) == (1, 8))
                and not self.pixels_inside_colour_table())


def run_bmpdump(bmpdump, path):
    out = tempfile.NamedTemporaryFile(suffix='.raw', delete=False)
    out.close()
    try:
        r = subprocess.run([bmpdump, path, out.name], capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            return None, (r.stdout + r.stderr).strip()
        width, height, bits = (int(v) for v in r.stdout.split()[:3])
        return (width, height, bits, open(out.name, 'rb').read()), None
    finally:
        os.unlink(out.name)


def pillow_image(data):
    try:
        image = Image.open(io.BytesIO(data))
        image.load()
        return image, None
    except Exception as error:  # Pillow's refusals come as many exception types
        return None, str(error)


def stored_rows(data, h):
    """The pixel bytes as stored, padding dropped, top row first."""
    row_bytes = h.width * h.bits // 8
    stride = (row_bytes + 3) // 4 * 4
    rows = [data[h.offset + y * stride:h.offset + y * stride + row_bytes]
            for y in range(abs(h.height))]
    return b''.join(reversed(rows) if h.height > 0 else rows)


def channels_differ(pixels, h, image):
    """Compares Pillow's channels with what our stored pixels hold under the file's masks."""
    step = h.bits // 8
    if image.mode in ('P', 'L'):
        return pixels != image.tobytes()
    if image.mode == '1':
        return pixels != bytes(v // 255 for v in image.convert('L').tobytes())
    names = 'RGBA' if 'A' in image.mode else 'RGB'
    theirs = image.convert('RGBA').tobytes()
    for c, mask in enumerate(h.masks[:len(names)]):
        if not mask:
            continue
        shift = (mask & -mask).bit_length() - 1
        bits = bin(mask).count('1')
        for i in range(len(pixels) // step):
            value = int.from_bytes(pixels[i * step:(i + 1) * step], 'little')
            if (value & mask) >> shift != theirs[4 * i + c] >> (8 - bits):
                return '%s differs at pixel %d' % (names[c], i)
    return False


def check_file(bmpdump, path, name):
    data = open(path, 'rb').read()
    h = Header(data)
    ours, refusal = run_bmpdump(bmpdump, path)
    image, pillow_error = pillow_image(data)
    if ours is None:
        if not refusal:
            return 'refused without a message'
        if h.readable_by_us() and image is not None:
            return 'refused (%s), but Pillow reads it' % refusal
        return None, 'refused: %s' % refusal
    width, height, bits, pixels = ours
    if (width, height, bits) != (h.width, abs(h.height), h.bits):
        return 'read as %dx%d %d-bit, the header says %dx%d %d-bit' % (
            width, height, bits, h.width, abs(h.height), h.bits)
    checked = []
    if h.compression in (0, 3):
        if pixels != stored_rows(data, h):
            return 'bytes differ from the stored rows'
        checked.append('stored rows')
    if image is not None:
        if image.size != (width, height):
            return 'Pillow reads %s' % (image.size,)
        difference = channels_differ(pixels, h, image)
        if difference:
            return 'differs from Pillow (%s): %s' % (image.mode, difference)
        checked.append('Pillow')
    elif name in BY_HAND:
        if pixels != BY_HAND[name]:
            return 'differs from the pixels decoded by hand'
        checked.append('decoded by hand')
    if not checked:
        return 'nothing to compare with (Pillow: %s)' % pillow_error
    return None, 'read %dx%d %d-bit, matches %s' % (width, height, bits, ' and '.join(checked))


def report(results):
    failed = 0
    for name, result in results:
        if isinstance(result, tuple):
            print('ok   %-55s %s' % (name, result[1]))
        else:
            failed += 1
            print('FAIL %-55s %s' % (name, result))
    print('%d passed, %d failed' % (len(results) - failed, failed))
    return 1 if failed else 0


def realworld(bmpdump, root):
    if not root or not os.path.isdir(root):
        print('No shared test data (%r): skipped' % root)
        return SKIPPED
    results = []
    for folder, _, files in sorted(os.walk(root)):
        for f in sorted(files):
            if f.lower().endswith('.bmp'):
                path = os.path.join(folder, f)
                name = os.path.relpath(path, root)
                results.append((name, check_file(bmpdump, path, name)))
    return report(results)


def imagemagick(bmpdump):
    convert = next((c for c in ('convert-im6.q16', 'convert')
                    if subprocess.run(['sh', '-c', 'command -v ' + c],
                                      capture_output=True).returncode == 0), None)
    if not convert:
        print('ImageMagick is missing: skipped')
        return SKIPPED
    results = []
    with tempfile.TemporaryDirectory() as scratch:
        for width in range(1, 10):
            # 24 rows of colours that change along both axes: more than 16 colours keep the
            # file at 8 bits, and rows and columns that differ show a transposed or shifted
            # image. Every width not a multiple of 4 gets padded rows.
            height = 24
            ppm = os.path.join(scratch, 'in%d.ppm' % width)
            bmp = os.path.join(scratch, 'rle%d.bmp' % width)
            with open(ppm, 'wb') as f:
                f.write(b'P6 %d %d 255\n' % (width, height))
                for y in range(height):
                    for x in range(width):
                        k = (x * 7 + y * 11 + (x * y) % 3) % 40
                        f.write(bytes([k * 6, 255 - k * 5, (k * 37) % 256]))
            subprocess.run([convert, ppm, '-type', 'Palette', '-compress', 'RLE', 'BMP3:' + bmp],
                           check=True)
            h = Header(open(bmp, 'rb').read())
            name = 'ImageMagick width %d' % width
            if (h.bits, h.compression) != (8, 1):
                results.append((name, 'written as %d-bit, compression %d, not RLE8' % (
                    h.bits, h.compression)))
                continue
            results.append((name, check_file(bmpdump, bmp, name)))
    return report(results)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'realworld':
        return realworld(sys.argv[2], sys.argv[3])
    if len(sys.argv) == 3 and sys.argv[1] == 'imagemagick':
        return imagemagick(sys.argv[2])
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main())
