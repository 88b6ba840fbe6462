// The TeX-aware scanner: which words of a TeX fragment it finds, and where the
// marks go when every word it finds is listed.
#include "tex/texscan.h"

#include <gtest/gtest.h>

#include <map>
#include <deque>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "charclass.h"
#include "tex_scan_fixture.h"

using namespace std::string_literals;

namespace {

// The names of control words are found eight bytes at a time: every byte value at
// every place, and mixed bytes, against a count a byte at a time.
TEST(ControlWordNames, EightBytesAtATimeCountTheLeadingAsciiLetters) {
  // The slow count that the fast one is checked against. The test count < 8 comes first, so
  // bytes[8] is never read, and a result of 8 means that all eight bytes are letters.
  auto leading_letters = [](const unsigned char* bytes) {
    unsigned count = 0;
    while (count < 8 && is_ascii_letter(bytes[count])) ++count;
    return count;
  };
  auto check = [&](const unsigned char* bytes) {
    std::uint64_t eight = 0;
    // Going from bytes[7] down to bytes[0] leaves the first byte of the text in the lowest eight
    // bits, whatever the byte order of the machine. For "ab......" the value ends in 'b' << 8 |
    // 'a', so "leading" means counting from the low end of the number.
    for (int k = 7; k >= 0; --k) eight = eight << 8 | bytes[k];
    // The length 8 is given to the message's string because the bytes have no terminating zero,
    // and one of them may itself be zero.
    EXPECT_EQ(ascii_letters_before_other(eight), leading_letters(bytes))
        << std::string(reinterpret_cast<const char*>(bytes), 8);
  };
  // The three bases consist of letters alone, and the last one holds the edges of both ranges, a,
  // z, A and Z. So the one replaced byte decides the result: with '[' at place 3 the count is 3,
  // with any letter there it is 8.
  for (const char* base : {"abcdefgh", "ABCDEFGH", "zZaAyYbB"}) {
    for (int place = 0; place < 8; ++place) {
      for (int value = 0; value < 256; ++value) {
        unsigned char bytes[8];
        std::memcpy(bytes, base, 8);
        bytes[place] = static_cast<unsigned char>(value);
        check(bytes);
      }
    }
  }
  // A fixed start value makes each run test the same bytes, so a failure can be repeated. The
  // unsigned arithmetic wraps at 64 bits, which this generator relies on.
  std::uint64_t state = 12345;
  for (int i = 0; i < 100000; ++i) {
    unsigned char bytes[8];
    for (unsigned char& byte : bytes) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      // The top byte is taken because the low bits of such a generator repeat after short periods.
      const unsigned pick = static_cast<unsigned>(state >> 56);
      // 160 of the 256 values become small letters, the others stay as they are and lie above
      // ASCII. With five letters in eight, longer runs of leading letters come up as well as short
      // ones; all eight are letters in about 2 of 100 rounds.
      byte = static_cast<unsigned char>(pick < 160 ? 'a' + pick % 26 : pick);
    }
    check(bytes);
  }
}

