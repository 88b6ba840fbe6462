// Macros that books define in the less common ways, under -l from the command line:
// each book is listed with `b`, then marked with `m` and its whole list, and what
// the macro's calls take must be neither listed nor marked, and the marks must
// leave the calls whole.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

// One macro definition with a line that calls it. The rows are filled by position; plain stands
// last and has a default, so that rows for LaTeX books can leave it out.
struct UnseenCase {
  const char* name;
  // Either empty or ended by a line feed, because book_of puts nothing between this and what
  // follows it.
  const char* definitions;  // the preamble, or the head of a plain TeX file
  // Without the final line feed, which book_of adds. It may hold line feeds of its own, as the row
  // with the ex environment does.
  const char* text;         // the line of the body, as it is written
  const char* words;        // the list, its entries separated by blanks
  // In the order of the list, capitals before small letters, each word once.
  const char* marked;       // that line, as `m` writes it
  bool plain = false;       // a plain TeX file, ended by \bye
};

// Puts the book around a line. It serves for the input, with c.text, and for the expected output,
// with c.marked; so a mark that the tool sets in the definitions or in the frame makes the
// comparison fail as well.
std::string book_of(const UnseenCase& c, const std::string& line) {
  // A plain TeX file has neither a \documentclass nor a document environment, so its text begins
  // right behind the definitions.
  if (c.plain) return std::string(c.definitions) + line + "\n\\bye\n";
  // The conversion to std::string is needed here: a literal and a const char* cannot be added.
  return "\\documentclass{article}\n" + std::string(c.definitions) + "\\begin{document}\n" + line +
         "\n\\end{document}\n";
}

// Builds the expected list file. Reading with >> skips white space of any length, so extra blanks
// in a row do no harm. The unnamed namespace keeps this function apart from the one of the same
// name in unseen_books_test.cpp.
std::string list_of(const std::string& words) {
  std::istringstream in(words);
  std::string entries, word;
  while (in >> word) entries += word + "   \n";
  // With no words this is still a whole list, with its first and last lines and nothing between
  // them.
  return written_list(entries);
}

