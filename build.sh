#!/usr/bin/env bash
# Installs what is missing (Debian 12 packages), builds, and runs one thing:
#   ./build.sh run [bmptrace|bmpraster]   start a program (bmptrace when none is named)
#   ./build.sh test                       the whole test suite
#   ./build.sh sanitize                   the whole test suite under AddressSanitizer + UBSan
#   ./build.sh bench                      the benchmark (prints figures, passes or fails nothing)
#   ./build.sh fuzz [SECONDS]             the libFuzzer targets (clang), 60 s each by default
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-translations-l10n libgtest-dev
    fonts-dejavu-core valgrind)

install_missing() {
    local wanted=("${packages[@]}" "$@") missing=() p
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure BUILD_DIR [CMAKE ARGS...], then build everything in it
build() {
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

run_tests() {
    local dir=$1
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" -j "$jobs" --output-on-failure \
        --no-tests=error --timeout 600
}

command=${1:-run}
case "$command" in
run)
    program=${2:-bmptrace}
    case "$program" in bmptrace | bmpraster) ;; *)
        echo "usage: $0 run [bmptrace|bmpraster]" >&2
        exit 2
        ;;
    esac
    install_missing
    build "$root/build"
    exec "$root/build/$program/$program"
    ;;
test)
    install_missing
    build "$root/build"
    run_tests "$root/build"
    ;;
sanitize)
    install_missing
    build "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DBMPGCODE_SANITIZE=ON
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} \
    LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
        run_tests "$root/build-sanitize"
    ;;
bench)
    install_missing
    build "$root/build" -DCMAKE_BUILD_TYPE=Release
    QT_QPA_PLATFORM=offscreen "$root/build/bench/bench" "${@:2}"
    ;;
fuzz)
    install_missing clang libclang-rt-14-dev
    # Only the fuzz targets: the libraries they test are built instrumented for them, which
    # the programs in the same folder could not link.
    cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBMPGCODE_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build "$root/build-fuzz" -j "$jobs" --target load_generate_fuzzer
    "$root/fuzz/run-fuzzers" "$root/build-fuzz" "${2:-60}"
    ;;
*)
    sed -n '2,8p' "$0" >&2
    exit 2
    ;;
esac