// Each row is one rule: the fragment, the words of its typeset text, and the marked
// copy. Marks are \index{word}.
const std::vector<TexCase>& tex_cases() {
  // The big inputs are static like the table that uses them, so they are built once, at the first
  // call. The 100000 braces must neither exhaust the stack nor lose count: the row that uses them
  // expects the word in the middle and the one behind the closing braces to be marked as usual.
  static const std::string deep_braces(100000, '{');
  static const std::string deep_closes(100000, '}');
  // A lambda called on the spot lets a const string be filled by a loop. Each of the 20000 pieces
  // opens an option that is never closed, with the next \begin inside it, so the row expects no
  // words and an unchanged copy.
  static const std::string deep_listings = [] {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "\\begin{lstlisting}[";
    return text;
  }();
  // 65531 is 65536 - 5, so five bytes of whatever follows still fall into the first block. Of
  // "a\index{x}" these are a, \, i, n and d; of "abcdefgh" they are abcde; and in "abcde\nfg" the
  // word ends exactly with the block, its line end being the first byte of the next.
  static const std::string edge_of_buffer(65531, ' ');  // "\\index" crosses the 64 KiB read
  // The fields are the row's name, the input, the words in the order found, and the marked copy.
  // The words and the marks can differ: a word repeated in a title is listed twice but marked
  // once, and a word with an index command right behind it is listed without getting a mark. Words
  // with accents made by control sequences are not listed at all. The row about \bye also expects
  // the \r\n of its input to come out as \n.
  static const std::vector<TexCase> cases = {
      {"running text", "Hello \\emph{world}.", {"Hello", "world"},
       "Hello\\index{Hello} \\emph{world}.\\index{world}"},
      {"a mark behind punctuation and the braces of text commands, up to the line end",
       "Why? \\emph{\\textbf{leaf}}\n; \\uv{tree}: x.5 y;", {"Why", "leaf", "tree", "x", "y"},
       "Why?\\index{Why} \\emph{\\textbf{leaf}}\\index{leaf}\n; \\uv{tree}:\\index{tree} "
       "x\\index{x}.5 y;\\index{y}"},
      {"a group and an option are no text command's braces", "{\\it leaf}. \\item[leaf]. x",
       {"leaf", "leaf", "x"}, "{\\it leaf\\index{leaf}}. \\item[leaf]\\index{leaf}. x\\index{x}"},
      {"the author's index command behind the braces", "\\emph{leaf}\\index{leaf!green} x",
       {"leaf", "x"}, "\\emph{leaf}\\index{leaf!green} x\\index{x}"},
      {"control words end at a non-letter, which is read", "\\bf\\it x \\foo%c\ny \\let\\a\\b z",
       {"x", "y", "z"}, "\\bf\\it x\\index{x} \\foo%c\ny\\index{y} \\let\\a\\b z\\index{z}"},
      {"control symbols", "\\\\a \\%b \\ c", {"a", "b", "c"},
       "\\\\a\\index{a} \\%b\\index{b} \\ c\\index{c}"},
      {"the preamble holds no text",
       "\\documentclass[11pt,twoside]{book}\n\\usepackage{x}\nword\n\\begin{document}\nText",
       {"Text"},
       "\\documentclass[11pt,twoside]{book}\n\\usepackage{x}\nword\n\\begin{document}\nText\\index{Text}"},
      {"a file without \\documentclass is all body", "Text \\begin{document} more",
       {"Text", "more"}, "Text\\index{Text} \\begin{document} more\\index{more}"},
      {"labels and references, subfig's too", "\\label(Sub){fig:a} and \\subref*{fig:b} so",
       {"and", "so"}, "\\label(Sub){fig:a} and\\index{and} \\subref*{fig:b} so\\index{so}"},
      {"nothing after \\end{document}", "a \\end{document} b", {"a"},
       "a\\index{a} \\end{document} b"},
      {"the rest after \\bye is copied as it stands",
       "a \\bye b {\\verb|c| $ \\begin{verbatim}\n%d\r\n\\end{document}} e", {"a"},
       "a\\index{a} \\bye b {\\verb|c| $ \\begin{verbatim}\n%d\n\\end{document}} e"},
      {"a title open at \\bye is marked at its end", "\\section{a \\bye b} a", {"a"},
       "\\section{a \\bye b}\\index{a} a"},
      {"inline and display math", "a $x + \\mathsf{iseven}$ b $$y$$ c \\(z\\) d \\[w\\] e",
       {"a", "b", "c", "d", "e"},
       "a\\index{a} $x + \\mathsf{iseven}$ b\\index{b} $$y$$ c\\index{c} \\(z\\) d\\index{d} "
       "\\[w\\] e\\index{e}"},
      {"math inside text inside math", "$a \\text{ if $b$ c} d$ e", {"e"},
       "$a \\text{ if $b$ c} d$ e\\index{e}"},
      {"math environments", "\\begin{align*} x &= y \\end{align*} a \\begin{alignat}{2} z "
       "\\end{alignat} b", {"a", "b"},
       "\\begin{align*} x &= y \\end{align*} a\\index{a} \\begin{alignat}{2} z \\end{alignat} "
       "b\\index{b}"},
      {"\\verb and its delimiters", "\\verb;\\begin{document}; a \\verb*|x y| b", {"a", "b"},
       "\\verb;\\begin{document}; a\\index{a} \\verb*|x y| b\\index{b}"},
      {"URLs and \\href's first argument", "\\url{http://www.x.ch/%20} \\href{http://y}{link text}",
       {"link", "text"},
       "\\url{http://www.x.ch/%20} \\href{http://y}{link\\index{link} text}\\index{text}"},
      {"verbatim environments", "\\begin{verbatim}\nx \\end{itemize} y\n\\end{verbatim} a "
       "\\begin{lstlisting}[language=C]\nint\n\\end{lstlisting} b",
       {"a", "b"},
       "\\begin{verbatim}\nx \\end{itemize} y\n\\end{verbatim} a\\index{a} "
       "\\begin{lstlisting}[language=C]\nint\n\\end{lstlisting} b\\index{b}"},
      {"short verbatim", "\\MakeShortVerb{\\|} |x| a \\DeleteShortVerb{\\|} |b|", {"a", "b"},
       "\\MakeShortVerb{\\|} |x| a\\index{a} \\DeleteShortVerb{\\|} |b\\index{b}|"},
      {"names, keys and references",
       "\\label{mathfonts} \\cref{lem:s1-encode-decode} \\cite[p.~5]{knuth} "
       "\\setcounter{chapter}{4} \\input{opt-no-bastard} \\include{appendix} a",
       {"a"},
       "\\label{mathfonts} \\cref{lem:s1-encode-decode} \\cite[p.~5]{knuth} "
       "\\setcounter{chapter}{4} \\input{opt-no-bastard} \\include{appendix} a\\index{a}"},
      {"\\begin and \\end with column specs", "\\begin{tabular}{@{}ccl@{}} a & b \\\\ \\end{tabular}",
       {"a", "b"}, "\\begin{tabular}{@{}ccl@{}} a\\index{a} & b\\index{b} \\\\ \\end{tabular}"},
      {"definitions", "\\def\\beglink#1{x} \\newcommand{\\foo}[1]{y} \\let\\apfunc\\mapfunc "
       "\\noindent\\hspace{2em}a",
       {"a"},
       "\\def\\beglink#1{x} \\newcommand{\\foo}[1]{y} \\let\\apfunc\\mapfunc "
       "\\noindent\\hspace{2em}a\\index{a}"},
      {"existing index entries", "\\index{rational numbers!dyadic} \\indexdef{trees|see{x}} a",
       {"a"}, "\\index{rational numbers!dyadic} \\indexdef{trees|see{x}} a\\index{a}"},
      {"options are no text, but \\item's label", "\\node[circle,fill] \\item[label] a",
       {"label", "a"}, "\\node[circle,fill] \\item[label]\\index{label} a\\index{a}"},
      {"options after \\\\ and on the next line", "a\\\\[2pt] b \\\\\n[3pt] c",
       {"a", "b", "c"}, "a\\index{a}\\\\[2pt] b\\index{b} \\\\\n[3pt] c\\index{c}"},
      {"pictures", "\\begin{tikzpicture}[xscale=2] \\node {x}; \\end{tikzpicture} a "
       "\\tikz \\draw (0,0) -- (1,1); b \\tikz{\\node{y};} c",
       {"a", "b", "c"},
       "\\begin{tikzpicture}[xscale=2] \\node {x}; \\end{tikzpicture} a\\index{a} "
       "\\tikz \\draw (0,0) -- (1,1); b\\index{b} \\tikz{\\node{y};} c\\index{c}"},
      {"titles are marked behind their command", "\\section{Binary trees}\\label{s} a",
       {"Binary", "trees", "a"},
       "\\section{Binary trees}\\index{Binary}\\index{trees}\\label{s} a\\index{a}"},
      {"short and starred titles, nested text", "\\subsection*[Short]{Long \\emph{form}} a",
       {"Short", "Long", "form", "a"},
       "\\subsection*[Short]{Long \\emph{form}}\\index{Short}\\index{Long}\\index{form} a\\index{a}"},
      {"a caption in a figure",
       "\\begin{figure}[htbp]\\centering\\includegraphics[width=.5\\textwidth]{img/plot}"
       "\\caption{Growth of trees}\\label{fig:trees}\\end{figure}",
       {"Growth", "of", "trees"},
       "\\begin{figure}[htbp]\\centering\\includegraphics[width=.5\\textwidth]{img/plot}"
       "\\caption{Growth of trees}\\index{Growth}\\index{of}\\index{trees}\\label{fig:trees}"
       "\\end{figure}"},
      {"a word twice in a title is marked once", "\\section{tree by tree}", {"tree", "by", "tree"},
       "\\section{tree by tree}\\index{tree}\\index{by}"},
      {"the letters of TeX's ^^ notation", "\\mubyte \\ntie ^^c3^^b1\\endmubyte a ^^M b",
       {"a", "b"}, "\\mubyte \\ntie ^^c3^^b1\\endmubyte a\\index{a} ^^M b\\index{b}"},
      {"the arguments of an environment without a rule",
       "\\begin{flexlabelled}{sclabel}{0pt}[x] Body \\begin{ctabular}[c]{lcr} \\toprule a "
       "\\end{ctabular}\\end{flexlabelled}",
       {"Body", "a"},
       "\\begin{flexlabelled}{sclabel}{0pt}[x] Body\\index{Body} \\begin{ctabular}[c]{lcr} "
       "\\toprule a\\index{a} \\end{ctabular}\\end{flexlabelled}"},
      {"a command inside math inside a title leaves the title's marks waiting",
       "\\line{Dots, $\\textfont0=\\tenbf x$ end} \\section{A $\\frac{1}{2}$ b}",
       {"Dots", "end", "A", "b"},
       "\\line{Dots, $\\textfont0=\\tenbf x$ end}\\index{Dots}\\index{end} "
       "\\section{A $\\frac{1}{2}$ b}\\index{A}\\index{b}"},
      {"the arguments of a command without a rule, and the marks behind the last",
       "\\table{rl}{cell one} next \\foo {a}\n{b} c \\bar{d}% note\n  {e}% more\n\n f",
       {"rl", "cell", "one", "next", "a", "b", "c", "d", "e", "f"},
       "\\table{rl}{cell one}\\index{rl}\\index{cell}\\index{one} next\\index{next} "
       "\\foo {a}\n{b}\\index{a}\\index{b} c\\index{c} \\bar{d}% note\n  {e}\\index{d}\\index{e}% more\n\n "
       "f\\index{f}"},
      {"dimensions, keys and TeX's keywords",
       "\\vskip 2pt plus 1fil minus 3pt a \\hbox to 5cm{b} \\parindent=0pt key=c d",
       {"a", "b", "c", "d"},
       "\\vskip 2pt plus 1fil minus 3pt a\\index{a} \\hbox to 5cm{b\\index{b}} \\parindent=0pt "
       "key=c\\index{c} d\\index{d}"},
      {"a rule's keywords come again after each dimension, in either case",
       "\\vrule width 2pt height 1ex DEPTH 0pt a \\hrule Height .4pt b", {"a", "b"},
       "\\vrule width 2pt height 1ex DEPTH 0pt a\\index{a} \\hrule Height .4pt b\\index{b}"},
      {"by follows the register after \\advance, its number too",
       "\\advance\\count0 by 1 a \\advance\\parindent By -2pt b \\multiply\\dimen 2 by 3 c",
       {"a", "b", "c"},
       "\\advance\\count0 by 1 a\\index{a} \\advance\\parindent By -2pt b\\index{b} "
       "\\multiply\\dimen 2 by 3 c\\index{c}"},
      {"plus and minus after a register as a glue",
       "\\vskip\\baselineskip plus 2pt a \\hskip\\parskip minus 1fil b "
       "\\vskip -.5\\myskip plus 1pt c \\parskip = \\baselineskip plus 1pt d",
       {"a", "b", "c", "d"},
       "\\vskip\\baselineskip plus 2pt a\\index{a} \\hskip\\parskip minus 1fil b\\index{b} "
       "\\vskip -.5\\myskip plus 1pt c\\index{c} \\parskip = \\baselineskip plus 1pt d\\index{d}"},
      {"keywords are words where TeX reads no keyword",
       "by width plus \\vrule width 1pt and height \\advance\\count0 by 1 then by "
       "\\vskip 2pt 3 plus \\advance\\count0 by 1\\relax minus \\hrule\n\nWidth",
       {"by", "width", "plus", "and", "height", "then", "by", "plus", "minus", "Width"},
       "by\\index{by} width\\index{width} plus\\index{plus} \\vrule width 1pt and\\index{and} "
       "height\\index{height} \\advance\\count0 by 1 then\\index{then} by\\index{by} "
       "\\vskip 2pt 3 plus\\index{plus} \\advance\\count0 by 1\\relax minus\\index{minus} "
       "\\hrule\n\nWidth\\index{Width}"},
      {"file names after \\openout and \\input",
       "\\immediate\\openout\\idx=\\jobname.idx a \\input \\jobname.idx b "
       "\\input macros.tex c \\openin3 = notes.txt d",
       {"a", "b", "c", "d"},
       "\\immediate\\openout\\idx=\\jobname.idx a\\index{a} \\input \\jobname.idx b\\index{b} "
       "\\input macros.tex c\\index{c} \\openin3 = notes.txt d\\index{d}"},
      {"fonts and numbers", "\\font\\x=cmr10 scaled 1200 a \\char\"AB b \\catcode`\\^^M=13 c",
       {"a", "b", "c"},
       "\\font\\x=cmr10 scaled 1200 a\\index{a} \\char\"AB b\\index{b} \\catcode`\\^^M=13 "
       "c\\index{c}"},
      {"\\makeatletter makes @ a letter", "\\makeatletter\\@ifnextchar a\\makeatother\\@b c",
       {"a", "b", "c"},
       "\\makeatletter\\@ifnextchar a\\index{a}\\makeatother\\@b\\index{b} c\\index{c}"},
      {"\\csname holds a name", "\\csname foo bar\\endcsname a", {"a"},
       "\\csname foo bar\\endcsname a\\index{a}"},
      {"messages, conditions and PDF strings",
       "\\write16{x y} \\write\\out{z} a \\ifthenelse{\\equal{b}{c}}{d}{e} "
       "\\section{\\texorpdfstring{$x$ Tree}{x tree}}",
       {"a", "d", "e", "Tree"},
       "\\write16{x y} \\write\\out{z} a\\index{a} \\ifthenelse{\\equal{b}{c}}{d\\index{d}}"
       "{e\\index{e}} \\section{\\texorpdfstring{$x$ Tree}{x tree}}\\index{Tree}"},
      {"a word directly followed by an index command has its mark already",
       "forest\\index{forest|textbf} tree \\index{x} leaf\\indexdef{y} \\section{Oak\\index{oak}}",
       {"forest", "tree", "leaf", "Oak"},
       "forest\\index{forest|textbf} tree\\index{tree} \\index{x} leaf\\indexdef{y} "
       "\\section{Oak\\index{oak}}"},
      {"an index command that the input's next block holds", edge_of_buffer + "a\\index{x} b",
       {"a", "b"}, edge_of_buffer + "a\\index{x} b\\index{b}"},
      {"a word across the input's blocks", edge_of_buffer + "abcdefgh ij",
       {"abcdefgh", "ij"}, edge_of_buffer + "abcdefgh\\index{abcdefgh} ij\\index{ij}"},
      {"a word that ends where a block ends", edge_of_buffer + "abcde\nfg",
       {"abcde", "fg"}, edge_of_buffer + "abcde\\index{abcde}\nfg\\index{fg}"},
      {"comments between arguments", "\\section% note\n{Title} a", {"Title", "a"},
       "\\section% note\n{Title}\\index{Title} a\\index{a}"},
      // Unbalanced input: the scanner recovers at a sound point and copies every byte.
      {"an argument ends at a blank line", "\\label{x\n\ny} z", {"y", "z"},
       "\\label{x\n\ny\\index{y}} z\\index{z}"},
      {"math ends at a blank line", "$x\n   \ny", {"y"}, "$x\n   \ny\\index{y}"},
      {"an unclosed title is marked at the end", "\\section{Trees", {"Trees"},
       "\\section{Trees\\index{Trees}"},
      {"a title cut by a blank line", "\\section{Trees\n\nx", {"Trees", "x"},
       "\\section{Trees\n\n\\index{Trees}x\\index{x}"},
      {"an unended verbatim runs to the end", "\\begin{verbatim}\nx\n\\end{verbatm} y", {},
       "\\begin{verbatim}\nx\n\\end{verbatm} y"},
      {"verbatim ends at the second of two backslashes", "\\begin{verbatim}x\\\\end{verbatim} y",
       {"y"}, "\\begin{verbatim}x\\\\end{verbatim} y\\index{y}"},
      {"\\verb runs to the end of its line", "\\verb|x y\nz", {"z"}, "\\verb|x y\nz\\index{z}"},
      {"an \\end without a \\begin", "a \\end{itemize} b }} c", {"a", "b", "c"},
       "a\\index{a} \\end{itemize} b\\index{b} }} c\\index{c}"},
      {"a missing closing bracket: the label's marks come where it ends",
       "\\item[x\n\ny", {"x", "y"}, "\\item[x\n\n\\index{x}y\\index{y}"},
      {"input ends in a control sequence", "a \\", {"a"}, "a\\index{a} \\"},
      {"braces nested beyond the deepest frame", deep_braces + "a" + deep_closes + " b", {"a", "b"},
       deep_braces + "a\\index{a}" + deep_closes + " b\\index{b}"},
      {"verbatim options nested deeply", deep_listings + "x", {}, deep_listings + "x"},
      {"accents and letters made by control sequences join a word",
       "Na\\\"{\\i}ve na\\\"\\i ve G\\\"odel Stra\\ss e hy\\-phen \\v c as \\'{e}t\\'e", {"as"},
       "Na\\\"{\\i}ve na\\\"\\i ve G\\\"odel Stra\\ss e hy\\-phen \\v c as\\index{as} \\'{e}t\\'e"},
  };
  // The reference stays valid until the program ends, as the table is static. Both the test of
  // marks and the comparison of the loops read it, so a new row is checked by both.
  return cases;
}


