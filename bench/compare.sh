#!/usr/bin/env bash
# Times zorven against what a user would type instead, on generated books in
# Czech and English, with `cat` as the floor.  Every figure is the median of RUNS
# runs of a whole process (or pipeline), zorven and its rival run in turn; see
# bench/README.md.
#
# Settings from the environment:
#   ZORVEN    the binary              (default: build/zorven of this repository)
#   SIZE      book size in MB         (default: 20)
#   WORDS     words in the LW list    (default: 2000)
#   RUNS      runs of each command    (default: 5)
#   DISTINCT  distinct words of the random-order text (default: 1600000; 0: no such row)
#   OUT       scratch directory       (default: bench/out, ignored by git)
#   PARTS     all, or tex for the -l rows alone and the cat floor (default: all)
#   BOOKS     the directory of ../shared/bench-books/make.sh's books, for the UTF-8
#             rows on real text (cs-big.tex against cs-big-u8.tex); unset: no such rows
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
zorven=${ZORVEN:-$root/build/zorven}
size=${SIZE:-20}
words=${WORDS:-2000}
runs=${RUNS:-5}
distinct=${DISTINCT:-1600000}
out=${OUT:-$here/out}
parts=${PARTS:-all}
case "$parts" in
  all | tex) ;;
  *) echo "compare.sh: PARTS must be all or tex, not $parts" >&2; exit 1 ;;
esac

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

once() { python3 "$here/measure.py" --runs 1 --cwd "$out" "$@"; }

# The median wall time of "wall rss" lines on the standard input, and the largest peak.
median() {
  sort -n | awk '{ w[NR] = $1; if ($2 > m || NR == 1) m = $2 }
    END { printf "%.4f %d\n", (NR % 2) ? w[(NR + 1) / 2] : (w[NR / 2] + w[NR / 2 + 1]) / 2, m }'
}

