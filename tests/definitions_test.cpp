// The author's macros under -l from the command line: books of several files whose
// macros are read from their definitions, in any file order; local packages and
// macro files loaded from the preamble; plain TeX's verbatim idioms; and the note
// on the commands whose meaning was guessed.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

// A LaTeX book: a main file, a local package and a macro file read from its
// preamble, and a chapter read from its body.
const Files kBook = {
    {"main.tex",
     "\\documentclass{book}\n\\usepackage{notes}\n\\input{macros}\n"
     "\\begin{document}\n\\input{chap}\n\\end{document}\n"},
    {"notes.sty",
     "\\ProvidesPackage{notes}\n\\def\\pkglink|#1|{\\href{https://x.org/#1}{#1}}\n"
     "Words of a package.\n"},
    {"macros.tex",
     "% Macros of the book.\n"
     "\\newcommand{\\secref}[1]{Section~\\ref{#1}}\n"
     "\\newcommand{\\defn}[1]{\\textbf{#1}\\index{#1}}\n"
     "\\newcommand*{\\hi}[1]{\\emph{#1}}\n"
     "\\newtheorem{axiom}{Axiom}\n"
     "Words of the macro file.\n"},
    {"chap.tex",
     "See \\secref{intro}. A \\defn{tree} grows \\hi{slowly} at \\pkglink|docs|.\n"
     "\\begin{axiom}[Univalence] Trees.\\end{axiom}\n"},
};

// `-e -l b words FILES`, as `built`, then `-e -l m` with the list it wrote.
RunResult build_and_mark(const std::vector<std::string>& tex_files, const Files& book,
                         RunResult& built) {
  // The mode letter must stay the third argument: it is replaced by its index below, while the
  // list name and the files behind it serve both runs unchanged.
  std::vector<std::string> args = {"-e", "-l", "b", "words"};
  args.insert(args.end(), tex_files.begin(), tex_files.end());
  built = run_zorven(args, book);
  args[2] = "m";
  Files listed = book;
  // The second run starts whatever the first one returned, so a caller that relies on the list has
  // to check built.status itself. The sources come from a copy of the same book, not from the
  // files of the first run.
  listed["words.LW"] = built.files["words.LW"];
  return run_zorven(args, listed);
}

// The words of chap.tex alone. intro is missing because \secref hands it to \ref, axiom because it
// names an environment, and Words because it stands only in the package and the macro file.
// Capitals come before small letters, as in ASCII.
const std::string kBookList = written_list(
    "A   \nSee   \nTrees   \nUnivalence   \nat   \ndocs   \ngrows   \nslowly   \ntree   \n");

TEST(Definitions, MacrosOfTheBookGiveTheirArgumentsRolesInAnyFileOrder) {
  const std::vector<std::vector<std::string>> orders = {
      {"main.tex", "macros.tex", "chap.tex"},
      {"chap.tex", "macros.tex", "main.tex"},
  };
  for (const std::vector<std::string>& files : orders) {
    SCOPED_TRACE(files[0]);
    RunResult built;
    RunResult marked = build_and_mark(files, kBook, built);
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.files["words.LW"], kBookList);
    ASSERT_EQ(marked.status, 0) << marked.err;
    // Where a mark goes follows from the macro's body: inside the braces for \hi, whose argument
    // goes only to \emph; behind them for \defn, which also passes it to \index, where a mark from
    // inside would end up too; nowhere for \secref, whose argument is a key.
    EXPECT_EQ(marked.files["chap.new"],
              dos("See\\index{See} \\secref{intro}. A\\index{A} \\defn{tree}\\index{tree} "
                  "grows\\index{grows} \\hi{slowly\\index{slowly}} at\\index{at} "
                  "\\pkglink|docs|\\index{docs}.\n"
                  "\\begin{axiom}[Univalence]\\index{Univalence} Trees\\index{Trees}."
                  "\\end{axiom}\n"));
    // The macro file is read from the preamble: all of it is preamble.
    EXPECT_EQ(marked.files["macros.new"], dos(kBook.at("macros.tex")));
  }
}

