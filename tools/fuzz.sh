#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang in a build folder of
# their own (build-fuzz/ unless -B names another) and runs each once over its
# seeds. Given SECONDS, then fuzzes each harness (or those named) that long,
# one at a time, from a scratch copy of its seeds, and prints libFuzzer's
# figures; an input that fails is kept in the build folder's artifacts/.
#   tools/fuzz.sh [-B folder] [-j jobs] [SECONDS [HARNESS...]]
# Exits with 77, building nothing, where clang with libFuzzer is missing.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$src/build-fuzz
jobs=3
while getopts B:j: opt; do
  case $opt in
    B) build=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
seconds=${1:-0}
[ $# -gt 0 ] && shift

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' >"$scratch/probe.cpp"
if ! command -v clang++ >/dev/null || ! clang++ -fsanitize=fuzzer "$scratch/probe.cpp" -o "$scratch/probe" 2>/dev/null; then
  echo "Fuzz harnesses skipped: clang++ with libFuzzer was not found."
  exit 77
fi

# The harnesses' scratch files go with the rest when the script ends, even
# from a run that libFuzzer ends without tidying up.
export TMPDIR=$scratch

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S "$src" -B "$build" -DDEVAVEZ_FUZZ=ON -DDEVAVEZ_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_all
(cd "$build" && ctest --output-on-failure -j"$jobs")

[ "$seconds" -gt 0 ] || exit 0
if [ $# -eq 0 ]; then
  set -- $(ls "$src/tests/fuzz/seeds")
fi
mkdir -p "$build/artifacts"
failed=0
for name in "$@"; do
  corpus=$scratch/corpus-$name
  mkdir -p "$corpus"
  cp -L "$src/tests/fuzz/seeds/$name"/* "$corpus"/
  echo "== $name"
  "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$name-" "$corpus" >"$scratch/log" 2>&1 || failed=1
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|slowest_unit_time_sec|peak_rss_mb)|ERROR|SUMMARY|broken promise|Test unit written' \
    "$scratch/log" || true
done
exit $failed
