#!/usr/bin/env bash
# Times the two paths whose cost depends on the order and the size of what is read:
#   - reading an LW file of COUNT entries sorted, reversed and shuffled (`m` with an
#     empty TeX file, so the reading is nearly all of the run);
#   - `a -k` against `a` on a list of LIST words whose seen file holds SEEN words,
#     with a text of NEW words the list lacks (half of them seen before).
# Prints the best of RUNS wall times and the ratios. Same variables as compare.sh
# for ZORVEN, RUNS and OUT.
set -euo pipefail
cd "$(dirname "$0")/.."
ZORVEN="$(realpath "${ZORVEN:-build/zorven}")"
RUNS="${RUNS:-3}"
OUT="${OUT:-bench/out}/order"
COUNT="${COUNT:-1000000}"
SEEN="${SEEN:-800000}"
LIST="${LIST:-400000}"
NEW="${NEW:-400000}"
mkdir -p "$OUT"

best() {  # best wall time in seconds of the command, run RUNS times in $OUT
  python3 bench/measure.py --runs "$RUNS" --cwd "$OUT" -- "$@" | awk '{print $1}'
}

# Reading an LW file in any order.
if [ ! -s "$OUT/words.tex" ]; then
  python3 bench/gen_distinct.py --seed 7 --distinct "$COUNT" --words "$COUNT" "$OUT/words.tex"
fi
(cd "$OUT" && "$ZORVEN" -e b sorted words.tex 2>/dev/null)
: >"$OUT/empty.tex"
tac "$OUT/sorted.LW" >"$OUT/reversed.LW"
shuf --random-source=<(yes) "$OUT/sorted.LW" >"$OUT/shuffled.LW"
sorted=$(best "$ZORVEN" -e m sorted empty.tex)
reversed=$(best "$ZORVEN" -e m reversed empty.tex)
shuffled=$(best "$ZORVEN" -e m shuffled empty.tex)
printf 'read %d entries: sorted %s s, reversed %s s (x%.2f), shuffled %s s (x%.2f)\n' "$COUNT" \
  "$sorted" "$reversed" "$(echo "$reversed / $sorted" | bc -l)" "$shuffled" "$(echo "$shuffled / $sorted" | bc -l)"

# The seen merge of a -k: the seen file holds the list's words and as many deleted
# ones; the text brings NEW words the list lacks, half of them deleted before.
if [ ! -s "$OUT/seen-words.tex" ]; then
  python3 bench/gen_distinct.py --seed 8 --distinct $((SEEN + NEW / 2)) --words $((SEEN + NEW / 2)) \
    "$OUT/seen-words.tex"
fi
tr ' ' '\n' <"$OUT/seen-words.tex" >"$OUT/seen-words.txt"
head -n "$LIST" "$OUT/seen-words.txt" >"$OUT/list.tex"
head -n "$SEEN" "$OUT/seen-words.txt" >"$OUT/seen.tex"
sed -n "$((SEEN - NEW / 2 + 1)),\$p" "$OUT/seen-words.txt" >"$OUT/new.tex"
(cd "$OUT" && "$ZORVEN" -e b book list.tex 2>/dev/null && "$ZORVEN" -e b seenlist seen.tex 2>/dev/null)
cp "$OUT/book.LW" "$OUT/book.start"
cp "$OUT/seenlist.LW" "$OUT/book.LW.seen"
# Each run starts from the same list and seen file.
plain=$(best sh -c "cp book.start book.LW && $ZORVEN -e a book new.tex 2>/dev/null")
kept=$(best sh -c "cp book.start book.LW && cp seenlist.LW book.LW.seen && $ZORVEN -e -k a book new.tex 2>/dev/null")
printf 'a on %d words, %d new: %s s; a -k with %d seen: %s s (x%.2f)\n' "$LIST" "$NEW" "$plain" "$SEEN" \
  "$kept" "$(echo "$kept / $plain" | bc -l)"