TEST_F(TexScan, FindsTheWordsOfTypesetTextAndMarksThem) {
  expect_cases(tex_cases(), rules_);
}

// The words found, each that may continue a phrase written after a '+'.
std::string phrase_words(const std::string& path_of_text, const TexRules& rules) {
  InFile in;
  EXPECT_TRUE(in.open(path_of_text.c_str()));
  // With a null output the scanner only reads; no copy is written and no marks are placed.
  TexScanner scanner(in, nullptr, rules);
  std::string words;
  while (scanner.getword()) {
    if (!words.empty()) words += ' ';
    // The flag belongs to the word that getword() gave last, so it is asked for before the next
    // call.
    if (scanner.follows_previous_word()) words += '+';
    words += scanner.str();
  }
  return words;
}

TEST_F(TexScan, TellsWhichWordsMayContinueAPhrase) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"binary search", "binary +search"},
      {"binary \t search\\ tree~root", "binary +search +tree +root"},
      {"binary\\\nsearch binary%note\n  search", "binary +search +binary +search"},
      {"binary\n\nsearch binary%\n\nsearch", "binary search +binary search"},
      {"binary, search binary-search binary{} search", "binary search +binary search +binary search"},
      {"binary \\relax search binary $x$ search binary \\ref{k} search",
       "binary search +binary search +binary search"},
      {"\\section{binary search} tree", "binary +search tree"},
      {"binary 2pt search", "binary search"},
  };
  for (const auto& c : cases) {
    // The trace names the fragment when a check fails, which the line number alone would not do
    // inside a loop.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(phrase_words(file_with(c.text), rules_), c.words);
  }
}

