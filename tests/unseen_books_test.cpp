// -l on kinds of books the rules were not first written for (beamer slides, the
// documentation of macros, pdfTeX's own commands, algorithms, title pages), and
// where marks stand so that the typesetting stays: each row is listed with `b`,
// then marked with `m` by the whole list that `b` wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

// One row of a table for expect_book_cases, filled by position, so the order of the fields
// matters. The same book serves both runs: words is compared with the list from the first, marked
// with the files from the second.
struct BookCase {
  const char* name;
  // Handed to run_zorven as it stands, without dos(), while the files the tool writes are compared
  // in the form dos() gives.
  Files book;                       // t.tex and the files beside it
  // Appended to the command line after the list's name, in this order. A file of the book that is
  // input but not named here would get no run of its own.
  std::vector<std::string> files;   // given to b and m
  // In the order of the list, where capitals precede small letters, and with each word once: "else
  // part test then x" holds part once although the text has it twice. Exactly one blank must
  // separate two words, because list_of turns a second one into an empty entry.
  std::string words;                // the list b writes: its words, blank-separated
  // Just the files named here are compared. An empty value, as in the row on bussproofs, checks
  // only that the marking run ends with status 0.
  Files marked;                     // what m writes with that list
};

// Builds the whole expected list file from the words of a row. For "so then" the entries are "so"
// and "then", each with three blanks and a line feed behind it, and written_list adds the first
// and last lines. An empty string gives a list with no entries.
std::string list_of(const std::string& words) {
  std::string entries;
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(' ', start);
    // The last word has no blank behind it, so it reaches to the end of the string.
    if (end == std::string::npos) end = words.size();
    entries += words.substr(start, end - start) + "   \n";
    // Steps over the blank. After the last word this lands one past the end, which is why the loop
    // tests with < and not with !=: for "so", end is 2 and start becomes 3.
    start = end + 1;
  }
  return written_list(entries);
}

