#!/bin/sh
# Times orvo-sha256 (the export engine's file digest) against
# `openssl dgst -sha256` and `sha256sum` on one large file held in the page
# cache, in one hyperfine run, and prints the throughput ratios.
#
#   bench/sha256/run-benchmark.sh [BUILD_DIR [SIZE_MIB [FILE]]]
#
# BUILD_DIR defaults to ./build, SIZE_MIB to 2048; FILE (default: a file in
# $TMPDIR) is made with random bytes when it does not exist or has another
# size, and removed afterwards only when this script made it.
set -eu

build=${1:-build}
size_mib=${2:-2048}
file=${3:-}
tool="$build/bench/sha256/orvo-sha256"

[ -x "$tool" ] || { echo "run-benchmark: $tool is missing; build the orvo-sha256 target first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "run-benchmark: hyperfine is not installed" >&2; exit 1; }

made=""
if [ -z "$file" ]; then
    file=$(mktemp "${TMPDIR:-/tmp}/orvo-sha256-bench.XXXXXX")
    made=$file
fi
results=$(mktemp "${TMPDIR:-/tmp}/orvo-sha256-results.XXXXXX")
trap 'rm -f "$results" ${made:+"$made"}' EXIT

want=$((size_mib * 1048576))
have=$(stat -c %s "$file" 2>/dev/null || echo 0)
if [ "$have" -ne "$want" ]; then
    echo "Writing $size_mib MiB of random data to $file"
    head -c "$want" /dev/urandom > "$file"
fi
# Read once so that every command hashes from the page cache.
cat "$file" > /dev/null

# All three must agree before their times mean anything.
a=$("$tool" "$file" | cut -d' ' -f1)
b=$(openssl dgst -sha256 -r "$file" | cut -d' ' -f1)
c=$(sha256sum "$file" | cut -d' ' -f1)
if [ "$a" != "$b" ] || [ "$a" != "$c" ]; then
    echo "run-benchmark: digests differ: orvo $a, openssl $b, sha256sum $c" >&2
    exit 1
fi

hyperfine --warmup 1 --runs "${RUNS:-5}" --export-csv "$results" \
    -n orvo-sha256 "'$tool' '$file'" \
    -n openssl "openssl dgst -sha256 '$file'" \
    -n sha256sum "sha256sum '$file'"

awk -F, -v mib="$size_mib" '
    NR > 1 { mean[$1] = $2 }
    END {
        for (name in mean) printf "%-12s %8.3f s  %7.0f MiB/s\n", name, mean[name], mib / mean[name]
        printf "orvo-sha256 throughput vs openssl dgst: %.2fx\n", mean["openssl"] / mean["orvo-sha256"]
        printf "orvo-sha256 throughput vs sha256sum:    %.2fx\n", mean["sha256sum"] / mean["orvo-sha256"]
    }' "$results"