TEST_F(TexScan, CzechAndUtf8Letters) {
  use_rules(true);
  std::string marked;
  // The literals are split after \x87 because a hex escape takes in all hex digits that follow,
  // and the a of "as" is one. Only one "as" word is expected: the one with the accent command is
  // passed over, as in the last row of tex_cases(), and the \x87 between dollars is math.
  EXPECT_EQ(scan("\\v{c}as \x87" "as $\x87$ k\xA9\xA1\x91", marked, rules_),
            (std::vector<std::string>{"\x87" "as", "k\xA9\xA1\x91"}));
  // This is a global switch and not part of the scanner, so it affects every scan until it is set
  // back at the end of the test.
  use_utf8 = 1;
  // The words come back in the one-byte encoding: \xC5\x88 is given as \xA4 and \xC5\xBE as \x91.
  // The two-byte letter inside \label stays hidden like the rest of that argument.
  EXPECT_EQ(scan("\\section{Ko\xC5\x88} \\label{k\xC5\x88} \xC5\xBE" "aba", marked, rules_),
            (std::vector<std::string>{"Ko\xA4", "\x91" "aba"}));
  // The text itself is copied with its two-byte letters, while the marks hold the one-byte form of
  // the word, since they are written from the key. It has to be checked before the next scan,
  // which fills `marked` anew.
  EXPECT_EQ(marked, "\\section{Ko\xC5\x88}\\index{Ko\xA4} \\label{k\xC5\x88} \xC5\xBE" "aba\\index{\x91" "aba}");
  // Closing quotation marks stay next to the word; an opening one before a letter too.
  EXPECT_EQ(scan("\xE2\x80\x9E" "aba\xE2\x80\x9C, ab\xE2\x80\x99s", marked, rules_),
            (std::vector<std::string>{"aba", "ab", "s"}));
  // Behind "aba" come a closing quotation mark and a comma, and the mark goes after both. Behind
  // "ab" the quotation mark is followed by the letter s, so the mark goes before it and s counts
  // as a word of its own.
  EXPECT_EQ(marked, "\xE2\x80\x9E" "aba\xE2\x80\x9C,\\index{aba} ab\\index{ab}\xE2\x80\x99s\\index{s}");
  // Without this, later tests in the same process would read their bytes as UTF-8.
  use_utf8 = 0;
}

