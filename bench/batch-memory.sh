#!/usr/bin/env bash
# Peak memory and time of tavrelle-cli batch on LINES reading lines (a million by
# default) in each output format, as GNU time (Debian package time) measures them.
#   bench/batch-memory.sh [PROGRAM] [LINES]
set -euo pipefail
program=${1:-build/app/tavrelle-cli}
lines=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Increasing frequencies, readings with four decimals, every mode and lines without one.
awk -v n="$lines" 'BEGIN {
  srand(1); split(",,Ls,,Cs,,Cp", m, ","); print "freq,vrv,vrm,vz,mode"
  for (i = 0; i < n; i++)
    printf "%.5f,%.4f,%.4f,%.4f%s\n", 1 + i * 0.00003, rand(), 0.05 + rand(), 0.05 + rand(), \
      (i % 4 == 0 ? "" : "," m[2 * (i % 4) + 1])
}' > "$work/in.csv"

for format in csv json s1p; do
  /usr/bin/time -f "$format: %M KiB peak, %e s, %U s user" "$program" batch --format "$format" "$work/in.csv" \
    > /dev/null
done
