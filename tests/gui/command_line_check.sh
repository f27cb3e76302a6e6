#!/usr/bin/env bash
# command_line_check.sh PROGRAM: the real program's command line, offscreen.
#   --help and --version answer on standard output and end with 0; a wrong option or two files
#   end with 2; with a FILE, good or bad, the program starts and stays up (a bad one shows its
#   box over the window) and no reader says anything on standard error.
set -uo pipefail
program=$1
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
failed=0
fail() {
    echo "FAIL $name: $*"
    failed=1
}

out=$("$program" --version) || fail "--version ended with $?"
[[ $out == "$name "* ]] || fail "--version printed '$out'"
out=$("$program" --help) || fail "--help ended with $?"
[[ $out == *"[FILE]"* ]] || fail "--help printed no [FILE]"
"$program" --no-such-option >/dev/null 2>&1
[ $? -eq 2 ] || fail "a wrong option did not end with 2"
"$program" one.png two.png >/dev/null 2>&1
[ $? -eq 2 ] || fail "two files did not end with 2"

# A 1 x 1 PNG, and a file that is no image.
printf '\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x00\x00\x00\x00\x3a\x7e\x9b\x55\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01\x48\xaf\xa4\x71\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82'>"$work/dot.png"
printf 'no image here' >"$work/notes.png"
for file in dot.png notes.png; do
    timeout 3 "$program" "$work/$file" 2>"$work/stderr"
    status=$?
    [ $status -eq 124 ] || fail "with $file the program ended by itself ($status)"
    # The offscreen platform's own remarks are no concern here.
    grep -v -e '^QStandardPaths: ' -e 'does not support propagateSizeHints' "$work/stderr" \
        | grep -q . && fail "with $file it printed: $(cat "$work/stderr")"
done
exit $failed
