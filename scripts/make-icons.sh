#!/usr/bin/env bash
# Remakes the icons in data/icons/ from data/lifetoy.svg: the PNGs the
# desktop's icon theme takes, the XPM the X11 window offers and the .ico the
# Windows program carries. The results are committed; run this after
# changing the SVG. Needs rsvg-convert (librsvg2-bin) and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
out=data/icons
mkdir -p "$out"
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" data/lifetoy.svg -o "$out/lifetoy-$size.png"
done
python3 - "$out" <<'PY'
import struct, sys, zlib
out = sys.argv[1]

def read_png(path):
    """RGBA pixels of an 8-bit, non-interlaced RGBA PNG, as rows of tuples."""
    data = open(path, 'rb').read()
    pos, idat = 8, b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert (depth, colour, interlace) == (8, 6, 0), path
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], (prev[i - 4] if i >= 4 else 0)
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(w)])
        prev = line
    return rows

# The X11 window icon: an XPM (C source), fully transparent pixels as None.
rows = read_png(f'{out}/lifetoy-48.png')
colours = sorted({(r, g, b) for row in rows for (r, g, b, a) in row if a >= 128})
chars = '.#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+@$%&*=-;:>,<'
code = {c: chars[i // len(chars)] + chars[i % len(chars)] for i, c in enumerate(colours)}
with open(f'{out}/lifetoy.xpm', 'w') as f:
    f.write('/* XPM */\n/* Made by scripts/make-icons.sh from data/lifetoy.svg. */\n')
    f.write('static const char* const lifetoy_xpm[] = {\n')
    f.write(f'"{len(rows[0])} {len(rows)} {len(colours) + 1} 2",\n"   c None",\n')
    for c, k in code.items():
        f.write(f'"{k} c #{c[0]:02x}{c[1]:02x}{c[2]:02x}",\n')
    for i, row in enumerate(rows):
        line = ''.join(code[(r, g, b)] if a >= 128 else '  ' for (r, g, b, a) in row)
        f.write(f'"{line}"' + (',\n' if i < len(rows) - 1 else '};\n'))

# The Windows icon: an .ico holding the PNGs as they are.
sizes = [16, 32, 48, 256]
pngs = [open(f'{out}/lifetoy-{s}.png', 'rb').read() for s in sizes]
ico = struct.pack('<HHH', 0, 1, len(sizes))
offset = 6 + 16 * len(sizes)
for s, p in zip(sizes, pngs):
    ico += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(p), offset)
    offset += len(p)
open(f'{out}/lifetoy.ico', 'wb').write(ico + b''.join(pngs))
PY
echo "icons written to $out"
