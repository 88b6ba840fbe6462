#!/usr/bin/env bash
# Times zorven against what a user would type instead, on generated books in
# Czech and English, with `cat` as the floor.  Every figure is the best of RUNS
# runs of a whole process (or pipeline); see bench/README.md.
#
# Settings from the environment:
#   ZORVEN  the binary            (default: build/zorven of this repository)
#   SIZE    book size in MB       (default: 20)
#   WORDS   words in the LW list  (default: 2000)
#   RUNS    runs of each command  (default: 3)
#   OUT     scratch directory     (default: bench/out, ignored by git)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
zorven=${ZORVEN:-$root/build/zorven}
size=${SIZE:-20}
words=${WORDS:-2000}
runs=${RUNS:-3}
out=${OUT:-$here/out}

if [ ! -x "$zorven" ]; then
  echo "compare.sh: no binary at $zorven" >&2
  echo "  build it first:  cmake -S . -B build && cmake --build build --target zorven" >&2
  echo "  or point ZORVEN at one." >&2
  exit 1
fi
zorven=$(cd "$(dirname "$zorven")" && pwd)/$(basename "$zorven")
mkdir -p "$out"
out=$(cd "$out" && pwd)
export LC_ALL=C

measure() { python3 "$here/measure.py" --runs "$runs" --cwd "$out" "$@"; }

# The letter bytes of the Czech rules: A-Za-z and the Kamenicky letters, written
# as octal escapes for tr and as \x escapes for a Perl character class.
kamenicky="240 207 203 202 210 241 244 242 251 250 237 226 243 230 221 217 200 205 220 211 213 245 225 236 233 206 246 227 222"
tr_cs='A-Za-z'
pl_cs='A-Za-z'
for o in $kamenicky; do
  tr_cs+="\\$o"
  pl_cs+=$(printf '\\x%02x' "$((8#$o))")
done

# Marks every word of the LW list (file in $LW) with one alternation regex; a word
# is bounded by bytes outside the letter class in $LETTERS.
perl_mark='BEGIN {
  open my $f, "<", $ENV{LW} or die "$ENV{LW}: $!\n";
  while (<$f>) {
    s/\r?\n\z//;
    next if /^\s*%/;
    my @field = split " ";      # word, then the index form if there is one
    $index{$field[0]} = $field[1] // $field[0] if @field;
  }
  my $alt = join "|", map quotemeta, sort { length $b <=> length $a || $a cmp $b } keys %index;
  my $c = $ENV{LETTERS};
  $re = qr/(?<![$c])($alt)(?![$c])/;
}
s/$re/$1\\index{$index{$1}}/g;'

marks() { grep -o '\\index{' "$1" | wc -l; }
mb() { awk -v k="$1" 'BEGIN { if (k < 0) printf "<=%.1f", -k / 1024; else printf "%.1f", k / 1024 }'; }

rows=()
notes=()
row() {  # lang, command label, "wall rss", floor wall, rival wall ("" for none)
  local wall rss
  read -r wall rss <<<"$3"
  rows+=("$(awk -v l="$1" -v c="$2" -v w="$wall" -v f="$4" -v r="$5" -v m="$(mb "$rss")" 'BEGIN {
    x = (r == "") ? "-" : sprintf("%.2f", w / r)
    printf "%-4s %-26s %8.3f %8.1f %8s %9s\n", l, c, w, w / f, x, m }')")
}

for lang in cs en; do
  tex=$lang-$size.tex
  lw=$lang-$size-$words.lw
  if [ ! -s "$out/$tex" ]; then
    echo "generating $tex ($size MB)..." >&2
    python3 "$here/gen_tex.py" --lang "$lang" --size "$size" "$out/$tex"
  fi
  if [ ! -s "$out/$lw" ]; then
    echo "generating $lw ($words words)..." >&2
    python3 "$here/gen_lw.py" --lang "$lang" --count "$words" --tex "$out/$tex" "$out/$lw"
  fi
  if [ "$lang" = cs ]; then
    opt=(); tr_set=$tr_cs; letters=$pl_cs
  else
    opt=(-e); tr_set='A-Za-z'; letters='A-Za-z'
  fi
  echo "timing $lang..." >&2

  floor=$(measure --stdout "$out/$lang.copy" -- cat "$out/$tex")
  fw=${floor%% *}
  b=$(measure -- "$zorven" "${opt[@]}" b "$lang-built.lw" "$tex")
  tr_sort=$(measure --stdin "$out/$tex" --stdout "$out/$lang.tr-words" -- \
    tr -cs "$tr_set" '\n' :: sort -u)
  m=$(measure -- "$zorven" "${opt[@]}" m "$lw" "$tex")
  perl=$(LW=$out/$lw LETTERS=$letters measure --stdin "$out/$tex" --stdout "$out/$lang.perl-new" -- \
    perl -pe "$perl_mark")

  row "$lang" "cat FILE > OUT" "$floor" "$fw" ""
  row "$lang" "zorven ${opt[*]:+${opt[*]} }b" "$b" "$fw" "${tr_sort%% *}"
  row "$lang" "tr -cs | sort -u" "$tr_sort" "$fw" ""
  row "$lang" "zorven ${opt[*]:+${opt[*]} }m ($words words)" "$m" "$fw" "${perl%% *}"
  row "$lang" "perl -pe s/(alt)/.../g" "$perl" "$fw" ""

  listed=$(($(grep -c '' "$out/$lang-built.lw") - 2))
  notes+=("$lang: $(wc -c <"$out/$tex") bytes; zorven b listed $listed words, tr|sort -u $(grep -c '' "$out/$lang.tr-words") lines;" \
          "   marks added: zorven m $(($(marks "$out/$lang-$size.new") - $(marks "$out/$tex"))), perl $(($(marks "$out/$lang.perl-new") - $(marks "$out/$tex")))")
done

# The Czech book and list again in UTF-8: with -u, b and m against their figures on
# the Kamenicky originals (x rival = UTF-8 time / Kamenicky time).
utf8_of() {  # Kamenicky file -> UTF-8 file
  python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
from gen_tex import KAMENICKY
back = {v: k.encode() for k, v in KAMENICKY.items()}
data = open(sys.argv[2], "rb").read()
open(sys.argv[3], "wb").write(b"".join(back.get(b, bytes([b])) for b in data))
' "$here" "$1" "$2"
}
utex=cs-$size-utf8.tex
ulw=cs-$size-$words-utf8.lw
[ -s "$out/$utex" ] || utf8_of "$out/cs-$size.tex" "$out/$utex"
[ -s "$out/$ulw" ] || utf8_of "$out/cs-$size-$words.lw" "$out/$ulw"
echo "timing cs in UTF-8..." >&2
kb=$(measure -- "$zorven" b "cs-built.lw" "cs-$size.tex")
ub=$(measure -- "$zorven" -u b "cs-built-utf8.lw" "$utex")
km=$(measure -- "$zorven" m "cs-$size-$words.lw" "cs-$size.tex")
um=$(measure -- "$zorven" -u m "$ulw" "$utex")
row "cs8" "zorven -u b (UTF-8)" "$ub" "$fw" "${kb%% *}"
row "cs8" "zorven -u m (UTF-8)" "$um" "$fw" "${km%% *}"

echo
printf '%-4s %-26s %8s %8s %8s %9s\n' lang command "wall s" "x cat" "x rival" "peak MB"
printf '%s\n' "${rows[@]}"
echo
echo "best of $runs runs each; x rival = zorven time / the command below it"
echo "(cs8 rows: x rival = the time with -u on the UTF-8 book / the time on the Kamenicky book)"
printf '%s\n' "${notes[@]}"
