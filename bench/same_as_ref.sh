#!/usr/bin/env bash
# Checks that a zorven build lists and marks exactly as a reference build does:
# `b` and `m` (with the whole list built, so that every word is marked) on the
# example books, on generated books and on random texts full of markup and of
# bytes that are no letters, each in Kamenicky and, with -u, in UTF-8, under Czech
# and English rules. The LW files, the marked files and the messages must be the
# same byte for byte.
#
#   same_as_ref.sh REFERENCE [ZORVEN]     (ZORVEN: default build/zorven)
# Settings from the environment: SIZE of the generated books in MB (default 2),
# OUT scratch directory (default bench/out/same).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
ref=${1:?usage: same_as_ref.sh REFERENCE [ZORVEN]}
new=${2:-$root/build/zorven}
size=${SIZE:-2}
out=${OUT:-$here/out/same}
mkdir -p "$out"
out=$(cd "$out" && pwd)
ref=$(cd "$(dirname "$ref")" && pwd)/$(basename "$ref")
new=$(cd "$(dirname "$new")" && pwd)/$(basename "$new")

utf8_of() {  # Kamenicky file -> UTF-8 file
  python3 "$here/to_utf8.py" "$1" "$2"
}

# Random texts: words of letters (Kamenicky or UTF-8 Czech ones), markup, zero
# bytes, broken UTF-8 and words far longer than a buffer, so that every kind of
# token meets every other and the refills of the input.
random_text() {  # seed, utf8 (0/1), file
  python3 - "$@" <<'EOF'
import random, sys
seed, utf8, name = int(sys.argv[1]), sys.argv[2] == "1", sys.argv[3]
rng = random.Random(seed)
czech = "áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮŽ"
kam = bytes([0xA0,0x87,0x83,0x82,0x88,0xA1,0xA4,0xA2,0xA9,0xA8,0x9F,0xA3,0x96,0x98,0x91,
             0x8F,0x80,0x85,0x90,0x89,0x8B,0xA5,0x95,0x9E,0x9B,0x86,0x97,0xA6,0x92])
def letter():
    if rng.random() < 0.7:
        return bytes([rng.choice(b"abcdefghijklmnopqrstuvwxyzABCXYZ@")])
    i = rng.randrange(len(czech))
    return czech[i].encode() if utf8 else kam[i:i + 1]
pieces = [b"\\", b"%", b"\n", b" ", b"\t", b"{", b"}", b"$", b"\x00", b"1", b"^^", b"~",
          b"\xc3", b"\xc4\x01", b"\xe2\x80\x9e", b"\x80", b"\xff", b"\\\\", b"\\%", b"\n\n"]
out = bytearray()
while len(out) < 300000:
    r = rng.random()
    if r < 0.5:
        out += b"".join(letter() for _ in range(rng.randrange(1, 12)))
    elif r < 0.502:
        out += b"".join(letter() for _ in range(rng.randrange(60000, 140000)))
    else:
        out += rng.choice(pieces)
open(name, "wb").write(bytes(out))
EOF
}

# The texts by the switches they are read with: Kamenicky or UTF-8 (with -u), Czech
# or English rules (-e).
czech=() english=() czech_u8=() english_u8=()
cases() {  # name, file, rules switch ("" or -e)
  local dir="$out/$1"
  mkdir -p "$dir"
  cp "$2" "$dir/text.tex"
  utf8_of "$dir/text.tex" "$dir/text-u8.tex"
  if [ "$3" = -e ]; then
    english+=("$dir/text.tex"); english_u8+=("$dir/text-u8.tex")
  else
    czech+=("$dir/text.tex"); czech_u8+=("$dir/text-u8.tex")
  fi
}

cases czech-example "$root/examples/czech/kapitola.tex" ""
cases english-example "$root/examples/english/chapter.tex" -e
for f in "$root"/examples/latex/*.tex; do cases "latex-$(basename "$f" .tex)" "$f" ""; done
for lang in cs en; do
  [ -s "$out/$lang-$size.tex" ] || python3 "$here/gen_tex.py" --lang $lang --size "$size" "$out/$lang-$size.tex"
  rules=""; [ $lang = en ] && rules=-e
  cases "generated-$lang" "$out/$lang-$size.tex" "$rules"
done
for seed in 1 2 3; do
  random_text $seed 0 "$out/random-$seed.tex"
  cases "random-$seed" "$out/random-$seed.tex" ""
  cases "random-$seed-english" "$out/random-$seed.tex" -e
  random_text $seed 1 "$out/random-u8-$seed.tex"
  czech_u8+=("$out/random-u8-$seed.tex")
done

# b and then m with the whole list, for each text, by both builds.
compare() {  # switches, files...
  local switches=$1; shift
  python3 "$root/tests/compare_binaries.py" --switches="$switches" "$ref" "$new" "$@"
}
status=0
compare "" "${czech[@]}" || status=1
compare -e "${english[@]}" || status=1
compare -u "${czech_u8[@]}" || status=1
compare "-e -u" "${english_u8[@]}" || status=1
[ $status = 0 ] && echo "all the same" || { echo "some differ"; exit 1; }