// What a call takes follows from the body of its macro. \| ends in \verb|, so in "\|foo bar| here"
// all up to the next bar is verbatim and only here is listed. \nd@five reads three arguments and
// \nd@have already gives it the first, so \have, a copy made by \let, takes two more: a label and
// a formula, neither of them text. In the xparse rows, (gamma delta) is left out while the body
// uses only #1; once the body typesets #2 both words are listed, with their marks behind the
// closing parenthesis so that the delimited argument stays whole.
const UnseenCase kCases[] = {
    {"a control symbol whose argument names a command through \\csname",
     "\\def\\2#1{\\hbox{$\\csname#1\\endcsname$ \\texttt{#1}}}\n", "Greek \\2{alpha} letter.",
     "Greek alpha letter", "Greek\\index{Greek} \\2{alpha}\\index{alpha} letter\\index{letter}."},
    {"a control symbol that ends in \\verb", "\\def\\|{\\leavevmode\\verb|}\n",
     "See \\|foo bar| here.", "See here", "See\\index{See} \\|foo bar| here\\index{here}."},
    {"a control symbol with a typeset delimited parameter",
     "\\def\\<#1>{{\\it$\\langle$#1\\/$\\rangle$}}\n", "A \\<some meta> word.", "A meta some word",
     "A\\index{A} \\<some meta>\\index{some}\\index{meta} word\\index{word}."},
    {"an active character with a delimited parameter", "\\catcode`\\<=13 \\def<#1>{{\\it#1\\/}}\n",
     "Plain <meta thing> here.", "Plain here meta thing",
     "Plain\\index{Plain} <meta thing>\\index{meta}\\index{thing} here\\index{here}.", true},
    {"an active character made so only inside a group reads no delimited argument elsewhere",
     "\\def\\skrt#1{#1}\n{\\catcode`/=13 \\def/#1/{\\skrt{#1}}}\n", "See {\\tt old/} and more.",
     "See and more old", "See\\index{See} {\\tt old\\index{old}/} and\\index{and} more\\index{more}.",
     true},
    {"a macro whose body ends in a verbatim command", "\\def\\vb{\\leavevmode\\verb|}\n",
     "Call \\vb foo bar| here.", "Call here", "Call\\index{Call} \\vb foo bar| here\\index{here}."},
    {"an argument already given in the body",
     "\\makeatletter\n\\def\\name@idx#1#2{{\\ttfamily#2}\\index{#2 #1}}\n"
     "\\DeclareRobustCommand\\classname{\\name@idx{document class}}\n\\makeatother\n",
     "The \\classname{latexsym} class.", "The class latexsym",
     "The\\index{The} \\classname{latexsym}\\index{latexsym} class\\index{class}."},
    {"arguments given to a macro that may read on leave the guess to it",
     "\\def\\startcolor#1{\\csname#1\\endcsname\\write\\fileref{\\the\\pageno}}\n"
     "\\def\\newstart{\\startcolor{Red}}\n\\def\\new#1{\\leavevmode\\newstart#1\\relax}\n",
     "A \\new{word} b.", "A b word", "A\\index{A} \\new{word\\index{word}} b\\index{b}."},
    {"arguments already given, through \\let",
     "\\makeatletter\n\\newcommand\\nd@five[3]{\\label{#2}\\ensuremath{#3}#1}\n"
     "\\def\\nd@haved{\\relax}\n\\def\\nd@have{\\nd@five{\\nd@haved}}\n\\let\\have\\nd@have\n"
     "\\makeatother\n",
     "Then \\have{c2}{C \\wedge D} holds.", "Then holds",
     "Then\\index{Then} \\have{c2}{C \\wedge D} holds\\index{holds}."},
    {"an argument of one token without braces",
     "\\DeclareRobustCommand\\xx[2]{#1{#2}\\index{#2@#1{#2}}}\n", "A \\xx\\texttt{table} here.",
     "A here table", "A\\index{A} \\xx\\texttt{table}\\index{table} here\\index{here}."},
    {"a digit as an argument of one token, not a dimension", "",
     "\\begin{tabular}{ll}\\multicolumn2{c}{Some words}\\end{tabular} \\hspace1em after",
     "Some after words",
     "\\begin{tabular}{ll}\\multicolumn2{c}{Some\\index{Some} words\\index{words}}\\end{tabular} "
     "\\hspace1em after\\index{after}"},
    {"xparse d() and d<> hold no text that is not typeset",
     "\\NewDocumentCommand{\\db}{m d()}{\\textbf{#1}}\n"
     "\\NewDocumentCommand{\\da}{m d<> D(){x}}{\\textbf{#1}}\n",
     "Now \\db{word}(gamma delta) and \\da{more}<eps>(zeta) too.", "Now and more too word",
     "Now\\index{Now} \\db{word\\index{word}}(gamma delta) and\\index{and} "
     "\\da{more\\index{more}}<eps>(zeta) too\\index{too}."},
    {"xparse d() that the body typesets is a title",
     "\\NewDocumentCommand{\\db}{m d()}{\\textbf{#1}\\IfValueT{#2}{(#2)}}\n",
     "Now \\db{word}(gamma delta) and \\db{more} too.", "Now and delta gamma more too word",
     "Now\\index{Now} \\db{word\\index{word}}(gamma delta)\\index{gamma}\\index{delta} "
     "and\\index{and} \\db{more\\index{more}} too\\index{too}."},
    {"xparse r(), t+, s, e{_^}, +m, o, O{} and v",
     "\\NewDocumentCommand{\\rr}{r() t+ s +m o O{d} e{_^}}{\\emph{#4}\\label{#1}}\n"
     "\\NewDocumentCommand{\\vv}{v}{\\texttt{#1}}\n",
     "Go \\rr(key)+*{word}[a][b]_{x}^{y} and \\vv|lit eral| on.", "Go and on word",
     "Go\\index{Go} \\rr(key)+*{word\\index{word}}[a][b]_{x}^{y} and\\index{and} "
     "\\vv|lit eral| on\\index{on}."},
    {"an xparse environment body that is not typeset",
     "\\NewDocumentEnvironment{hide}{+b}{}{}\n\\NewDocumentEnvironment{show}{+b}{\\textbf{#1}}{}\n",
     "\\begin{hide}hidden\\end{hide} \\begin{show}shown\\end{show}", "shown",
     "\\begin{hide}hidden\\end{hide} \\begin{show}shown\\index{shown}\\end{show}"},
    {"a byte made an escape", "", "\\catcode`\\!=0 Bang !textbf{bold} !emph{more}.",
     "Bang bold more",
     "\\catcode`\\!=0 Bang\\index{Bang} !textbf{bold\\index{bold}} !emph{more\\index{more}}."},
    {"'@' made a letter by \\catcode", "\\catcode`\\@=11\n\\def\\sh@w#1{\\label{#1}}\n",
     "\\catcode`\\@=11 Some \\sh@w{key} text \\un@known.", "Some text",
     "\\catcode`\\@=11 Some\\index{Some} \\sh@w{key} text\\index{text} \\un@known."},
    {"a group that changes the escape inside it", "",
     "Before {\\obeylines \\catcode`\\|=0 |gdef|startverb{hidden words}} after |relax.",
     "Before after relax",
     "Before\\index{Before} {\\obeylines \\catcode`\\|=0 |gdef|startverb{hidden words}} "
     "after\\index{after} |relax\\index{relax}."},
    {"escapes changed between \\begingroup and \\endgroup",
     "\\begingroup\n\\catcode`|=0 \\catcode`[=1 \\catcode`]=2 \\catcode`\\{=12 \\catcode`\\}=12\n"
     "\\catcode`\\\\=12 |gdef|lll[{]|gdef|rrr[}]%\n|endgroup\n",
     "And \\lll words\\rrr{} |relax.", "And relax words",
     "And\\index{And} \\lll words\\index{words}\\rrr{} |relax\\index{relax}.", true},
    {"a macro defined through \\csname",
     "\\makeatletter\n\\expandafter\\def\\csname my@key\\endcsname#1{\\label{#1}}\n\\makeatother\n",
     "Text \\csname my@key\\endcsname{keyword} more.", "Text more",
     "Text\\index{Text} \\csname my@key\\endcsname{keyword} more\\index{more}."},
    {"\\verb delimited by '%', and \\verb in a definition", "\\def\\vbar{\\verb|}\n",
     "Tail \\verb%a b% and \\vbar c d| end.", "Tail and end",
     "Tail\\index{Tail} \\verb%a b% and\\index{and} \\vbar c d| end\\index{end}."},
    {"an environment that begins math through \\csname",
     "\\usepackage{amsmath}\n"
     "\\newenvironment{narrowmultline*}{\\csname multline*\\endcsname}"
     "{\\csname endmultline*\\endcsname}\n",
     "Say \\begin{narrowmultline*} a + b \\end{narrowmultline*} it.", "Say it",
     "Say\\index{Say} \\begin{narrowmultline*} a + b \\end{narrowmultline*} it\\index{it}."},
    {"an environment that begins by name one that a verbatim-making macro opens",
     "\\makeatletter\n\\newcommand\\tex{\\begingroup\\let\\do\\@makeother\\dospecials\\texx}\n"
     "\\makeatother\n\\newenvironment{opt*}{\\tex}{}\n"
     "\\newenvironment{opt}{\\csname opt*\\endcsname}{\\csname endopt*\\endcsname}\n",
     "\\begin{opt}Some words\\end{opt}", "Some words",
     "\\begin{opt}Some\\index{Some} words\\index{words}\\end{opt}"},
    {"an xparse environment that opens a listing",
     "\\NewDocumentEnvironment {ex} {} { \\tcblisting{listing side text} } { \\endtcblisting }\n",
     "\\begin{ex}\n\\emph{code {words\n\\end{ex} after", "after",
     "\\begin{ex}\n\\emph{code {words\n\\end{ex} after\\index{after}"},
    {"typeset delimited parameters",
     "\\usepackage{hyperref}\n\\def\\pkg|#1|{\\textbf{#1}}\n"
     "\\def\\ctan|#1|{\\href{http://ctan.org/pkg/#1}{#1}}\n",
     "Use \\pkg|bold name| and \\ctan|hyperref| now.", "Use and bold hyperref name now",
     "Use\\index{Use} \\pkg|bold name|\\index{bold}\\index{name} and\\index{and} "
     "\\ctan|hyperref|\\index{hyperref} now\\index{now}."},
};