// How a scan is driven: by getword(), or by each_word() with or without a test of
// which words are wanted (here the words of an odd number of letters).
enum class Loop { kGetword, kGetwordOddOnly, kEachWord, kEachOddWord };

// It has the form of the test that each_word() takes, a word and its length; only the length
// matters here. "abc" is wanted, "ab" is not.
bool is_odd(const char*, std::size_t length) { return length % 2 == 1; }

// The words that reach the caller, each that may continue a phrase written after a
// '+', and the copy with each of them marked.
// Empty when `a` and `b` are equal, or where they first differ: both texts can be
// longer than a failure should print.
std::string first_difference(const std::string& a, const std::string& b) {
  // The search stops at the first unequal byte or at the end of the shorter text. For "ab cd" and
  // "ab ce" it stops at 4 and the result shows "d" against "e".
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  if (at == a.size() && at == b.size()) return "";
  // When one text is the beginning of the other, `at` equals its size. substr() allows that
  // position and gives an empty string, so the message shows "" for the text that ended first.
  return "at byte " + std::to_string(at) + ": \"" + a.substr(at, 40) + "\" vs \"" +
         b.substr(at, 40) + "\"";
}

// Runs the same text through the different ways of reading it and compares the results. The loop
// over getword() serves as the reference; the other ways have to agree with it in words, in phrase
// flags and in the marked copy, as far as they give these.
class TexScanLoops : public TexScan {
 protected:
  // Returns the words with a blank before each, for instance " binary +search", and puts the
  // marked copy into `marked`. Each call for the same text writes to the same ".out" name, so the
  // copy is read back before returning.
  std::string words_by(const std::string& path_of_text, Loop loop, std::string& marked,
                       const TexScanOptions& options = {}) {
    InFile in;
    OutFile out;
    EXPECT_TRUE(in.open(path_of_text.c_str()));
    EXPECT_TRUE(out.open((path_of_text + ".out").c_str()));
    std::string words;
    // Marks can be written later than place_mark() is called, as those of a title are. A deque
    // keeps references to its elements valid while it grows at the end, which a vector would not,
    // and being declared outside the inner block the entries outlive the scanner.
    std::deque<Entry> entries;
    {
      // The inner block ends the scanner's life before `out` is closed and read back, so whatever
      // it still does at its end comes in time. The lambda writes a mark in the form that
      // tex_cases() expects, \index{word}.
      TexScanner scanner(in, &out, rules_, [](OutFile& to, const Entry& entry) {
        to.write("\\index{");
        to.write(entry.getkey().str());
        to.write("}");
      }, options);
      // getword() asks whether the word goes on a phrase before its mark is placed;
      // each_word() after, as marking does: the answer is the same.
      auto take = [&](const char* word, std::size_t length) {
        words += scanner.follows_previous_word() ? " +" : " ";
        words.append(word, length);
        entries.emplace_back().setkey(CString(word));
        scanner.place_mark(entries.back());
      };
      auto take_as_marking_does = [&](const char* word, std::size_t length) {
        entries.emplace_back().setkey(CString(word));
        scanner.place_mark(entries.back());
        // Flag and letters are both read after the mark was placed, so placing it must change
        // neither. If it moved the scanner on or reused the memory behind `word`, the result would
        // differ from that of the getword() loop.
        words += scanner.follows_previous_word() ? " +" : " ";
        words.append(word, length);
      };
      if (loop == Loop::kEachWord) scanner.each_word(take_as_marking_does);
      if (loop == Loop::kEachOddWord) scanner.each_word(take_as_marking_does, is_odd);
      // `loop` is tested before getword(), so the scanner is not asked for more words once
      // each_word() has read the input. In the odd-only case getword() still gives every word and
      // the unwanted ones are dropped here, without a mark; this is what each_word() has to match
      // when it does the choosing itself.
      while ((loop == Loop::kGetword || loop == Loop::kGetwordOddOnly) && scanner.getword())
        if (loop == Loop::kGetword || is_odd(scanner.str(), scanner.wordLength()))
          take(scanner.str(), scanner.wordLength());
    }
    // Closing is checked before the file is read, so that a failed write is reported as such and
    // not only as a difference in the copy.
    EXPECT_TRUE(out.close());
    marked = contents(path_of_text + ".out");
    return words;
  }