TEST(Definitions, WithoutLatexScanningNothingChanges) {
  RunResult plain = run_zorven({"-e", "b", "words", "chap.tex"}, kBook);
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Without -l the braces of \begin and \secref hold ordinary words, so the list has axiom and
  // intro on top of the nine words of kBookList.
  EXPECT_EQ(plain.files["words.LW"],
            written_list("A   \nSee   \nTrees   \nUnivalence   \nat   \naxiom   \ndocs   \n"
                         "grows   \nintro   \nslowly   \ntree   \n"));
  EXPECT_EQ(plain.err.find("Note:"), std::string::npos);
}

// A driver file whose preamble ends by reading the body of the book, which holds
// \begin{document} itself: the body is preamble only up to there.
TEST(Definitions, ABodyReadFromThePreambleIsTextFromItsBeginDocument) {
  const Files book = {
      {"driver.tex", "\\documentclass{book}\n\\usepackage{amsmath}\n\\input{body}\n"},
      {"body.tex",
       "\\newcommand{\\hi}[1]{\\emph{#1}}\nPreamble words.\n"
       "\\begin{document}\nBody \\hi{words}.\n\\end{document}\nAfter.\n"},
  };
  RunResult built;
  RunResult marked = build_and_mark({"driver.tex", "body.tex"}, book, built);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.files["words.LW"], written_list("Body   \nwords   \n"));
  ASSERT_EQ(marked.status, 0) << marked.err;
  // "words" stands both before and after \begin{document}, so its place in the list does not tell
  // which one was read. The marked file does: only the one in \hi is marked, and inside the
  // braces, by the definition in the preamble part of the same file.
  EXPECT_EQ(marked.files["body.new"],
            dos("\\newcommand{\\hi}[1]{\\emph{#1}}\nPreamble words.\n"
                "\\begin{document}\nBody\\index{Body} \\hi{words\\index{words}}.\n"
                "\\end{document}\nAfter.\n"));
}

TEST(Definitions, PlainTexVerbatimIdioms) {
  // mymacros.tex is reached only through \input, which names it without its extension. The
  // \iffalse part holds an \ifx of its own, so the first \fi closes that one and "words" is still
  // skipped; only the second \fi ends the hidden part, and "ok" is text again.
  const Files book = {
      {"book.tex",
       "\\input mymacros\n"
       "\\def\\uncatcodespecials{\\def\\do##1{\\catcode`##1=12 }\\dospecials}\n"
       "{\\catcode`\\\"=\\active \\gdef\"{\\begingroup\\uncatcodespecials\\readverb}}\n"
       "\\def\\begtt{\\begingroup\\uncatcodespecials\\catcode`\\|=0 \\ttverbatim}\n"
       "Text with \"code \\here\" and \\term{more}.\n"
       "\\begtt\nliteral \\stuff { here\n\\endtt\n"
       "Final {\\catcode`\\%=12 raw stuff} end \\iffalse hidden \\ifx a b\\fi words \\fi ok.\n"
       "\\bye\n"},
      {"mymacros.tex", "\\def\\term#1{{\\it #1}\\index{#1}}\n"},
  };
  RunResult built = run_zorven({"-e", "-l", "b", "words", "book.tex"}, book);
  ASSERT_EQ(built.status, 0) << built.err;
  // No word of the raw parts gets in: "code" from between the quotes that the book made active,
  // "literal" and "here" from \begtt to \endtt, "raw" and "stuff" from the group that changes a
  // \catcode.
  EXPECT_EQ(built.files["words.LW"],
            written_list("Final   \nText   \nand   \nend   \nmore   \nok   \nwith   \n"));
}

