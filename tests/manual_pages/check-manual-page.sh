#!/usr/bin/env bash
# check-manual-page.sh PROGRAM PAGE: the manual page PAGE (roff source) describes the options
# PROGRAM --help lists, every one of them, and no option the program does not have; and it has
# a section on the exit status.
set -uo pipefail
program=$1
page=$2
name=$(basename "$program")
failed=0
fail() {
    echo "FAIL $name: $*"
    failed=1
}

help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help) || fail "--help ended with $?"
# The options of --help: the words that begin its indented option lines ("  -o, --output <FILE>").
mapfile -t listed < <(sed -n 's/^  \(-[^ <,]*\(, --[^ <]*\)\?\).*/\1/p' <<<"$help" | tr ',' '\n' \
    | tr -d ' ' | sort -u)
[ ${#listed[@]} -gt 0 ] || fail "no options found in --help"

# The page as words: roff's escaped hyphens and font changes undone.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\c$//' "$page")
for option in "${listed[@]}"; do
    grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|$)" <<<"$text" \
        || fail "the page does not describe $option"
done
# Every long option the page names is one the program has.
for option in $(grep -oE -- '--[a-z][a-z-]*[a-z]' <<<"$text" | sort -u); do
    # From a string, not a pipe: grep -q ends at the first match, and the writer of a pipe
    # then dies of SIGPIPE, which pipefail would count as the option missing.
    grep -qxF -- "$option" <<<"$(printf '%s\n' "${listed[@]}")" \
        || fail "the page names $option, which --help does not list"
done
grep -q '^\.SH EXIT STATUS' "$page" || fail "the page has no EXIT STATUS section"
exit $failed