  // The words that each_word() gives a reader of words alone (read_words_alone()),
  // one blank before each.
  std::string words_alone(const std::string& path_of_text) {
    InFile in;
    EXPECT_TRUE(in.open(path_of_text.c_str()));
    std::string words;
    TexScanner scanner(in, nullptr, rules_);
    // The scanner is told before reading begins. From then on this test asks it for words only,
    // neither for phrase flags nor for marks, and it has no output to copy to.
    scanner.read_words_alone();
    scanner.each_word(
        [&](const char* word, std::size_t length) {
          words += ' ';
          words.append(word, length);
        },
        Lexer::AnyWord());
    return words;
  }

  // each_word() gives the words, phrase flags and marks of a loop over getword(),
  // for all words and for the odd ones alone; a reader of words alone gets the same
  // words.
  void expect_each_word_reads_as_getword(const std::string& text) {
    // The first string holds the copy made by the reference loop, the second that of the run under
    // test. Each words_by() call replaces its string, so every copy is compared before the next
    // call that writes to it.
    std::string marked_by_getword, marked;
    const std::string all = words_by(text, Loop::kGetword, marked_by_getword);
    // The words are compared in a statement of their own and the copy in a later one, because
    // `marked` is filled by this very call and the order in which arguments are evaluated is not
    // fixed.
    EXPECT_EQ(first_difference(words_by(text, Loop::kEachWord, marked), all), "");
    std::string unphrased = all;
    // Each pass removes one '+' and keeps the blank before it: " ab +cd" is found at 3, the byte
    // at 4 goes, and " ab cd" is left. This is the form that words_alone() returns.
    for (std::size_t at; (at = unphrased.find(" +")) != std::string::npos;) unphrased.erase(at + 1, 1);
    EXPECT_EQ(first_difference(words_alone(text), unphrased), "");
    EXPECT_EQ(first_difference(marked, marked_by_getword), "");
    // This overwrites the copy of the run over all words, which was compared just above. The flags
    // count here too: a wanted word must be given the same flag whether the word before it was
    // skipped by the caller or by each_word().
    const std::string odd = words_by(text, Loop::kGetwordOddOnly, marked_by_getword);
    EXPECT_EQ(first_difference(words_by(text, Loop::kEachOddWord, marked), odd), "");
    EXPECT_EQ(first_difference(marked, marked_by_getword), "");
  }
};