TEST(Definitions, AnOpmacBook) {
  const Files book = {
      {"kniha.tex",
       "\\input opmac\n\\activettchar\"\n"
       "\\chap Stromy a lesy\n\n\\sec Kmen\n\n"
       "Text \"code \\x\" dál \\ii strom \\label[kmen] \\ref[kmen] "
       "\\table{rl}{list & kmen\\cr}\n\\caption/t Tabulka lesa.\n\\bye\n"},
  };
  RunResult built = run_zorven({"-e", "-l", "b", "words", "kniha.tex"}, book);
  ASSERT_EQ(built.status, 0) << built.err;
  // d and l are the two halves of dál, which á splits in this run. list and kmen come from the row
  // of the table, whose column letters rl stay out, as do the titles of \chap and \sec, the word
  // behind \ii and the code between the quotes.
  EXPECT_EQ(built.files["words.LW"],
            written_list("Tabulka   \nText   \nd   \nkmen   \nl   \nlesa   \nlist   \n"));
  // The notes on a missing main file and on guessed commands both begin with this word, so the one
  // search rules out the two of them.
  EXPECT_EQ(built.err.find("Note:"), std::string::npos) << built.err;
}

TEST(Definitions, CommandsWithoutAKnownMeaningAreNamedInANote) {
  // Only \foo and \bar take text here: \baz has empty braces and \qux has none, so neither may be
  // named in the note.
  const std::string text = "\\foo[key=val]{inside} \\bar{other} {more} \\baz{} \\qux done.";
  RunResult built = run_zorven({"-e", "-l", "b", "words", "t.tex"}, {{"t.tex", text}});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err, kBanner +
                           "Adding words from file t.tex to the list.\n"
                           "Writing list of words to file words.LW\n"
                           "Note: no main file found for t.tex; a line % !TEX root = FILE in "
                           "each names it, whose definitions then count.\n"
                           "Note: commands without a known meaning took text arguments, marked "
                           "behind them: \\bar \\foo (a rules file can say more).\n"
                           "ZORVEN finished.\n");
  RunResult marked = run_zorven({"-e", "-l", "m", "words", "t.tex"},
                                {{"t.tex", text}, {"words.LW", built.files["words.LW"]}});
  ASSERT_EQ(marked.status, 0) << marked.err;
  // The space before {more} does not end the arguments of \bar, so both marks wait until behind
  // the last group. Marking "other" at once would put a command between the two arguments.
  EXPECT_EQ(marked.files["t.new"],
            "\\foo[key=val]{inside}\\index{inside} \\bar{other} {more}\\index{other}\\index{more} "
            "\\baz{} \\qux done\\index{done}.");

  // A rules file says what \foo is; at most 20 names are given.
  std::string many;
  // a to v make 22 commands, \xa to \xv, and with \bar 23 names to report, as the rules file
  // settles \foo. The limit of 20 leaves \bar and \xa to \xs, and the ellipsis, written as its
  // UTF-8 bytes, stands for the last three.
  for (char c = 'a'; c <= 'v'; ++c) many += std::string("\\x") + c + "{w} ";
  RunResult ruled = run_zorven({"-e", "-rrules", "b", "words", "t.tex"},
                               {{"t.tex", text + many}, {"rules", "arguments \\foo 1\n"}});
  ASSERT_EQ(ruled.status, 0) << ruled.err;
  EXPECT_NE(ruled.err.find("marked behind them: \\bar \\xa \\xb \\xc \\xd \\xe \\xf \\xg \\xh "
                           "\\xi \\xj \\xk \\xl \\xm \\xn \\xo \\xp \\xq \\xr \\xs \xE2\x80\xA6 "
                           "(a rules file can say more).\nZORVEN finished.\n"),
            std::string::npos)
      << ruled.err;
}

