# Byte writers for the scripts that make test bitmaps; source this file.

# le VALUE BYTES: VALUE little-endian in BYTES bytes (negative values in two's complement)
le() {
    local value=$1 bytes=$2 i
    for ((i = 0; i < bytes; i++)); do
        printf "\\x$(printf %02x $(((value >> (8 * i)) & 255)))"
    done
}

# bytes HEX...: the bytes as written
bytes() {
    local b
    for b in "$@"; do printf "\\x$b"; done
}
