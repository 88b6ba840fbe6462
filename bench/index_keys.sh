#!/bin/sh
# Times `zorven -u i` and `zorven -u -g i` on a generated index file of ENTRIES
# entries (default 200 000), RUNS times each (default 5), and prints the median
# wall time of each; `cat` of the same file is the floor.
set -eu
ZORVEN=${ZORVEN:-build/zorven}
ENTRIES=${ENTRIES:-200000}
RUNS=${RUNS:-5}
OUT=${OUT:-bench/out}
here=$(dirname "$0")
mkdir -p "$OUT"
idx="$OUT/index-$ENTRIES.idx"
[ -f "$idx" ] || python3 "$here/gen_idx.py" "$ENTRIES" "$idx"

median() {
  # The median of RUNS wall times of the command "$@", in seconds.
  i=0
  times=""
  while [ "$i" -lt "$RUNS" ]; do
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    times="$times $(echo "$end - $start" | bc)"
    i=$((i + 1))
  done
  echo $times | tr ' ' '\n' | sort -n | sed -n "$(( (RUNS + 1) / 2 ))p"
}

echo "index file: $idx ($ENTRIES entries, $(wc -c < "$idx") bytes)"
printf '%-24s %s s\n' "cat" "$(median sh -c "cat '$idx' > '$OUT/index.cat'")"
printf '%-24s %s s\n' "zorven -u i" "$(median "$ZORVEN" -u i "$idx")"
printf '%-24s %s s\n' "zorven -u -g i" "$(median "$ZORVEN" -u -g i "$idx")"
