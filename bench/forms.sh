#!/usr/bin/env bash
# Times `zorven -f b` (index forms from the installed Hunspell dictionaries) against
# `zorven b` on the same generated books, Czech with cs_CZ and English with en_US.
# Every figure is the median of RUNS whole runs, the two commands run in turn; see
# bench/README.md.
#
# Settings from the environment: ZORVEN (default build/zorven), SIZE (book size in
# MB, default 20), RUNS (default 5), OUT (scratch directory, default bench/out).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
zorven=${ZORVEN:-$root/build/zorven}
size=${SIZE:-20}
runs=${RUNS:-5}
out=${OUT:-$here/out}

if [ ! -x "$zorven" ]; then
  echo "forms.sh: no binary at $zorven; build it first or point ZORVEN at one" >&2
  exit 1
fi
zorven=$(cd "$(dirname "$zorven")" && pwd)/$(basename "$zorven")
mkdir -p "$out"
out=$(cd "$out" && pwd)
export LC_ALL=C DICPATH=

once() { python3 "$here/measure.py" --runs 1 --cwd "$out" "$@"; }
median() { sort -n | awk '{ w[NR] = $1 } END { print (NR % 2) ? w[(NR + 1) / 2] : (w[NR / 2] + w[NR / 2 + 1]) / 2 }'; }

printf '%-4s %-12s %8s %8s %8s %14s\n' lang command "b s" "-f b s" "x b" "forms filled"
for lang in cs en; do
  tex="$lang-$size.tex"
  [ -f "$out/$tex" ] || python3 "$here/gen_tex.py" --lang "$lang" --size "$size" "$out/$tex"
  opt=()
  [ "$lang" = en ] && opt=(-e)
  plain="" forms=""
  for ((i = 0; i < runs; i++)); do
    plain+="$(once -- "$zorven" "${opt[@]}" b "$lang-plain.lw" "$tex" | cut -d' ' -f1)"$'\n'
    forms+="$(once -- "$zorven" "${opt[@]}" -f b "$lang-forms.lw" "$tex" | cut -d' ' -f1)"$'\n'
  done
  tp=$(printf '%s' "$plain" | median)
  tf=$(printf '%s' "$forms" | median)
  filled=$(grep -ac $'^[^%].*   [^ \r]' "$out/$lang-forms.lw" || true)
  entries=$(grep -ac '^[^%]' "$out/$lang-forms.lw" || true)
  printf '%-4s %-12s %8.3f %8.3f %8.2f %14s\n' "$lang" "${opt[*]:-} -f b" "$tp" "$tf" \
    "$(awk -v a="$tf" -v b="$tp" 'BEGIN { print a / b }')" "$filled/$entries"
done
