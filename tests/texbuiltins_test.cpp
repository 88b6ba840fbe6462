// The built-in rules of the TeX-aware scanner: for the commands and environments of
// LaTeX, plain TeX and common packages, which words are text and where marks go.
#include "tex/texbuiltins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tex/rulelang.h"
#include "tex_scan_fixture.h"

namespace {

// The tests add no rule to rules_, so what they see comes from the rules a TexRules holds when it
// is constructed.
class TexBuiltIns : public TexScan {
 protected:
  // Runs every case, and checks that the scan noted no command as guessed: every
  // command in the cases has a rule of its own.
  void expect_known_cases(const std::vector<TexCase>& cases) {
    // Checks the words and the marked copy. This pass runs with default options, so the names of
    // guessed commands need the second scan below.
    expect_cases(cases, rules_);
    // The second scan catches what the copy can't show. Without its rule \textsc{Knuth} would be
    // read as a title and still give \textsc{Knuth}\index{Knuth}, the very copy expected; only the
    // guessed set tells the two apart.
    for (const TexCase& c : cases) {
      SCOPED_TRACE(c.name);
      // A new set for each case, so that a guessed name is reported under the case that holds it.
      std::set<std::string> guessed;
      TexScanOptions options;
      // The options hold only a pointer, so the set must outlive the scan; the scanner is
      // destroyed inside scan(), before the set is read.
      options.guessed = &guessed;
      std::string marked;
      scan(c.input, marked, rules_, options);
      // Comparing with an empty set, rather than testing empty(), makes a failure print the names
      // that lack a rule.
      EXPECT_EQ(guessed, std::set<std::string>{});
    }
  }
};

// A command without a rule reads its {...} as titles, marked behind it, and its
// [...] as no text; so a row fails when its command has no rule, and when an
// argument that holds a colour, a size or a key is read as text.
TEST_F(TexBuiltIns, TextCommandsKeepTheirMarksInPlace) {
  // Where a mark stands shows how the argument was read. In text a word is marked at once, except
  // that the mark of a word ending at the closing brace goes behind it: \footnote[3]{a note} gives
  // "a\index{a} note}\index{note}". In a title every mark waits for the end, so the same footnote
  // read as a title would give "{a note}\index{a}\index{note}". In the last row the mark of Trees
  // passes two braces, that of \textsc and that of \section.
  expect_known_cases(
      {
          {"font commands", "\\textsc{Knuth} \\texttt{code} \\textsf{sans}",
           {"Knuth", "code", "sans"},
           "\\textsc{Knuth}\\index{Knuth} \\texttt{code}\\index{code} \\textsf{sans}\\index{sans}"},
          {"a footnote with its number", "\\footnote[3]{a note}", {"a", "note"},
           "\\footnote[3]{a\\index{a} note}\\index{note}"},
          {"a margin note's text for either margin", "\\marginpar[left]{right}", {"left", "right"},
           "\\marginpar[left\\index{left}]{right}\\index{right}"},
          {"quotations and lines under text", "\\enquote{quoted} \\uline{under} 1\\textsuperscript{st}",
           {"quoted", "under", "st"},
           "\\enquote{quoted}\\index{quoted} \\uline{under}\\index{under} "
           "1\\textsuperscript{st}\\index{st}"},
          {"\\text is text outside math only", "\\text{word} $x \\text{if} y$", {"word"},
           "\\text{word}\\index{word} $x \\text{if} y$"},
          {"boxes", "\\mbox{one} \\fbox{two} \\makebox[3cm][l]{three}", {"one", "two", "three"},
           "\\mbox{one}\\index{one} \\fbox{two}\\index{two} \\makebox[3cm][l]{three}\\index{three}"},
          {"boxes after their sizes", "\\parbox[t][2cm][s]{\\linewidth}{para} "
           "\\raisebox{1ex}[0pt][0pt]{high} \\resizebox*{\\linewidth}{!}{wide}",
           {"para", "high", "wide"},
           "\\parbox[t][2cm][s]{\\linewidth}{para}\\index{para} "
           "\\raisebox{1ex}[0pt][0pt]{high}\\index{high} \\resizebox*{\\linewidth}{!}{wide}\\index{wide}"},
          {"boxes after an angle or a factor", "\\rotatebox[origin=c]{90}{up} \\scalebox{0.5}[1]{small}",
           {"up", "small"},
           "\\rotatebox[origin=c]{90}{up}\\index{up} \\scalebox{0.5}[1]{small}\\index{small}"},
          {"colours and languages are no text",
           "\\textcolor{red}{hot} \\colorbox{yellow}{lit} \\fcolorbox{black}{white}{boxed} "
           "\\foreignlanguage{german}{Baum}",
           {"hot", "lit", "boxed", "Baum"},
           "\\textcolor{red}{hot}\\index{hot} \\colorbox{yellow}{lit}\\index{lit} "
           "\\fcolorbox{black}{white}{boxed}\\index{boxed} \\foreignlanguage{german}{Baum}\\index{Baum}"},
          {"table cells after their spans and column specs",
           "\\multicolumn{2}{c}{both} & \\multirow{2}{*}{tall}", {"both", "tall"},
           "\\multicolumn{2}{c}{both}\\index{both} & \\multirow{2}{*}{tall}\\index{tall}"},
          {"links after their targets",
           "\\hyperref[sec:intro]{intro} \\hyperlink{top}{back} \\href{http://x.org/a}{site}",
           {"intro", "back", "site"},
           "\\hyperref[sec:intro]{intro}\\index{intro} \\hyperlink{top}{back}\\index{back} "
           "\\href{http://x.org/a}{site}\\index{site}"},
          {"text commands inside a title are part of it", "\\section{\\textsc{Trees}} a",
           {"Trees", "a"}, "\\section{\\textsc{Trees}}\\index{Trees} a\\index{a}"},
      });
}

// The title page is set where pages often have no number: none of it is index text.
TEST_F(TexBuiltIns, TheTitlePageIsNoIndexText) {
  // Each row ends in an x outside the arguments, which shows that the scanner goes back to reading
  // text after them. Without its rule \title{Growing Trees} would be read as a title and give
  // Growing and Trees before the x. The environment is skipped as a whole, up to its \end, with
  // the commands and words in it.
  expect_known_cases(
      {
          {"a title and its short form", "\\title[Trees]{Growing Trees} x", {"x"},
           "\\title[Trees]{Growing Trees} x\\index{x}"},
          {"\\thanks inside \\author", "\\author{A. Gardener\\thanks{Kew}} x", {"x"},
           "\\author{A. Gardener\\thanks{Kew}} x\\index{x}"},
          {"a date, a dedication, keywords", "\\date{May} \\dedication{For Anna} \\keywords{leaf} x",
           {"x"}, "\\date{May} \\dedication{For Anna} \\keywords{leaf} x\\index{x}"},
          {"the titlepage environment", "\\begin{titlepage}\\centering Big Title\\end{titlepage} x",
           {"x"}, "\\begin{titlepage}\\centering Big Title\\end{titlepage} x\\index{x}"},
          {"addresses are verbatim", "\\email{ann@kew.org} \\urladdr{http://kew.org/~ann} x", {"x"},
           "\\email{ann@kew.org} \\urladdr{http://kew.org/~ann} x\\index{x}"},
      });
}

// Marks inside these would be upper-cased with the text, or break the commands that
// take their argument apart letter by letter.
TEST_F(TexBuiltIns, CaseChangesAndLetterByLetterCommandsAreMarkedBehindTheCall) {
  // Unlike in a footnote, no mark may stand inside the braces, not even that of an earlier word:
  // \lowercase{Big Tree} is followed by \index{Big}\index{Tree}, in the order of the words. Inside
  // a title the marks wait for the outer call: that of Trees passes the brace of \MakeUppercase
  // and the word grow, and stands behind the brace of \section.
  expect_known_cases(
      {
          {"\\MakeUppercase", "\\MakeUppercase{tree} x", {"tree", "x"},
           "\\MakeUppercase{tree}\\index{tree} x\\index{x}"},
          {"TeX's \\lowercase", "\\lowercase{Big Tree}", {"Big", "Tree"},
           "\\lowercase{Big Tree}\\index{Big}\\index{Tree}"},
          {"highlighting and underlining that reads letters", "\\hl{bright} \\ul{under}",
           {"bright", "under"}, "\\hl{bright}\\index{bright} \\ul{under}\\index{under}"},
          {"inside a title, behind the title", "\\section{\\MakeUppercase{Trees} grow} a",
           {"Trees", "grow", "a"},
           "\\section{\\MakeUppercase{Trees} grow}\\index{Trees}\\index{grow} a\\index{a}"},
      });
}

// Math gives no words, so x and y, or a and b, are missing from the lists, while z, after the end
// of the align environment, is found again. The argument of \intertext is an island of text
// between the two stretches of math.
TEST_F(TexBuiltIns, IntertextIsTextInsideMath) {
  // Here even the last word is marked inside the braces, "so\index{so}}", where \mbox{one} in text
  // has its mark behind them: past this brace the math goes on.
  expect_known_cases(
      {
          {"\\intertext in align", "\\begin{align} x \\intertext{and so} y \\end{align} z",
           {"and", "so", "z"},
           "\\begin{align} x \\intertext{and\\index{and} so\\index{so}} y \\end{align} z\\index{z}"},
          {"\\shortintertext in display math", "\\[ a \\shortintertext{hence} b \\]", {"hence"},
           "\\[ a \\shortintertext{hence\\index{hence}} b \\]"},
      });
}

// Each fragment ends in the one word of typeset text, a.
TEST_F(TexBuiltIns, KeysNamesFilesAndUnitsGiveNoWords) {
  // A key read as text would show up before the final a; in \cites{a}{b} it would give a second a.
  // The citation lists must take groups for as long as they follow, and \newtheoremstyle all nine
  // of its arguments, the empty ones too. In the \glossary row the % hides "a}" up to the line's
  // end, so the argument closes only after "it". In the nested math \end{split} must not end the
  // equation: the y behind it is still math.
  expect_known_cases(
      {
          {"citations with notes",
           "\\Citet{knuth} \\citeauthor*{knuth} \\Parencite[see][5]{knuth} \\fullcite{knuth} "
           "\\citetitle{knuth} \\nocite{lamport} a",
           {"a"},
           "\\Citet{knuth} \\citeauthor*{knuth} \\Parencite[see][5]{knuth} \\fullcite{knuth} "
           "\\citetitle{knuth} \\nocite{lamport} a\\index{a}"},
          {"several sources in one citation", "\\autocites[see][5]{knuth}[7]{lamport} \\cites{a}{b} a",
           {"a"}, "\\autocites[see][5]{knuth}[7]{lamport} \\cites{a}{b} a\\index{a}"},
          {"references", "\\labelcref{fig} \\namecref{fig} \\Cpageref{fig} \\cpagerefrange{fig}{tab} "
           "\\Vref{fig} a",
           {"a"},
           "\\labelcref{fig} \\namecref{fig} \\Cpageref{fig} \\cpagerefrange{fig}{tab} \\Vref{fig} "
           "a\\index{a}"},
          {"glossary entries and acronyms",
           "\\gls*{tree} \\Glspl{leaf} \\glsadd{root} \\ac*{cpu} \\Acf{cpu} "
           "\\DeclareAcronym{cpu}{short=CPU, long=central processing unit} a",
           {"a"},
           "\\gls*{tree} \\Glspl{leaf} \\glsadd{root} \\ac*{cpu} \\Acf{cpu} "
           "\\DeclareAcronym{cpu}{short=CPU, long=central processing unit} a\\index{a}"},
          {"a rule's trim and memoir's glossary key in parentheses",
           "\\cmidrule(lr){1-2} \\glossary(key){\\Popt{term}}{Text of %a}\n it} a",
           {"a"},
           "\\cmidrule(lr){1-2} \\glossary(key){\\Popt{term}}{Text of %a}\n it} a\\index{a}"},
          {"units and formulas", "\\qty{3}{\\metre} \\unit{kg} \\SIrange{1}{2}{cm} \\ce{H2O} a",
           {"a"}, "\\qty{3}{\\metre} \\unit{kg} \\SIrange{1}{2}{cm} \\ce{H2O} a\\index{a}"},
          {"files", "\\subfile{chapters/trees} \\subimport{chapters/}{trees} "
           "\\includesvg[width=3cm]{plot} \\externaldocument[I-]{intro} a",
           {"a"},
           "\\subfile{chapters/trees} \\subimport{chapters/}{trees} \\includesvg[width=3cm]{plot} "
           "\\externaldocument[I-]{intro} a\\index{a}"},
          {"table colours", "\\rowcolor{lightgray} \\cellcolor[gray]{silver} a", {"a"},
           "\\rowcolor{lightgray} \\cellcolor[gray]{silver} a\\index{a}"},
          {"definitions and their argument specifications",
           "\\NewDocumentCommand{\\foo}{m o}{bar} \\NewDocumentEnvironment{box}{m}{begin}{end} "
           "\\newrobustcmd{\\baz}[1]{qux} a",
           {"a"},
           "\\NewDocumentCommand{\\foo}{m o}{bar} \\NewDocumentEnvironment{box}{m}{begin}{end} "
           "\\newrobustcmd{\\baz}[1]{qux} a\\index{a}"},
          {"the settings of packages",
           "\\setkomafont{section}{\\sffamily} \\tcbset{colback} \\crefname{figure}{fig.}{figs.} "
           "\\declaretheorem[style]{theorem} \\newtheoremstyle{note}{3pt}{3pt}{}{}{}{:}{.5em}{} "
           "\\lstdefinestyle{mine}{frame} \\setminted{linenos} \\babelprovide[import]{czech} a",
           {"a"},
           "\\setkomafont{section}{\\sffamily} \\tcbset{colback} \\crefname{figure}{fig.}{figs.} "
           "\\declaretheorem[style]{theorem} \\newtheoremstyle{note}{3pt}{3pt}{}{}{}{:}{.5em}{} "
           "\\lstdefinestyle{mine}{frame} \\setminted{linenos} \\babelprovide[import]{czech} "
           "a\\index{a}"},
          {"the arguments of tables and boxes",
           "\\begin{xltabular}{\\linewidth}{lX} \\end{xltabular} \\begin{adjustbox}{center} "
           "\\end{adjustbox} a",
           {"a"},
           "\\begin{xltabular}{\\linewidth}{lX} \\end{xltabular} \\begin{adjustbox}{center} "
           "\\end{adjustbox} a\\index{a}"},
          {"math environments, and math nested in math",
           "\\begin{IEEEeqnarray}{rCl} x &=& y \\end{IEEEeqnarray} \\begin{mathpar} rule "
           "\\end{mathpar} \\begin{equation} \\begin{split} x \\end{split} y \\end{equation} a",
           {"a"},
           "\\begin{IEEEeqnarray}{rCl} x &=& y \\end{IEEEeqnarray} \\begin{mathpar} rule "
           "\\end{mathpar} \\begin{equation} \\begin{split} x \\end{split} y \\end{equation} "
           "a\\index{a}"},
          {"diagrams", "\\begin{tikzcd} A \\arrow[r] & B \\end{tikzcd} "
           "\\begin{forest} [root [leaf]] \\end{forest} a",
           {"a"},
           "\\begin{tikzcd} A \\arrow[r] & B \\end{tikzcd} \\begin{forest} [root [leaf]] "
           "\\end{forest} a\\index{a}"},
      });
}

// Without a rule a bracket is no text, so the title words in these lists depend on the
// environment's own rule, and lemma* needs one as much as theorem does.
TEST_F(TexBuiltIns, TheoremsAndProofsTakeAnOptionalTitle) {
  // The title's marks are held until its bracket has closed: [Binary trees] is followed by
  // \index{Binary}\index{trees}, and the mark of Leaf passes both the brace of \emph and the
  // bracket. The body is plain text, each word marked where it stands, behind a full stop that
  // touches it, as in "Easy.\index{Easy}". The definition is never closed: the scan just ends with
  // the input.
  expect_known_cases(
      {
          {"a theorem's name is marked behind its bracket",
           "\\begin{theorem}[Binary trees] Every node \\end{theorem}",
           {"Binary", "trees", "Every", "node"},
           "\\begin{theorem}[Binary trees]\\index{Binary}\\index{trees} Every\\index{Every} "
           "node\\index{node} \\end{theorem}"},
          {"a proof's title", "\\begin{proof}[Sketch] Easy. \\end{proof}", {"Sketch", "Easy"},
           "\\begin{proof}[Sketch]\\index{Sketch} Easy.\\index{Easy} \\end{proof}"},
          {"a title holding a text command", "\\begin{definition}[\\emph{Leaf}] A leaf",
           {"Leaf", "A", "leaf"}, "\\begin{definition}[\\emph{Leaf}]\\index{Leaf} A\\index{A} leaf\\index{leaf}"},
          {"a starred one", "\\begin{lemma*}[Zorn] Text \\end{lemma*}", {"Zorn", "Text"},
           "\\begin{lemma*}[Zorn]\\index{Zorn} Text\\index{Text} \\end{lemma*}"},
      });
}

// A group right after a command that takes no argument is a group of the text, not
// a title of the command.
TEST_F(TexBuiltIns, CommandsWithoutArgumentsLeaveTheGroupAfterThemInPlace) {
  // The place of the mark tells the two readings apart even for a single word: a group of the text
  // keeps it inside, \large{big\index{big}}, while an argument would have it behind the brace.
  // \toprule takes its bracket as a size and leaves {head} to the text. \twocolumn is the odd one:
  // its bracket is text, not a title, so Heading is marked inside it.
  expect_known_cases(
      {
          {"a switch inside a group", "{\\bf bold} \\centering {mid}", {"bold", "mid"},
           "{\\bf bold\\index{bold}} \\centering {mid\\index{mid}}"},
          {"switches written as if they took an argument", "\\large{big} \\bfseries{strong}",
           {"big", "strong"}, "\\large{big\\index{big}} \\bfseries{strong\\index{strong}}"},
          {"space, logos and TeX's own control words",
           "\\noindent{a} \\hfill{b} \\LaTeX{c} \\relax{d} \\begingroup{e}\\endgroup",
           {"a", "b", "c", "d", "e"},
           "\\noindent{a\\index{a}} \\hfill{b\\index{b}} \\LaTeX{c\\index{c}} \\relax{d\\index{d}} "
           "\\begingroup{e\\index{e}}\\endgroup"},
          {"booktabs rules take only a thickness", "\\toprule[1pt] {head} \\midrule {body}",
           {"head", "body"}, "\\toprule[1pt] {head\\index{head}} \\midrule {body\\index{body}}"},
          {"\\twocolumn's text across both columns", "\\twocolumn[Heading] body",
           {"Heading", "body"}, "\\twocolumn[Heading\\index{Heading}] body\\index{body}"},
      });
}

// Every line of the built-in text is a rule, and a later rule for a name replaces an
// earlier one: a name given twice in a section would lose a rule without a word of
// warning.
TEST(BuiltInText, ParsesAndNamesEachCommandAndEnvironmentOncePerSection) {
  // Indexed by whether the current section is kOpmac: 0 for no, 1 for yes. A name may therefore
  // stand once in each set, and names of a section other than kOpmac go into the first.
  std::set<std::string> names[2];  // of the sections [always] and [opmac]
  const std::string_view text = built_in_rules_text();
  // Lines before the first section header count as belonging to this section.
  RuleSection section = RuleSection::kAlways;
  for (std::size_t start = 0; start < text.size();) {
    // A last line without a line feed makes find return npos, which min turns into the size. For
    // "a\nb" the ends are 1 and 3; start then becomes 4, past the size of 3, and the loop stops. A
    // text that ends in a line feed gives no extra empty line.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line(text.substr(start, end - start));
    start = end + 1;
    // Made anew for each line, so that no names or kind of an earlier line remain to be counted
    // again.
    RuleLine rule;
    // A null result means that the line parsed. EXPECT rather than ASSERT lets one run report
    // every bad line.
    EXPECT_EQ(parse_rule_line(line, rule), nullptr) << line;
    // The section holds for all lines that follow, until another header changes it.
    if (rule.kind == RuleLine::Kind::kSection) section = rule.section;
    // Commands and environments share a set, so the prefix keeps them apart: \equation and
    // {equation are two names, not a duplicate.
    const char* prefix = rule.kind == RuleLine::Kind::kEnvironments ? "{" : "\\";
    // insert returns false in second when the name is already in the set, which is how a repeated
    // name fails; the line printed is the later of the two.
    for (std::string_view name : rule.names)
      EXPECT_TRUE(names[section == RuleSection::kOpmac].insert(prefix + std::string(name)).second)
          << line;
  }
  // The loop would pass on an empty text, having nothing to check. These names show that real
  // rules were read, for a command and for an environment.
  EXPECT_TRUE(names[0].count("\\section") && names[0].count("{equation"));
  // Found in the second set only if the section header was recognised and switched the section.
  EXPECT_TRUE(names[1].count("\\chap"));
}

}  // namespace
