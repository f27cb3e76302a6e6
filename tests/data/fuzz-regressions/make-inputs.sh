#!/usr/bin/env bash
# Writes the hand-made inputs of this folder: small files that lie about themselves in ways a
# .bmp loader has to survive. They are committed; run this only to change one of them.
# Inputs that the fuzzer found are kept here as it wrote them, not made by this script.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

source ../../support/bmp_bytes.sh

# headers PIXEL-OFFSET WIDTH HEIGHT BITS COMPRESSION COLOURS: file header and 40-byte info
# header; the file size field is 0, which loaders ignore
headers() {
    bytes 42 4d; le 0 4; le 0 4; le "$1" 4
    le 40 4; le "$2" 4; le "$3" 4; le 1 2; le "$4" 2; le "$5" 4; le 0 4
    le 2835 4; le 2835 4; le "$6" 4; le 0 4
}

# black and white as a 2-entry palette
blackWhite() {
    le 0 4; le 0xFFFFFF 4
}

# 16384 x 16384 pixels, the most the loader takes, in 8-bit RLE: one run, then the file ends
# without the end-of-bitmap code.
{ headers 62 16384 16384 8 1 2; blackWhite; bytes 02 01; } >rle8-huge-claim-cut-short.bmp

# 1 x 4096 pixels in 8-bit RLE whose stream ends at once: every pixel keeps palette colour 0.
{ headers 62 1 4096 8 1 2; blackWhite; bytes 00 01; } >rle8-tall-image-ends-at-once.bmp

# A 4 x 4 RLE image whose delta moves 10 pixels to the right.
{ headers 62 4 4 8 1 2; blackWhite; bytes 02 01 00 02 0a 00 00 01; } >rle8-delta-past-image.bmp

# A 3 x 1 4-bit RLE image: a literal run of 3 indices fills the row, a second one runs past it.
{ headers 62 3 1 4 2 2; blackWhite; bytes 00 03 01 00 00 03 10 00 00 01; } \
    >rle4-literal-past-row-end.bmp

# An 8-bit RLE run of index 200 with a palette of 2 colours.
{ headers 62 4 1 8 1 2; blackWhite; bytes 04 c8 00 01; } >rle8-index-beyond-palette.bmp

# The pixel data offset points into the info header.
{ headers 20 2 2 8 0 2; blackWhite; bytes 00 01 00 00 01 00 00 00; } \
    >pixel-offset-inside-header.bmp

# The pixel data offset is the file's size: no pixel byte at all.
{ headers 70 2 2 8 0 2; blackWhite; bytes 00 01 00 00 01 00 00 00; } \
    >pixel-offset-at-end-of-file.bmp

# A top-down height of -2^31, whose magnitude an int cannot hold.
{ headers 62 1 -2147483648 8 0 2; blackWhite; bytes 00 00 00 00; } >height-int-min.bmp

# A negative width.
{ headers 62 -1 1 8 0 2; blackWhite; bytes 00 00 00 00; } >width-negative.bmp

# An OS/2 core header (12 bytes, 16-bit sizes) claiming 65535 x 65535 pixels.
{
    bytes 42 4d; le 0 4; le 0 4; le 32 4
    le 12 4; le 65535 2; le 65535 2; le 1 2; le 8 2
    bytes 00 00 00 ff ff ff; bytes 00 00 00 00
} >core-header-largest-size.bmp

# 2 x 1 pixels of 32 bits with bit fields: red takes all 32 bits, green and blue none.
{
    headers 66 2 1 32 3 0; le 0xFFFFFFFF 4; le 0 4; le 0 4
    le 0xFFFFFFFF 4; le 0x80000000 4
} >bitfields-red-takes-all-bits.bmp

# 2 x 2 greys with no white at all: the background is 100, the drawing 50 and 0.
{
    headers 1078 2 2 8 0 256
    for ((i = 0; i < 256; i++)); do le $((i * 0x010101)) 4; done
    bytes 64 00 00 00 32 64 00 00
} >grey-background-without-white.bmp