// Words of two letters and blanks, `length` bytes in all.
std::string words_of_length(std::size_t length) {
  std::string text;
  while (text.size() < length) text += "ab ";
  // The last piece may be cut, so the text can end inside a word: a length of 4 gives "ab a". Only
  // when the length is a multiple of 3 does it end in a blank, and what a case appends then starts
  // a new word.
  text.resize(length);
  return text;
}

TEST_F(TexScanLoops, EachWordGivesTheWordsThatGetwordGives) {
  const std::size_t block = 64 * 1024;  // the bytes that one read of the input gives
  struct Case {
    const char* name;
    std::string text;
  };
  // The fillers are counted so that the critical byte lands at the end of the block. With block -
  // 4 blanks, "\emp" is in the first block and "h{abc}" in the second. In the row of growing words
  // the eight h start 35 bytes into the last 40, so five are read before the boundary and three
  // after. In the last row the filler ends in a lone a, which joins "ab", and the line end behind
  // "cd" is the block's last byte.
  std::vector<Case> cases = {
      {"a word across the blocks", std::string(block - 3, ' ') + "abcdef next"},
      {"a word ending at the block's end", std::string(block - 4, ' ') + "abcd efg"},
      {"a backslash as the block's last byte", std::string(block - 1, ' ') + "\\section{Tree} x"},
      {"a control word across the blocks", std::string(block - 4, ' ') + "\\emph{abc} de"},
      {"a line end as the block's last byte", words_of_length(block - 1) + "\nabc\n\nde"},
      {"a blank as the block's last byte", words_of_length(block - 4) + "abc def"},
      {"short words close to the block's end", words_of_length(block - 10) + "abc de fgh ij"},
      {"words of every length across the blocks",
       words_of_length(block - 40) + "a bb ccc dddd eeeee ffffff ggggggg hhhhhhhh iiiiiiiii "
                                     "jjjjjjjjjjjjjjjjjjjjjjjjj k"},
      {"phrases across lines and blocks", words_of_length(block - 6) + "ab~cd\nef\n\ngh ij"},
  };
  // The rows serve here as inputs only; their expected words and marks are not used, since
  // getword() gives the values to compare with.
  for (const TexCase& c : tex_cases()) cases.push_back({c.name, c.input});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_each_word_reads_as_getword(file_with(c.text));
  }
}

// A text of words of 1 to 70 letters and of whatever may stand between them in
// running text or break it, the same for each `seed`.
std::string mixed_text(unsigned seed, std::size_t length) {
  // Repeated pieces are drawn more often: a blank is 3 of the 33 entries. Some pieces contain no
  // blank, so that the next word follows directly, and { and } are drawn independently, so that
  // the braces need not balance.
  static const char* const kBetween[] = {
      " ",  " ",  " ",  "\n", "\n", "\n\n", " \n  \n", "  \n", "~", ", ", ". ", "\t", "-- ",
      "2",  "12pt ", "^^c3", "=", " = ", "\\ ", "\\emph{x} ", "% note\n", "%\n", "\\\"a",
      "\\-", "\\index{x}", "{", "}", "$x$ ", "\\item ", "(", ")", "\\par ", "\x87\xa0 ",
  };
  std::uint32_t state = seed;
  auto next = [&state](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    // The lowest eight bits are dropped because they repeat after short periods, which would show
    // in small ranges such as next(8).
    return (state >> 8) % below;
  };
  std::string text;
  while (text.size() < length) {
    // One word in eight may have up to 70 letters, more than a 64-byte window holds; the others
    // have at most 9, as in ordinary text.
    const std::size_t letters = next(8) == 0 ? 1 + next(70) : 1 + next(9);
    for (std::size_t i = 0; i < letters; ++i) text += static_cast<char>('a' + next(26));
    // Words and pieces are added whole and nothing is cut off, so the text can be somewhat longer
    // than `length`.
    text += kBetween[next(sizeof kBetween / sizeof kBetween[0])];
  }
  return text;
}