# Runs the measure.py arguments before a lone --- and those after it RUNS times each,
# one after the other in turn, and sets ta and tb to "median-wall peak-rss" of each.
alternate() {
  local a=() b=() w i ra="" rb="" second=0
  for w in "$@"; do
    if [ "$w" = --- ]; then second=1
    elif [ $second = 0 ]; then a+=("$w")
    else b+=("$w"); fi
  done
  for ((i = 0; i < runs; i++)); do
    ra+="$(once "${a[@]}")"$'\n'
    [ ${#b[@]} -eq 0 ] || rb+="$(once "${b[@]}")"$'\n'
  done
  ta=$(printf '%s' "$ra" | median)
  tb=$(printf '%s' "$rb" | median)
}

# The letter bytes of the Czech rules: A-Za-z and the Kamenicky letters, written
# as octal escapes for tr and as \x escapes for a Perl character class.
kamenicky="240 207 203 202 210 241 244 242 251 250 237 226 243 230 221 217 200 205 220 211 213 245 225 236 233 206 246 227 222"
tr_cs='A-Za-z'
pl_cs='A-Za-z'
for o in $kamenicky; do
  tr_cs+="\\$o"
  pl_cs+=$(printf '\\x%02x' "$((8#$o))")
done

# Marks every word of the LW list (file in $LW) with one regex; a word is bounded by
# bytes outside the letter class in $LETTERS. With TRIE set the regex is the words'
# prefix tree, (?:a(?:b|c)|d...), as Perl's own optimisation of an alternation
# stops above some 15 000 words; else it is the plain alternation.
perl_mark='BEGIN {
  open my $f, "<", $ENV{LW} or die "$ENV{LW}: $!\n";
  while (<$f>) {
    s/\r?\n\z//;
    next if /^\s*%/;
    my @field = split " ";      # word, then the index form if there is one
    $index{$field[0]} = $field[1] // $field[0] if @field;
  }
  my $alt;
  if ($ENV{TRIE}) {
    my %tree;
    for my $w (keys %index) { my $n = \%tree; $n = ($n->{$_} //= {}) for split //, $w; $n->{""} = 1; }
    my $node;
    $node = sub {
      my ($n) = @_;
      my @alt = map { quotemeta($_) . $node->($n->{$_}) } sort grep { $_ ne "" } keys %$n;
      return "" unless @alt;
      my $re = @alt == 1 ? $alt[0] : "(?:" . join("|", @alt) . ")";
      return exists $n->{""} ? "(?:$re)?" : $re;
    };
    $alt = $node->(\%tree);
  } else {
    $alt = join "|", map quotemeta, sort { length $b <=> length $a || $a cmp $b } keys %index;
  }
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
    x = (r == "") ? "-" : sprintf("%.3f", w / r)
    printf "%-4s %-40s %8.3f %8.1f %8s %9s\n", l, c, w, w / f, x, m }')")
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
  z="zorven ${opt[*]:+${opt[*]} }"
  printf '%% no words\n' >"$out/empty.lw"
  echo "timing $lang..." >&2
  if [ "$parts" = tex ]; then
    alternate --stdout "$out/$lang.copy" -- cat "$out/$tex"
    fw=${ta%% *}
    row "$lang" "cat FILE > OUT" "$ta" "$fw" ""
    continue
  fi

  alternate --stdout "$out/$lang.copy" -- cat "$out/$tex" \
        --- -- "$zorven" "${opt[@]}" m empty.lw "$tex"
  floor=$ta; scan=$tb
  fw=${floor%% *}
  alternate -- "$zorven" "${opt[@]}" b "$lang-built.lw" "$tex" \
        --- --stdin "$out/$tex" --stdout "$out/$lang.tr-words" -- tr -cs "$tr_set" '\n' :: sort -u
  b=$ta; tr_sort=$tb
  alternate -- "$zorven" "${opt[@]}" m "$lw" "$tex" \
        --- --stdin "$out/$tex" --stdout "$out/$lang.perl-new" -- \
            env LW="$out/$lw" LETTERS="$letters" perl -pe "$perl_mark"
  m=$ta; perl=$tb
  marks_small="marks added: zorven m $(($(marks "$out/$lang-$size.new") - $(marks "$out/$tex"))), perl $(($(marks "$out/$lang.perl-new") - $(marks "$out/$tex")))"
  alternate -- "$zorven" "${opt[@]}" m "$lang-built.lw" "$tex" \
        --- --stdin "$out/$tex" --stdout "$out/$lang.perl-new" -- \
            env TRIE=1 LW="$out/$lang-built.lw" LETTERS="$letters" perl -pe "$perl_mark"
  mf=$ta; perl_trie=$tb
  listed=$(($(grep -c '' "$out/$lang-built.lw") - 2))

  row "$lang" "cat FILE > OUT" "$floor" "$fw" ""
  row "$lang" "${z}m (no words listed)" "$scan" "$fw" "$fw"
  row "$lang" "${z}b" "$b" "$fw" "${tr_sort%% *}"
  row "$lang" "tr -cs | sort -u" "$tr_sort" "$fw" ""
  row "$lang" "${z}m ($words words)" "$m" "$fw" "${perl%% *}"
  row "$lang" "perl -pe s/(alt)/.../g" "$perl" "$fw" ""
  row "$lang" "${z}m ($listed words, the whole list)" "$mf" "$fw" "${perl_trie%% *}"
  row "$lang" "perl -pe s/(prefix tree)/.../g" "$perl_trie" "$fw" ""

  notes+=("$lang: $(wc -c <"$out/$tex") bytes; zorven b listed $listed words, tr|sort -u $(grep -c '' "$out/$lang.tr-words") lines;" \
          "   $marks_small;" \
          "   whole list: zorven m $(($(marks "$out/$lang-$size.new") - $(marks "$out/$tex"))), perl $(($(marks "$out/$lang.perl-new") - $(marks "$out/$tex")))")
done

# Many distinct words in random order: the cost of the list itself.
if [ "$parts" = all ] && [ "$distinct" -gt 0 ]; then
  dtex=distinct-$distinct.tex
  if [ ! -s "$out/$dtex" ]; then
    echo "generating $dtex ($distinct distinct words)..." >&2
    python3 "$here/gen_distinct.py" --distinct "$distinct" --words $((distinct * 27 / 16)) "$out/$dtex"
  fi
  echo "timing $distinct distinct words..." >&2
  alternate -- "$zorven" -e b distinct-built.lw "$dtex" \
        --- --stdin "$out/$dtex" --stdout "$out/distinct.tr-words" -- tr -cs 'A-Za-z' '\n' :: sort -u
  row "dist" "zorven -e b ($distinct distinct)" "$ta" "$fw" "${tb%% *}"
  row "dist" "tr -cs | sort -u" "$tb" "$fw" ""
  notes+=("dist: $(wc -c <"$out/$dtex") bytes; zorven b listed $(($(grep -c '' "$out/distinct-built.lw") - 2)) words, tr|sort -u $(grep -c '' "$out/distinct.tr-words") lines")
fi

# The Czech book and list again in UTF-8: with -u, b and m against their figures on
# the Kamenicky originals (x rival = UTF-8 time / Kamenicky time).
utf8_of() {  # Kamenicky file -> UTF-8 file
  python3 "$here/to_utf8.py" "$1" "$2"
}
if [ "$parts" = all ]; then
  utex=cs-$size-utf8.tex
  ulw=cs-$size-$words-utf8.lw
  [ -s "$out/$utex" ] || utf8_of "$out/cs-$size.tex" "$out/$utex"
  [ -s "$out/$ulw" ] || utf8_of "$out/cs-$size-$words.lw" "$out/$ulw"
  echo "timing cs in UTF-8..." >&2
  alternate -- "$zorven" -u b "cs-built-utf8.lw" "$utex" --- -- "$zorven" b "cs-built.lw" "cs-$size.tex"
  row "cs8" "zorven -u b (UTF-8)" "$ta" "$fw" "${tb%% *}"
  alternate -- "$zorven" -u m "$ulw" "$utex" --- -- "$zorven" m "cs-$size-$words.lw" "cs-$size.tex"
  row "cs8" "zorven -u m (UTF-8)" "$ta" "$fw" "${tb%% *}"
fi

# The same on the Czech book of real text and its UTF-8 twin, linked into the
# scratch directory (so that the marked books are written there), with a list of
# WORDS words of the book.
books=${BOOKS:-}
if [ "$parts" = all ] && [ -n "$books" ]; then
  for f in cs-big.tex cs-big-u8.tex; do
    [ -s "$books/$f" ] || { echo "compare.sh: no $books/$f (run ../shared/bench-books/make.sh)" >&2; exit 1; }
    ln -sf "$books/$f" "$out/real-$f"
  done
  rlw=real-cs-big-$words.lw
  [ -s "$out/$rlw" ] || python3 "$here/gen_lw.py" --lang cs --count "$words" --tex "$books/cs-big.tex" "$out/$rlw"
  [ -s "$out/real-cs-big-$words-utf8.lw" ] || utf8_of "$out/$rlw" "$out/real-cs-big-$words-utf8.lw"
  echo "timing cs-big in UTF-8..." >&2
  alternate -- "$zorven" -u b real-built-utf8.lw real-cs-big-u8.tex --- -- "$zorven" b real-built.lw real-cs-big.tex
  row "cs8" "zorven -u b (cs-big-u8 / cs-big)" "$ta" "$fw" "${tb%% *}"
  alternate -- "$zorven" -u m "real-cs-big-$words-utf8.lw" real-cs-big-u8.tex \
        --- -- "$zorven" m "$rlw" real-cs-big.tex
  row "cs8" "zorven -u m (cs-big-u8 / cs-big)" "$ta" "$fw" "${tb%% *}"
fi

# TeX-aware scanning: -l b and -l m against b and m on the same books (x rival = the
# time with -l / the time without), and -l m with phrases against -l m without.
for lang in cs en; do
  if [ "$lang" = cs ]; then opt=(); else opt=(-e); fi
  echo "timing $lang with -l..." >&2
  alternate -- "$zorven" "${opt[@]}" -l b "$lang-built-l.lw" "$lang-$size.tex" \
        --- -- "$zorven" "${opt[@]}" b "$lang-built.lw" "$lang-$size.tex"
  row "$lang" "zorven ${opt[*]:+${opt[*]} }-l b" "$ta" "$fw" "${tb%% *}"
  alternate -- "$zorven" "${opt[@]}" -l m "$lang-$size-$words.lw" "$lang-$size.tex" \
        --- -- "$zorven" "${opt[@]}" m "$lang-$size-$words.lw" "$lang-$size.tex"
  row "$lang" "zorven ${opt[*]:+${opt[*]} }-l m ($words words)" "$ta" "$fw" "${tb%% *}"
  # The same words and 500 phrases against the words alone.
  plw=$lang-$size-$words-phrases.lw
  if [ ! -s "$out/$plw" ]; then
    echo "generating $plw ($words words, 500 phrases)..." >&2
    python3 "$here/gen_lw.py" --lang "$lang" --count "$words" --phrases 500 --tex "$out/$lang-$size.tex" \
      "$out/$plw"
  fi
  alternate -- "$zorven" "${opt[@]}" -l m "$plw" "$lang-$size.tex" \
        --- -- "$zorven" "${opt[@]}" -l m "$lang-$size-$words.lw" "$lang-$size.tex"
  row "$lang" "zorven ${opt[*]:+${opt[*]} }-l m (+500 phrases)" "$ta" "$fw" "${tb%% *}"
done

echo
printf '%-4s %-40s %8s %8s %8s %9s\n' lang command "wall s" "x cat" "x rival" "peak MB"
printf '%s\n' "${rows[@]}"
echo
echo "median of $runs runs each, zorven and its rival in turn; x rival = zorven time / the"
echo "command below it (no-words row: / cat; cs8 rows: the time with -u on the UTF-8 book /"
echo "the time on the Kamenicky book; -l rows: the time with -l / the time without); fw = the"
echo "cat row of the last language"
printf '%s\n' "${notes[@]}"