// Runs the tool twice for each row and feeds the list from the first run into the second, so a row
// tests listing and marking together. The function returns void because the ASSERT macros leave it
// with a plain return.
void expect_book_cases(const std::vector<BookCase>& cases) {
  for (const BookCase& c : cases) {
    // Puts the row's name into each failure message, since all rows share the same lines of code.
    SCOPED_TRACE(c.name);
    // The command letter must stay at index 2, where it is replaced for the second run. "w" names
    // the list, which the tool keeps in w.LW.
    std::vector<std::string> args = {"-e", "-l", "b", "w"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    RunResult built = run_zorven(args, c.book);
    // A failed run leaves nothing worth comparing, so this ends the function and the rows after it
    // are not tried.
    ASSERT_EQ(built.status, 0) << built.err;
    // A wrong list is reported but does not stop the row: marking still goes on with it, and may
    // then fail too as a consequence.
    EXPECT_EQ(built.files["w.LW"], list_of(c.words));
    // Options, list name and files stay the same; only the command changes from b to m.
    args[2] = "m";
    Files listed = c.book;
    // Takes the list that b really wrote, not the expected one, so that the second run also shows
    // that m can read what b writes.
    listed["w.LW"] = built.files["w.LW"];
    RunResult marked = run_zorven(args, listed);
    ASSERT_EQ(marked.status, 0) << marked.err;
    // The rows are written with plain line feeds, so dos() has to bring them to the tool's line
    // ends before the comparison. Files that m writes but the row does not name go unnoticed.
    for (const auto& [name, text] : c.marked) EXPECT_EQ(marked.files[name], dos(text)) << name;
  }
}

// Marks for words in the arguments of an unknown command stand behind its whole run of groups,
// since an \index between two groups would cut the command off from the rest of its arguments. In
// the \eIf row the run ends after {else part\;}, and there follow the marks for test, then, part
// and else, in the order in which the words first appear, with part marked once. The two \qux
// calls are separate runs, so text is marked behind each.
TEST(UnseenBooks, SlidesDocumentationAndTheSyntaxOfOtherPackages) {
  // In the row on files printed verbatim, code.tex and more.tex are given as files of their own.
  // Their words enter the list, code just once although both files hold it, yet code.new and
  // more.new must equal their sources: a mark in a file that is printed verbatim would show up in
  // print as \index{...}.
  expect_book_cases({
      {"pgffor's \\foreach reads its variables and list as no text, its body as text",
       {{"t.tex", "\\foreach \\c [count=\\i] in {red,green} {so \\c}\n"}},
       {"t.tex"}, "so", {{"t.new", "\\foreach \\c [count=\\i] in {red,green} {so\\index{so} \\c}\n"}}},
      {"a proof tree of bussproofs is no text, inside its environment or not",
       {{"t.tex", "\\begin{prooftree}\\AxiomC{A}\\UnaryInfC{B}\\end{prooftree} so\n"
                  "\\AxiomC{C}\\RightLabel{rule}\\UnaryInfC{D}\\DisplayProof\n"}},
       {"t.tex"}, "so", {}},
      {"an unknown command reads its run of groups and a ( ... ) behind one",
       {{"t.tex", "\\eIf{test}{then part\\;}(\\tcc*[f]{else comment}){else part\\;} x\n"}},
       {"t.tex"}, "else part test then x",
       {{"t.new", "\\eIf{test}{then part\\;}(\\tcc*[f]{else comment}){else part\\;}"
                  "\\index{test}\\index{then}\\index{part}\\index{else} x\\index{x}\n"}}},
      {"an unknown command reads a < ... > that directly follows its groups as no text",
       {{"t.tex", "\\cmditem{csdef}{csname}<arguments>{replacement text} <x> y\n"}},
       {"t.tex"}, "csdef csname replacement text x y",
       {{"t.new", "\\cmditem{csdef}{csname}<arguments>{replacement text}\\index{csdef}"
                  "\\index{csname}\\index{replacement}\\index{text} <x\\index{x}> y\\index{y}\n"}}},
      {"in math and where nothing closes them on the line, ( and < behind an unknown "
       "command are the text's",
       {{"t.tex", "$\\abs{z}<d$ so $\\foo{z}(d$ then \\foo{z}(d and \\foo{z}<e\n"}},
       {"t.tex"}, "and d e so then z",
       {{"t.new", "$\\abs{z}<d$ so\\index{so} $\\foo{z}(d$ then\\index{then} \\foo{z}\\index{z}(d\\index{d} "
                  "and\\index{and} \\foo{z}\\index{z}<e\\index{e}\n"}}},
      {"a star does not change how an unknown command reads the rest",
       {{"t.tex", "\\qux*[width]{star text}. \\qux[height]{plain text}.\n"}}, {"t.tex"},
       "plain star text",
       {{"t.new", "\\qux*[width]{star text}.\\index{star}\\index{text} "
                  "\\qux[height]{plain text}.\\index{plain}\\index{text}\n"}}},
      {"beamer: overlays and options are no text, frame titles are titles",
       {{"t.tex",
         "\\documentclass{beamer}\n\\begin{document}\n"
         "\\begin{frame}<1->[t]{Frame title}{Sub}\n\\frametitle<presentation>{Outline}\n"
         "\\only<article>{only text} \\item<2-> point\n\\tableofcontents[currentsection]\n"
         "\\end{frame}\n\\section<presentation>{Intro}\n\\maketitle[plain]\n"
         "\\setbeamertemplate{footline}[frame number]\n\\end{document}\n"}},
       {"t.tex"}, "Frame Intro Outline Sub only point text title",
       {{"t.new",
         "\\documentclass{beamer}\n\\begin{document}\n"
         "\\begin{frame}<1->[t]{Frame title}{Sub}\\index{Frame}\\index{title}\\index{Sub}\n"
         "\\frametitle<presentation>{Outline}\\index{Outline}\n"
         "\\only<article>{only\\index{only} text}\\index{text} \\item<2-> point\\index{point}\n"
         "\\tableofcontents[currentsection]\n\\end{frame}\n"
         "\\section<presentation>{Intro}\\index{Intro}\n\\maketitle[plain]\n"
         "\\setbeamertemplate{footline}[frame number]\n\\end{document}\n"}}},
      {"ltxdoc: |...| is verbatim, names of macros and packages are no text",
       {{"t.tex",
         "\\documentclass{ltxdoc}\n\\begin{document}\nUse |\\foo bar| as \\DescribeMacro{\\foo} "
         "\\DescribeMacro\\baz \\DescribeEnv{envname}\n\\marg{arg} \\meta{some value} "
         "\\cmd{\\foo} \\cs{foo} \\pkg{pkgname} \\cls{clsname} \\opt{optname}\n\\end{document}\n"}},
       {"t.tex"}, "Use arg as some value",
       {{"t.new",
         "\\documentclass{ltxdoc}\n\\begin{document}\nUse\\index{Use} |\\foo bar| as\\index{as} "
         "\\DescribeMacro{\\foo} \\DescribeMacro\\baz \\DescribeEnv{envname}\n"
         "\\marg{arg}\\index{arg} \\meta{some\\index{some} value}\\index{value} \\cmd{\\foo} "
         "\\cs{foo} \\pkg{pkgname} \\cls{clsname} \\opt{optname}\n\\end{document}\n"}}},
      {"a file printed verbatim is listed where it is input, and never marked",
       {{"t.tex", "\\begin{document}\nSee\n\\verbatiminput{code.tex}\n\\input{code}\n"
                  "\\lstinputlisting[language=TeX]{more.tex}\n\\end{document}\n"},
        {"code.tex", "Some code\n"},
        {"more.tex", "More code\n"}},
       {"t.tex", "code.tex", "more.tex"}, "More See Some code",
       {{"t.new", "\\begin{document}\nSee\\index{See}\n\\verbatiminput{code.tex}\n\\input{code}\n"
                  "\\lstinputlisting[language=TeX]{more.tex}\n\\end{document}\n"},
        {"code.new", "Some code\n"},
        {"more.new", "More code\n"}}},
      {"pdfTeX's PDF code, encTeX's byte table and amsrefs' fields are no text",
       {{"t.tex",
         "Go \\pdfstartlink attr{/Border[0 0 0]} user{/Subtype/Link}here\\pdfendlink\n"
         "\\pdfliteral direct{q 0 g Q} \\pdfannot width 2pt height 1pt {annot} "
         "\\pdfdest name{dest} xyz \\special{papersize} \\pdfcatalog{/PageMode}\n"
         "\\mubyte\\ae ^^c3^^a6\\endmubyte \\bib{knuth}{book}{author={Knuth}} end\n"}},
       {"t.tex"}, "Go end here",
       {{"t.new",
         "Go\\index{Go} \\pdfstartlink attr{/Border[0 0 0]} user{/Subtype/Link}here\\index{here}"
         "\\pdfendlink\n\\pdfliteral direct{q 0 g Q} \\pdfannot width 2pt height 1pt {annot} "
         "\\pdfdest name{dest} xyz \\special{papersize} \\pdfcatalog{/PageMode}\n"
         "\\mubyte\\ae ^^c3^^a6\\endmubyte \\bib{knuth}{book}{author={Knuth}} end\\index{end}\n"}}},
      {"amsrefs' fields are no text but the title and subtitle, marked behind the entry",
       {{"t.tex", "\\bib{knuth}{book}{\n  author={Knuth, Donald}, title={The Book},\n"
                  "  subtitle=Typesetting, publisher={Addison}, note={title=no}\n} end\n"}},
       {"t.tex"}, "Book The Typesetting end",
       {{"t.new", "\\bib{knuth}{book}{\n  author={Knuth, Donald}, title={The Book},\n"
                  "  subtitle=Typesetting, publisher={Addison}, note={title=no}\n}"
                  "\\index{The}\\index{Book}\\index{Typesetting} end\\index{end}\n"}}},
      {"the title page is no index text",
       {{"t.tex", "\\begin{document}\n\\title{Cover}\\author{Ann\\thanks{Kew}}\\date{May}"
                  "\\subject{Topic}\n\\begin{titlepage}\nTitle page\n\\end{titlepage}\n"
                  "\\maketitle\nText\n\\end{document}\n"}},
       {"t.tex"}, "Text",
       {{"t.new", "\\begin{document}\n\\title{Cover}\\author{Ann\\thanks{Kew}}\\date{May}"
                  "\\subject{Topic}\n\\begin{titlepage}\nTitle page\n\\end{titlepage}\n"
                  "\\maketitle\nText\\index{Text}\n\\end{document}\n"}}},
  });
}

// A mark right behind a word would take the kern, ligature or italic correction
// between the word and what follows it.
TEST(UnseenBooks, MarksKeepTheTypesetting) {
  // A mark moves behind closing punctuation, so "(word)," becomes "(word),\index{word}". It stays
  // inside the braces where the command reads on: in \marginnote{note}[2mm] a mark after the brace
  // would part the command from its optional argument. A compound collects its marks behind its
  // last word, as in leaf-like\index{leaf}\index{like}, but a hyphen before a digit, a double
  // hyphen or a hyphen at the line's end joins nothing: x-1 becomes x-\index{x}1. An italic
  // correction stays next to its word, so the mark for pdf\/ comes after the \/.
  expect_book_cases({
      {"behind the braces of text commands and the punctuation after them",
       {{"t.tex", "\\newcommand\\keyw[1]{\\textbf{#1}}\nAn \\emph{leaf}, \\keyw{trees}. "
                  "The (word), \\emph{\\textbf{deep}}; ``quoted'' end\n"}},
       {"t.tex"}, "An The deep end leaf quoted trees word",
       {{"t.new", "\\newcommand\\keyw[1]{\\textbf{#1}}\nAn\\index{An} \\emph{leaf},\\index{leaf} "
                  "\\keyw{trees}.\\index{trees} The\\index{The} (word),\\index{word} "
                  "\\emph{\\textbf{deep}};\\index{deep} ``quoted''\\index{quoted} "
                  "end\\index{end}\n"}}},
      {"behind the word before a letter after punctuation, a brace after which the command "
       "reads more, a line end; behind a compound for each of its words",
       {{"t.tex", "A leaf-like don't e.g.x \\marginnote{note}[2mm] \\emph{in the} \\emph{end}\n."}},
       {"t.tex"}, "A don e end g in leaf like note t the x",
       {{"t.new", "A\\index{A} leaf-like\\index{leaf}\\index{like} don\\index{don}'t\\index{t} "
                  "e\\index{e}.g\\index{g}.x\\index{x} \\marginnote{note\\index{note}}[2mm] "
                  "\\emph{in\\index{in} the}\\index{the} \\emph{end}\\index{end}\n."}}},
      {"behind an italic correction that follows the word or its braces",
       {{"t.tex", "pdf\\/\\TeX\\ and {\\it big\\/} so\n"}},
       {"t.tex"}, "and big pdf so",
       {{"t.new", "pdf\\/\\index{pdf}\\TeX\\ and\\index{and} {\\it big\\/\\index{big}} so\\index{so}\n"}}},
      {"behind the blanks that end an italic argument, which keep its correction before them",
       {{"t.tex", "\\emph{ first }and \\emph{in\\textbf{deep} } so\n"}},
       {"t.tex"}, "and deep first in so",
       {{"t.new", "\\emph{ first }\\index{first}and\\index{and} \\emph{in\\index{in}\\textbf{deep} }"
                  "\\index{deep} so\\index{so}\n"}}},
      {"a compound's marks wait for its last word, listed or not, and for its text braces; "
       "other hyphens are passed",
       {{"t.tex", "\\emph{non}-trivial self-\\emph{test} x-1 a--b e-mail-based, fine-\ntuned\n"}},
       {"t.tex"}, "a b based e fine mail non self test trivial tuned x",
       {{"t.new", "\\emph{non}-trivial\\index{non}\\index{trivial} self-\\index{self}\\emph{test}\\index{test} "
                  "x-\\index{x}1 a--\\index{a}b\\index{b} e-mail-based,\\index{e}\\index{mail}\\index{based} "
                  "fine-\\index{fine}\ntuned\\index{tuned}\n"}}},
  });
}

}  // namespace