TEST_F(TexScanLoops, EachWordGivesTheWordsAndMarksOfGetwordWithMarkupAtEveryOffset) {
  struct Case {
    std::string name;
    std::string text;
  };
  std::vector<Case> cases;
  // Each piece at every place of a 64-byte window.
  const std::string pieces =
      "ab cd\nef\n\ngh=ij\\emph{k} lm~no \n \nst, uv\\ wx 2yz ab\n~\ncd ef \n\t\n gh "
      "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklm end";
  // 70 offsets are more than the 64 places of a window, so each piece starts at every one of them.
  // The q's join the "end" before them into a word of 3 to 72 letters, and the second copy moves
  // two bytes for each step of the offset. The run of letters in the pieces is 65 long and never
  // fits into one window.
  for (std::size_t offset = 0; offset < 70; ++offset)
    cases.push_back({"pieces behind " + std::to_string(offset) + " blanks",
                     std::string(offset, ' ') + pieces + std::string(offset, 'q') + " " + pieces});
  // The common markup of running text, and its near misses.
  const std::string markup =
      "ab \\emph{cd ef} gh \\cite{k:1} ij \\ref*{a-b} {kl \\textbf{mn}} op \\footnote{qr}"
      "\\label{s}\n\\cite{t u}vw \\emph{} \\emph {x} \\cite{y\\z} \\ref{ab\n} \\emph{\\cite{c}} "
      "{\\emph{d}}e \\footnote[2]{f} \\relax g \\emph*{h} \\cite{a%b\n} \\foo{i}{j} k "
      "\\section{\\emph{l} m} n \\begin{equation}\\emph{o}\\end{equation} p\\emph{q}r "
      "\\textbf{s \\emph{t}} u}} v $x^2 + \\alpha_1$ w $\\frac{a}{b}$x $\\text{y}$ z$a$$b$ "
      "\n  \n \\index{x{y}z} ab\\index[h]{x} $\\,x$ $a\nb$ {$x$} $\\emph{c}d$ $\\foo=2$ "
      "\\emph{e\n\nf} g $a{b$c}d$ h $\\frac{\\alpha}{2}$ $69\\,\\%$ $\\sum_{i=1}^{n} t_i$ "
      "$b\\in\\mathbb{R}$ $\\foo{a}{b}$ \\item x \\item[y] z \\item\n w \\item %c\n v \\item  u"
      " {w} x% c\ny %c\n\nz {\\catcode`\\^^M=13 a} \\relax b \\relax  = c \\relax\nd "
      "\\linewidth = \\baselineskip plus 1fil e \\linewidth               = 3pt minus 1pt f "
      "\\begin{itemize}\n  \\item e\n\\end{itemize} f \\begin{itemize}[g] h\\end{itemize} "
      "\\begin{enumerate} {i}\\end{enumerate}\\begin{quote}j\\end{quote} \\begin{abc}\n\nk "
      "\\end{abc} \\begin{itemize}%\nl\\end{enumerate}m\\end{itemize} \\textbf9{n} "
      "\\emph@{o} \\emph\xe1{p} \\footnote{q} \\footnotes{r} \\subsection{s} \\Emph{t}";
  // The same shifting as for the pieces. Here the text ends in a closing brace, so the q's form a
  // word of their own behind it, and with offset 0 there is none.
  for (std::size_t offset = 0; offset < 70; ++offset)
    cases.push_back({"markup behind " + std::to_string(offset) + " blanks",
                     std::string(offset, ' ') + markup + std::string(offset, 'q') + " " + markup});
  // 150 KiB reach across two block boundaries, at 65536 and 131072, at places that depend on the
  // seed.
  for (unsigned seed = 1; seed <= 6; ++seed)
    cases.push_back({"mixed text " + std::to_string(seed), mixed_text(seed, 150 * 1024)});
  // The bar is an ordinary character up to the first command, encloses verbatim text until the
  // second, and is ordinary again in "x|y". Whatever a fast loop has noted about characters when
  // it starts must therefore follow such a change in the middle of the text.
  cases.push_back({"a class made short verbatim on the way",
                   words_of_length(200) + "\\MakeShortVerb{\\|}" + words_of_length(100) +
                       "|a b| cd |e| " + words_of_length(300) + "\\DeleteShortVerb{\\|} x|y z"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_each_word_reads_as_getword(file_with(c.text));
  }
}

TEST_F(TexScan, RulesFileAddsTheAuthorsMacros) {
  // A set of rules of its own, so that the macros added here do not get into rules_.
  TexRules rules;
  // Empty lines and lines that start with % or # are comments. The other lines name a kind of rule
  // and what it applies to; for `arguments` the number says how many arguments in braces hold no
  // text.
  rules.load(file_with("% my macros\n"
                       "arguments \\mylabel 2\n"
                       "\n"
                       "environment algo\n"
                       "# verbatim ones\n"
                       "verbatim code\n"
                       "title \\mychapter\n",
                       "rules")
                 .c_str());
  std::string marked;
  // The option [o] does not count as one of the two arguments of \mylabel, so x, o and y are
  // passed over and {a} is text again. The contents of algo are skipped. Inside code, \end{algo}
  // means nothing, and w stays hidden until \end{code}.
  EXPECT_EQ(scan("\\mylabel{x}[o]{y}{a} \\begin{algo}[h] z \\end{algo} "
                 "\\begin{code} \\end{algo} w \\end{code} \\mychapter{Trees} b",
                 marked, rules),
            (std::vector<std::string>{"a", "Trees", "b"}));
  // As the rule fixes the arguments of \mylabel, {a} is a plain group and its mark stays inside
  // the braces. \mychapter is a title, so its mark waits until behind the closing brace.
  EXPECT_EQ(marked,
            "\\mylabel{x}[o]{y}{a\\index{a}} \\begin{algo}[h] z \\end{algo} "
            "\\begin{code} \\end{algo} w \\end{code} \\mychapter{Trees}\\index{Trees} b\\index{b}");
}

}  // namespace