// Each row goes through two runs, and the second depends on the first. For the row with \vb, b
// must list "Call here", and m must then give Call\index{Call} \vb foo bar| here\index{here}. with
// the verbatim part untouched. Words that a call wrongly gives away as text show up in the list;
// marks set at a wrong place show up in book.new, even when the list is right.
TEST(UnseenDefinitions, CallsTakeWhatTheDefinitionsRead) {
  for (const UnseenCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The definitions are part of the book for both runs, since the tool learns from them what the
    // calls in the line read.
    const Files book = {{"book.tex", book_of(c, c.text)}};
    // The list is given by its bare name; the tool adds .LW to it. No such file exists yet in this
    // run, so the list comes from the book alone.
    RunResult built = run_zorven({"-e", "-l", "b", "words", "book.tex"}, book);
    // This stands in the test's own body, so a failing run ends the test and the remaining rows
    // are skipped. The EXPECT comparisons let it go on.
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.files["words.LW"], list_of(c.words));
    // A copy, because the list has to lie beside the book in the second run while book itself is
    // const.
    Files listed = book;
    // The list as b wrote it, blanks and frame lines included, so that m is tried on real output
    // and not on the row's idea of it.
    listed["words.LW"] = built.files["words.LW"];
    RunResult marked = run_zorven({"-e", "-l", "m", "words", "book.tex"}, listed);
    ASSERT_EQ(marked.status, 0) << marked.err;
    // Compares the whole file, not just the line, after dos() has given the expected book the line
    // ends that the tool writes.
    EXPECT_EQ(marked.files["book.new"], dos(book_of(c, c.marked)));
  }
}

}  // namespace
