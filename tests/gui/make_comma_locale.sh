#!/usr/bin/env bash
# make_comma_locale.sh FOLDER: builds the Hungarian UTF-8 locale (decimal comma) into FOLDER,
# for tests run with LOCPATH=FOLDER and LC_ALL=hu_HU.UTF-8; the machine need not have it.
set -euo pipefail
folder=$1
mkdir -p "$folder"
# localedef exits 1 on mere warnings; the locale is there all the same.
localedef -i hu_HU -f UTF-8 "$folder/hu_HU.UTF-8" || test -e "$folder/hu_HU.UTF-8/LC_NUMERIC"