// A marking command that the book makes end in \ignorespaces would eat the space
// behind each marked word: each of its marks stands in a group of its own.
TEST(Definitions, MarksOfACommandThatIgnoresSpacesKeepThem) {
  const std::string text = "A tree grows, \\emph{tree} and \\section{tree} too.\n";
  const struct {
    const char* name;
    const char* definition;
    const char* marked;
  } cases[] = {
      {"ignoring spaces", "\\def\\see#1{\\write-1{#1}\\ignorespaces }\n",
       "A tree{\\see{tree}} grows, \\emph{tree{\\see{tree}}} and \\section{tree}{\\see{tree}} "
       "too.\n"},
      {"keeping them", "\\def\\see#1{\\write-1{#1}}\n",
       "A tree\\see{tree} grows, \\emph{tree\\see{tree}} and \\section{tree}\\see{tree} too.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // -csee makes \see the marking command, and defs.tex goes along because its definition decides
    // between the two forms. \ignorespaces skips spaces up to the next other token; the closing
    // brace of the group is such a token, so the space before "grows" survives.
    RunResult run = run_zorven({"-e", "-l", "-csee", "m", "words", "defs.tex", "t.tex"},
                               {{"defs.tex", c.definition}, {"t.tex", text}, {"words.LW", "tree\n"}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.files["t.new"], dos(c.marked));
  }
}

// An active character that the book defines, of a meaning the scan does not follow
// (here the book's index character, ^{word} and a silent ^^{word}), takes the words
// of its braces as text marked behind them, never inside.
TEST(Definitions, ActiveCharactersOfTheBookAreCommandsWithoutAKnownMeaning) {
  const Files book = {
      {"macros.tex", "\\catcode`\\^=\\active \\def^{\\indexentry}\n"},
      {"t.tex", "A ^{tree} and ^^{leaf//green} grow, $x^{ab}$.\n"},
  };
  RunResult built;
  RunResult marked = build_and_mark({"macros.tex", "t.tex"}, book, built);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.files["words.LW"],
            written_list("A   \nand   \ngreen   \ngrow   \nleaf   \ntree   \n"));
  ASSERT_EQ(marked.status, 0) << marked.err;
  // leaf//green counts as two words, and both marks stand behind the closing brace, where they
  // cannot disturb what the macro does with its argument. In $x^{ab}$ the same character is left
  // alone, and neither x nor ab is in the list.
  EXPECT_EQ(marked.files["t.new"],
            dos("A\\index{A} ^{tree}\\index{tree} and\\index{and} "
                "^^{leaf//green}\\index{leaf}\\index{green} grow\\index{grow}, $x^{ab}$.\n"));
  EXPECT_EQ(marked.err.find("Note:"), std::string::npos) << marked.err;
}

// The example of the README: a macro file read from the preamble of the book.
TEST(Definitions, TheReadmeExample) {
  // \grow is used but defined in none of the three files, so the note on guessed commands has to
  // show up next to macros that were understood.
  const Files book = {
      {"book.tex",
       "\\documentclass{book}\n\\input{macros}\n\\begin{document}\n\\input{ch1}\n"
       "\\end{document}\n"},
      {"macros.tex",
       "% macros.tex, read by \\input{macros} in the preamble of book.tex\n"
       "\\newcommand{\\secref}[1]{Section~\\ref{#1}}     % a key: no text\n"
       "\\newcommand{\\hi}[1]{\\emph{#1}}                % text: marked in place\n"
       "\\newcommand{\\defn}[1]{\\textbf{#1}\\index{#1}}  % text and more: marked behind\n"
       "\\newcommand{\\judg}[3]{#1 \\vdash #2 : #3}      % math: no text\n"
       "\\newtheorem{axiom}{Axiom}                     % its [...] is a title\n"},
      {"ch1.tex",
       "A \\defn{tree} is \\hi{tall}; see \\secref{sec:trees}\n"
       "$\\judg{\\Gamma}{t}{T}$ \\begin{axiom}[Growth] \\grow{up}.\\end{axiom}\n"},
  };
  RunResult built;
  RunResult marked = build_and_mark({"book.tex", "macros.tex", "ch1.tex"}, book, built);
  ASSERT_EQ(built.status, 0) << built.err;
  ASSERT_EQ(marked.status, 0) << marked.err;
  // \judg takes three arguments, all of them math, and gets no mark; the title Growth is marked
  // behind its bracket, as \newtheorem makes axiom an environment with an optional title.
  EXPECT_EQ(marked.files["ch1.new"],
            dos("A\\index{A} \\defn{tree}\\index{tree} is\\index{is} \\hi{tall\\index{tall}}; "
                "see\\index{see} \\secref{sec:trees}\n"
                "$\\judg{\\Gamma}{t}{T}$ \\begin{axiom}[Growth]\\index{Growth} "
                "\\grow{up}\\index{up}.\\end{axiom}\n"));
  EXPECT_EQ(marked.err, kBanner + "Reading list of words from file words.LW\n"
                            "Processing file book.tex\n    and writing results into book.new\n"
                            "Processing file macros.tex\n    and writing results into macros.new\n"
                            "Processing file ch1.tex\n    and writing results into ch1.new\n"
                            "Note: commands without a known meaning took text arguments, marked "
                            "behind them: \\grow (a rules file can say more).\n"
                            "ZORVEN finished.\n");
}

// A rules file that gives a new name the rule of a built-in command or environment
// makes the name read as the built-in does: the same list, and the same marked file
// once the new name is the old again. '@' in a row stands for the name: \\NAME for a
// command, NAME for an environment, and \\myNAME or myNAME in the rules file's book.
TEST(Definitions, RulesFilesThatSayWhatBuiltInsSayReadAsTheBuiltIns) {
  const struct {
    const char* built_in;
    const char* rule;
    const char* text;
  } cases[] = {
      // The actions.
      {"\\section", "@ (title): star title", "@*{Tall trees} grow."},
      {"\\begin", "@ (begin)", "@{equation} x=y \\end{equation} words"},
      {"\\end", "@ (end)", "\\begin{equation} x=y @{equation} words"},
      {"\\documentclass", "@ (documentclass): [name] name [name]",
       "@[a4]{book} preamble \\begin{document} body \\end{document}"},
      {"\\bye", "@ (end of document)", "before @ after"},
      {"\\makeatletter", "@ (makeatletter)", "@ \\my@word{x} words"},
      {"\\makeatother", "@ (makeatother)", "\\makeatletter @ \\my@word{x} words"},
      {"\\MakeShortVerb", "@ (MakeShortVerb)", "@{\\|} |code words| text"},
      {"\\DeleteShortVerb", "@ (DeleteShortVerb)",
       "\\MakeShortVerb{\\|} @{\\|} |text words| more"},
      {"\\csname", "@ (csname)", "@ hidden name\\endcsname words"},
      {"\\hbox", "@ (box)", "@ to 3cm{boxed words} spread"},
      {"\\font", "@ (font): command number file", "@\\big=cmr10 scaled 1200 words"},
      {"\\[", "@ (math open)", "@ x + y \\] words"},
      {"\\]", "@ (math close)", "\\[ x + y @ words"},
      {"\\iffalse", "@ (false conditional)", "@ hidden \\fi words"},
      {"\\begtt", "@ (verbatim to \\endtt)", "\\input opmac\n@\ncode words\n\\endtt\ntext\n"},
      // The arguments.
      {"\\textcolor", "@: [name] name text", "@[rgb]{red}{hot} words"},
      {"\\marginpar", "@: [text] text", "@[left]{right} words"},
      {"\\subfloat", "@ (title): [title] [title] text", "@[short][long]{figure} words"},
      {"\\cmidrule", "@: [name] (name) name", "@[x](lr){1-2} words"},
      {"\\intertext", "@: math-text", "\\begin{align} x @{and so} y \\end{align}"},
      {"\\MakeUppercase", "@: title", "@{tree} x"},
      {"\\doi", "@: raw", "@{10.1000/some%thing} words"},
      {"\\verb", "@: star verbatim", "@*|code words| text"},
      {"\\def", "@: command parameters name", "@\\x#1.{body words} text"},
      {"\\let", "@: let", "@\\x=\\y words"},
      {"\\input", "@: file", "@ chapter words"},
      {"\\write", "@: number name", "@-1{log words} text"},
      {"\\tikz", "@: [name] tikz", "@ \\draw (0,0) node {label}; words"},
      {"\\chap", "@: until \"\\par\"", "\\input opmac\n@ Title words\n\nText words\n"},
      {"\\bib", "@: \"[\" until \"]\"", "\\input opmac\n@[knuth] Knuth words\n"},
      // Environments.
      {"equation", "{@} (math)", "\\begin{@} x \\end{@} words"},
      {"tikzpicture", "{@} (no text): [name]", "\\begin{@}[scale=2] node \\end{@} words"},
      {"Verbatim", "{@} (verbatim): [name]", "\\begin{@}[frame] code \\end{@} words"},
      {"tabular", "{@}: [name] name", "\\begin{@}{lc} cell \\end{@} words"},
      {"theorem", "{@}: [title]", "\\begin{@}[Named] body \\end{@} words"},
      // The four rules of the first rules files.
      {"\\section", "title @", "@*{Tall trees} grow."},
      {"\\label", "arguments @ 1", "@{key} words"},
      {"tikzpicture", "environment @", "\\begin{@}[scale=2] node \\end{@} words"},
      {"Verbatim", "verbatim @", "\\begin{@}[frame] code \\end{@} words"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::string name = c.built_in;
    // \section becomes \mysection and equation becomes myequation. \[ cannot be treated that way:
    // TeX ends a name of letters at the first other character, so \my[ would be \my and a bracket,
    // and a name made of letters stands in for it.
    const std::string renamed = name[0] != '\\'             ? "my" + name
                                : std::isalpha(name[1]) ? "\\my" + name.substr(1)
                                                        : "\\mysymbol";
    auto with = [](std::string text, const std::string& at) {
      // The search goes on behind the inserted name, so that name is not looked at again. The @ in
      // \my@word is spared because a y stands before it, which means that a row must not put a y
      // directly before an @ meant as the name. The test for i == 0 keeps text[i - 1] inside the
      // string.
      for (std::size_t i = text.find('@'); i != std::string::npos; i = text.find('@', i + at.size()))
        if (i == 0 || text[i - 1] != 'y') text.replace(i, 1, at);  // not \my@word
      return text;
    };
    RunResult built_in_list, renamed_list;
    RunResult built_in = build_and_mark({"t.tex"}, {{"t.tex", with(c.text, name)}}, built_in_list);
    ASSERT_EQ(built_in.status, 0) << built_in.err;
    Files book = {{"t.tex", with(c.text, renamed)}, {"rules", with(c.rule, renamed) + "\n"}};
    // build_and_mark has no place for a rules file, so the two runs are spelled out here. They go
    // without -l and are compared with runs that have it: a rules file alone has to bring the same
    // scanning.
    std::vector<std::string> args = {"-e", "-rrules", "b", "words", "t.tex"};
    RunResult ruled_list = run_zorven(args, book);
    ASSERT_EQ(ruled_list.status, 0) << ruled_list.err;
    args[2] = "m";
    book["words.LW"] = ruled_list.files["words.LW"];
    RunResult ruled = run_zorven(args, book);
    ASSERT_EQ(ruled.status, 0) << ruled.err;
    EXPECT_EQ(ruled_list.files["words.LW"], built_in_list.files["words.LW"]);
    // Two empty lists would be equal as well, so each row must leave at least one word to index.
    EXPECT_NE(ruled_list.files["words.LW"], written_list(""));
    std::string marked = ruled.files["t.new"];
    // The search starts again at the same place, which ends because no built-in name contains its
    // renamed form: once \mysection is turned back into \section, the next find moves on.
    for (std::size_t i = marked.find(renamed); i != std::string::npos; i = marked.find(renamed, i))
      marked.replace(i, renamed.size(), name);
    EXPECT_EQ(marked, built_in.files["t.new"]);
  }
}

}  // namespace
