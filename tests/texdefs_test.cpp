// The author's macros read from their definitions: the rule each definition gives,
// and which local files are read and taken for preamble.
#include "tex/texdefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tex_scan_fixture.h"

using namespace std::string_literals;

namespace {

// Joins copies by appending; zero times gives the empty string. With "x y\n" (4 bytes) repeated
// 32768 times it makes 131072 bytes, twice the 64 KiB buffer that the tests below are written
// around.
std::string repeated(const std::string& text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

// Reading goes through two objects: definitions_ collects what the files define, then writes it
// into rules_, which the checks query or scan with. Both live for one test. The tests that run a
// table of cases make their own pair for each case instead, so that a macro defined in one row
// cannot change the result of the next.
class TexDefs : public TexScan {
 protected:
  // The rules that the definitions in `text` (a file of the given name) give.
  void read_definitions(const std::string& text, const char* name = "defs.tex") {
    // Rules are added only after the whole file, with the files it loads, has been read, because a
    // macro's rule may depend on one defined further down, as \outer on \inner in the first table
    // below.
    definitions_.read_file(file_with(text, name));
    definitions_.add_rules(rules_);
  }

  // The command is named without its backslash. A command that no definition and no built-in rule
  // describes answers "g", which is how the tests below tell that a definition was not taken.
  std::string arguments_of(const char* command) const {
    return letters_of(rules_.command(command).arguments);
  }

  // `call` as the rules read make it read, every word found marked.
  std::string marked_call(const std::string& call) {
    // Scans with the rules as they stand now, so read_definitions has to come first. The returned
    // text is the call itself with an \index entry put in behind the marked words.
    std::string marked;
    scan(call, marked, rules_);
    return marked;
  }

  // Kept beyond read_definitions because the preamble tests ask it afterwards how the files it
  // read were classified.
  TexDefinitions definitions_;
  TexRules rules_;
};

// One row of the table below: a file's whole content, and the letters expected for one command in
// it. The command need not be the first or the last one defined there.
struct CommandCase {
  const char* name;
  std::string definitions;
  const char* command;
  std::string arguments;  // the rule's argument letters
};

// The rows show how the letter follows from the use in the body. A parameter that only reaches a
// key, a URL or math gives n; one that is only typeset gives a; one that is both typeset and used
// as a key or index entry gives T. So \second, which ignores #1 and prints #2, gives "na".
// Arguments that the body already supplies are dropped from the call: \pair has three, \lp passes
// one of them, and its own #1 is followed by the two still missing, "naa".
TEST_F(TexDefs, ParametersTakeTheRoleOfWhereTheBodyPutsThem) {
  const std::vector<CommandCase> cases = {
      {"a key", "\\newcommand{\\secref}[1]{Section~\\ref{#1}}", "secref", "n"},
      {"text only", "\\newcommand\\hi[1]{\\emph{#1}}", "hi", "a"},
      {"text and an index entry", "\\newcommand\\defn[1]{\\textbf{#1}\\index{#1}}", "defn", "T"},
      {"text and a key", "\\newcommand\\term[1]{#1\\label{t:#1}}", "term", "T"},
      {"a title", "\\newcommand\\mysec[1]{\\section{#1}}", "mysec", "T"},
      {"a control sequence's name", "\\def\\use#1{\\csname #1\\endcsname}", "use", "ng"},
      {"a URL", "\\newcommand\\site[1]{\\url{#1}}", "site", "n"},
      {"unused, and plain text", "\\newcommand\\second[2]{#2}", "second", "na"},
      {"math in the body", "\\newcommand\\var[1]{$#1$ and text}", "var", "n"},
      {"a body of math alone", "\\newcommand\\judg[3]{#1 \\vdash #2 : #3}", "judg", "nnn"},
      {"a code token after a primitive", "\\def\\test#1{\\ifx#1\\empty no\\fi}", "test", "n"},
      {"an optional argument with a default", "\\newcommand\\opt[2][x]{#1 \\label{#2}}", "opt",
       "On"},
      {"starred, with \\long", "\\long\\def\\two#1#2{\\textit{#1}}", "two", "an"},
      {"through a macro defined later", "\\def\\outer#1{\\inner{#1}}\\def\\inner#1{\\label{#1}}",
       "outer", "n"},
      {"through a macro defined earlier", "\\def\\inner#1{\\emph{#1}}\\def\\outer#1{\\inner{#1}}",
       "outer", "a"},
      {"recursion ends", "\\def\\loop#1{\\loop{#1}}", "loop", "n"},
      {"the argument specification of \\NewDocumentCommand",
       "\\NewDocumentCommand\\nd{s o m}{\\label{#2}#3}", "nd", "*oa"},
      {"a macro without parameters that calls one with",
       "\\makeatletter\\newcommand\\tag{\\@ifstar\\tag@s\\tag@n}\\def\\tag@n#1{\\label{#1}}",
       "tag", "*n"},
      {"a macro without parameters that calls an unknown one", "\\newcommand\\package{\\unknownthing}",
       "package", "g"},
      {"a macro that calls one named by \\csname",
       "\\def\\dosymbol#1{\\csname do#1\\endcsname}", "dosymbol", "ng"},
      {"arguments the body already gives",
       "\\makeatletter\\def\\nm@idx#1#2#3{{\\tt#2}\\index{#2 #1}\\label{#3}}"
       "\\DeclareRobustCommand\\classname{\\nm@idx{class}}",
       "classname", "Tn"},
      {"arguments given in the body of a macro with parameters",
       "\\def\\pair#1#2#3{\\label{#1}\\emph{#2}#3}\\def\\lp#1{\\pair{#1}}", "lp", "naa"},
      {"arguments given to an optional one", "\\newcommand\\ho[2][x]{\\label{#2}}\\def\\hh{\\ho{k}}",
       "hh", ""},
      {"a body ending in \\verb and its delimiter", "\\def\\vb{\\leavevmode\\verb*!}", "vb",
       "V\"!\""},
      {"a control symbol", "\\def\\<#1>{{\\it#1}}", "<", "D\">\""},
      {"xparse's optional delimiters, tokens and embellishments",
       "\\NewDocumentCommand\\xp{d() t+ e{_^} m D<>{x} m}{#7\\label{#5}#6}", "xp",
       "u\"()\"q\"+\"e\"_^\"nU\"<>\"a"},
      {"\\let gives the rule of its target", "\\let\\mysec=\\section", "mysec", "*T"},
      {"a definition repeated after another is the last",
       "\\def\\x#1{\\label{#1}}\\def\\x#1{\\emph{#1}}\\def\\x#1{\\label{#1}}", "x", "n"},
      {"a definition repeated at once is the same",
       "\\def\\x#1{\\emph{#1}}\\def\\x#1{\\emph{#1}}\\def\\y#1{\\x{#1}}", "y", "a"},
      {"\\let of a defined macro", "\\def\\k#1{\\ref{#1}}\\let\\kk\\k", "kk", "n"},
      {"a meaning for a moment without parameters does not replace one with",
       "\\newcommand{\\ci}[1]{\\texttt{#1}\\index{#1}}"
       "\\pdfstringdefDisableCommands{\\edef\\ci{\\textbackslash}\\let\\ci\\relax}",
       "ci", "T"},
  };
  // Fresh objects are needed here because rows reuse names with other meanings: \outer and \inner
  // appear in two rows, \x in two more.
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    TexDefinitions definitions;
    TexRules rules;
    definitions.read_file(file_with(c.definitions, "defs.tex"));
    definitions.add_rules(rules);
    EXPECT_EQ(letters_of(rules.command(c.command).arguments), c.arguments);
  }
}

// A parameter delimited by bytes is no text up to them, and bytes before the first
// parameter must follow the call: what a call of such a macro reads as text.
TEST_F(TexDefs, DelimitedParametersReadUpToTheirBytes) {
  const struct {
    const char* name;
    const char* definition;
    const char* call;
    const char* marked;
  } cases[] = {
      {"delimited by bytes that also begin it", "\\def\\link|#1|{\\href{x/#1}{y}}",
       "\\link|some words| after", "\\link|some words| after\\index{after}"},
      {"delimited by a control word", "\\def\\upto#1\\stop{\\emph{#1}}",
       "\\upto two words\\stop after", "\\upto two words\\stop after\\index{after}"},
      {"delimited by a blank", "\\def\\bib #1 {\\write\\refs{#1}}", "\\bib key words",
       "\\bib key words\\index{words}"},
      {"two, each delimited", "\\def\\sub #1 | #2\\par{\\bigskip{\\bf #1}\\write\\toc{#1}}",
       "\\sub Main | Sub words\\par After", "\\sub Main | Sub words\\par After\\index{After}"},
      {"a required argument of \\NewDocumentCommand, typeset", "\\NewDocumentCommand\\pair{r()}{#1}",
       "\\pair(a b) c", "\\pair(a b)\\index{a}\\index{b} c\\index{c}"},
      {"a required argument of \\NewDocumentCommand, a name", "\\NewDocumentCommand\\pair{r()}{\\ref{#1}}",
       "\\pair(a b) c", "\\pair(a b) c\\index{c}"},
      {"bytes that do not follow end the call", "\\def\\link|#1|{\\href{x/#1}{y}}",
       "\\link{some} after", "\\link{some\\index{some}} after\\index{after}"},
  };
  // The rows define \link and \pair twice each, so definitions and rules start empty for each of
  // them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TexDefinitions definitions;
    TexRules rules;
    definitions.read_file(file_with(c.definition, "defs.tex"));
    definitions.add_rules(rules);
    std::string marked;
    scan(c.call, marked, rules);
    EXPECT_EQ(marked, c.marked);
  }
}

// A redefinition without parameters says nothing about how arguments are read, so the built-in
// rule is the better source. One that declares them replaces the rule, as \emph shows by going
// from text to a name.
TEST_F(TexDefs, ABuiltInRuleStaysUnlessTheDefinitionDeclaresParameters) {
  read_definitions(
      "\\renewcommand\\section{\\@startsection{section}{1}{0pt}}"
      "\\renewcommand\\emph[1]{\\label{#1}}\\renewcommand\\begin[1]{x}"
      "\\def\\subtitle #1 | #2\\par{\\bigskip{\\bf #1}\\write\\toc{#1}}");
  // This \section body only calls \@startsection and declares no parameter, so the command still
  // acts as a title.
  EXPECT_EQ(rules_.command("section").action, CommandAction::kTitle);
  EXPECT_EQ(arguments_of("emph"), "n");
  // Two delimited parameters in one call: #1 ends at " | " and #2 at \par. Neither is marked, and
  // reading goes on as text right behind \par.
  EXPECT_EQ(marked_call("\\subtitle Main | Sub\\par After"), "\\subtitle Main | Sub\\par After\\index{After}");
  // \begin keeps its action even though the redefinition declares a parameter; without it the scan
  // could no longer tell where environments open.
  EXPECT_EQ(rules_.command("begin").action, CommandAction::kBegin);
}

TEST_F(TexDefs, AnAliasGivesNoBuiltInCommandAnotherRule) {
  // Both aliases have the same target, so the two checks differ only in whether the new name
  // already has a built-in rule.
  read_definitions("\\let\\url\\texttt \\let\\mytt\\texttt");
  EXPECT_EQ(arguments_of("url"), "v");  // a package loaded later may well define it again
  EXPECT_EQ(arguments_of("mytt"), "a");
}

TEST_F(TexDefs, TheRulesFileStillWins) {
  std::string rules_file = file_with("arguments \\hi 1\n", "rules");
  read_definitions("\\newcommand\\hi[1]{\\emph{#1}}");
  // Loaded after the definitions have given \hi the letter a, so the n expected below shows that
  // an entry in the rules file replaces a rule already in place.
  rules_.load(rules_file.c_str());
  EXPECT_EQ(arguments_of("hi"), "n");
}

// The body type comes from what the opening code starts, whether it does so through \begin,
// through \[ or through the bare command of an environment such as \verbatim. The theorem
// "principle" is found in two steps: \defthm passes its arguments on to \newtheorem, so a call of
// \defthm defines an environment.
TEST_F(TexDefs, EnvironmentsGetTheBodyOfWhatTheyOpen) {
  read_definitions(
      "\\newenvironment{eqn}{\\begin{equation}}{\\end{equation}}"
      "\\newenvironment{dm}{\\[}{\\]}"
      "\\newenvironment{code}{\\verbatim}{\\endverbatim}"
      "\\newenvironment{pic}{\\tikzpicture}{\\endtikzpicture}"
      "\\newenvironment{boxed}[1]{\\textbf{#1}\\label{#1}}{}"
      "\\newtheorem{axiom}{Axiom}\\newtheorem*{claim*}{Claim}"
      "\\newcommand\\defthm[2]{\\newtheorem{#1}{#2}}\\defthm{principle}{Principle}"
      "\\DefineVerbatimEnvironment{shell}{Verbatim}{}");
  // The expected result for one environment: how its body is read, and the letters of the
  // arguments that follow \begin{...}.
  struct Case {
    const char* environment;
    EnvironmentBody body;
    const char* arguments;
  };
  const std::vector<Case> cases = {
      {"eqn", EnvironmentBody::kMath, ""},        {"dm", EnvironmentBody::kMath, ""},
      {"code", EnvironmentBody::kVerbatim, ""},   {"pic", EnvironmentBody::kNoText, ""},
      {"boxed", EnvironmentBody::kText, "T"},     {"axiom", EnvironmentBody::kText, "t"},
      {"claim*", EnvironmentBody::kText, "t"},    {"principle", EnvironmentBody::kText, "t"},
      {"shell", EnvironmentBody::kVerbatim, "o"},
  };
  // The nine environments are checked against one set of rules, so this also shows that
  // definitions standing side by side in a file do not disturb one another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    EXPECT_EQ(rules_.environment(c.environment).body, c.body);
    EXPECT_EQ(letters_of(rules_.environment(c.environment).arguments), c.arguments);
  }
}

TEST_F(TexDefs, VerbatimMakingMacros) {
  read_definitions(
      "\\def\\uncatcodespecials{\\def\\do##1{\\catcode`##1=12 }\\dospecials}\n"
      "{\\catcode`\\\"=\\active \\gdef\"{\\begingroup\\uncatcodespecials\\readverb}}\n"
      "\\def\\begtt{\\begingroup\\uncatcodespecials\\catcode`\\|=0 \\ttverbatim}\n"
      "\\def\\code{\\begingroup\\catcode`\\\\=12 \\docode}\\def\\docode#1\\endcode{#1}\n"
      "\\def\\plain{\\catcode`\\|=12 }\n"
      "\\def\\sanitized{\\begingroup\\dospecials}\n");
  EXPECT_EQ(rules_.verbatim_characters(), "\"");
  EXPECT_EQ(rules_.command("begtt").action, CommandAction::kVerbatimTo);
  // The letter d carries the text that ends the verbatim part. \endtt is not spelled in the
  // definitions above, while \endcode, two lines down, stands there as the delimiter of \docode.
  EXPECT_EQ(arguments_of("begtt"), "d\"\\endtt\"");
  EXPECT_EQ(rules_.command("code").action, CommandAction::kVerbatimTo);
  EXPECT_EQ(arguments_of("code"), "d\"\\endcode\"");
  // \plain makes only the bar ordinary. The backslash keeps its meaning, so commands after it are
  // still read as commands.
  EXPECT_EQ(rules_.command("plain").action, CommandAction::kArguments);
  // Without \endsanitized anywhere, nothing says where its verbatim text would end.
  EXPECT_EQ(rules_.command("sanitized").action, CommandAction::kArguments);

  // Two macros deep a character still reads verbatim text (! through \litidx); three
  // deep the verbatim reading is one branch of what a macro does, as of an index
  // character whose ^|...| form reads verbatim: ^ stays an active character.
  TexDefinitions deep;
  TexRules deep_rules;
  // A \catcode change inside braces ends with them, while \gdef outlives them. That is why
  // \catcode is repeated after the group: only then is the character active in the text that
  // follows.
  deep.read_file(file_with(
      "\\def\\deactivate{\\catcode`\\\\=12 }\\def\\litidx{\\deactivate}\n"
      "\\def\\checkbar{\\ifx|\\next\\litidx\\fi}\\def\\firsthat{\\futurelet\\next\\checkbar}\n"
      "{\\catcode`\\^=\\active \\gdef^{\\firsthat}}\\catcode`\\^=\\active\n"
      "{\\catcode`\\!=\\active \\gdef!{\\litidx}}\\catcode`\\!=\\active\n",
      "deep.tex"));
  deep.add_rules(deep_rules);
  EXPECT_EQ(deep_rules.verbatim_characters(), "!");
  // One character can be in both lists: ! is active and reads verbatim, ^ is only active.
  EXPECT_EQ(deep_rules.active_characters(), "!^");

  TexDefinitions guide;
  TexRules guide_rules;
  // The file defines nothing; naming the class ltxguide is enough to make the bar a verbatim
  // character. Separate objects keep the ! found above out of this answer.
  guide.read_file(file_with("\\documentclass{ltxguide}\n", "guide.tex"));
  guide.add_rules(guide_rules);
  EXPECT_EQ(guide_rules.verbatim_characters(), "|");
}

// A body longer than one input buffer has to be read on across the refill. A comment that fills
// the buffer must still hide what follows it up to the line's end, and must stop hiding at that
// end.
TEST_F(TexDefs, ABodyIsReadAsTexWhateverItsLength) {
  const std::size_t buffer = 64 * 1024;  // the bytes that one input buffer holds
  struct Case {
    const char* name;
    std::string body;  // of \begvb, a macro that may make the special characters ordinary
    bool verbatim;
  };
  // The \@sanitize row has no \makeatletter in its file, so '@' is not a letter where the
  // definition stands. The row passes only if the body is read with '@' as a letter when it is
  // tested for verbatim reading.
  const std::vector<Case> cases = {
      {"directly", "\\dospecials", true},
      {"with '@' a letter, as the verbatim test reads", "\\@sanitize", true},
      {"in a comment", "%\\dospecials\n\\relax", false},
      {"behind a comment", "%x\n\\dospecials", true},
      {"behind lines that fill more than a buffer", repeated("x y\n", buffer / 2) + "\\dospecials",
       true},
      {"behind a line longer than a buffer", std::string(buffer + 10, 'x') + " \\dospecials", true},
      {"in a comment longer than a buffer", "%" + std::string(buffer + 10, 'x') + "\\dospecials\n",
       false},
      {"behind a comment longer than a buffer",
       "%" + std::string(buffer + 10, 'x') + "\n\\dospecials", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TexDefinitions definitions;
    TexRules rules;
    // The brace that closes \begvb follows the body directly. Bodies in which a comment comes last
    // therefore need their own line end, or the comment would swallow that brace too.
    definitions.read_file(file_with("\\def\\begvb{" + c.body + "}\n", "defs.tex"));
    definitions.add_rules(rules);
    // Only the verbatim action is compared; for the other rows it does not matter which action the
    // command gets.
    EXPECT_EQ(rules.command("begvb").action == CommandAction::kVerbatimTo, c.verbatim);
  }
}

TEST_F(TexDefs, TheMacrosOfOpmacOnceAFileReadsThem) {
  read_definitions("\\input opmac\n", "book.tex");
  // \caption/t leaves its text readable, and the entry for "table" goes behind the full stop. \ii
  // takes the word up to the next blank as its argument, so "tree" gets no mark and "words" does.
  EXPECT_EQ(marked_call("\\caption/t A table. \\ii tree words"),
            "\\caption/t A\\index{A} table.\\index{table} \\ii tree words\\index{words}");
  EXPECT_EQ(rules_.command("begtt").action, CommandAction::kVerbatimTo);
  EXPECT_EQ(rules_.command("activettchar").action, CommandAction::kMakeShortVerb);
  // Fresh rules that have read no file still hold LaTeX's \caption, so the macros of opmac apply
  // only where a book reads them.
  TexRules latex;
  EXPECT_EQ(letters_of(latex.command("caption").arguments), "*T");
}

// Two questions are kept apart: whether a file is read for definitions, and whether its text
// counts as preamble. Files loaded after \begin{document} are read but are not preamble.
TEST_F(TexDefs, LocalFilesLoadedFromAPreambleAreReadAndArePreamble) {
  namespace fs = std::filesystem;
  fs::create_directories(path("book/sub"));
  file_with("\\newcommand\\fromsty[1]{\\label{#1}}", "book/notes.sty");
  file_with("\\newcommand\\fromcls[1]{\\label{#1}}", "book/mine.cls");
  file_with("\\newcommand\\frommacros[1]{\\label{#1}}", "book/sub/macros.tex");
  file_with("\\newcommand\\frombody[1]{\\label{#1}}", "book/chapter.tex");
  file_with("\\newcommand\\fromplain[1]{\\label{#1}}", "book/plain.tex");
  file_with("\\newcommand\\outside[1]{\\label{#1}}", "outside.tex");
  // The names cover several ways to load a file: a class, a package in a list beside one that this
  // test does not write (graphicx), a path without its extension, a path that climbs out of the
  // book's directory, and \input with and without braces.
  read_definitions(
      "\\documentclass{mine}\n\\usepackage[x]{graphicx,notes}\n\\input{sub/macros}\n"
      "\\input{../outside}\n"
      "\\begin{document}\n\\input plain \\include{chapter}\n\\end{document}\n",
      "book/main.tex");
  // Loaded before or after \begin{document}, the five files give their rules alike.
  for (const char* command : {"fromsty", "fromcls", "frommacros", "frombody", "fromplain"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(arguments_of(command), "n");
  }
  EXPECT_EQ(arguments_of("outside"), "g");  // above the book's directory: not read
  for (const char* file : {"book/notes.sty", "book/mine.cls", "book/sub/macros.tex"})
    EXPECT_EQ(definitions_.preamble_of(path(file).c_str()), TexDefinitions::Preamble::kWhole)
        << file;
  // The main file itself is also kNone: it contains the preamble but was not loaded from one.
  for (const char* file : {"book/main.tex", "book/chapter.tex", "book/plain.tex"})
    EXPECT_EQ(definitions_.preamble_of(path(file).c_str()), TexDefinitions::Preamble::kNone)
        << file;
}

// body.tex opens the document at the outer level, so it is split there. In braced.tex the same
// command stands inside braces and does not count, which leaves the whole file preamble.
// braced.tex is loaded after body.tex and is still classed as preamble, because driver.tex has no
// \begin{document} of its own.
TEST_F(TexDefs, AFileReadFromAPreambleThatBeginsTheDocumentIsPreambleUpToThere) {
  file_with("\\newcommand\\x{}\n\\begin{document}\nText.\n\\end{document}\n", "body.tex");
  file_with("\\newcommand\\y{}\n{\\begin{document}}\n", "braced.tex");
  read_definitions("\\documentclass{book}\n\\input{body}\n\\input{braced}\n", "driver.tex");
  EXPECT_EQ(definitions_.preamble_of(path("body.tex").c_str()),
            TexDefinitions::Preamble::kUpToDocument);
  EXPECT_EQ(definitions_.preamble_of(path("braced.tex").c_str()), TexDefinitions::Preamble::kWhole);
}

TEST_F(TexDefs, OnlyABeginDocumentOutsideBracesEndsThePreamble) {
  // The main file is built as \documentclass{x}, before, \begin{document}, after, \input{chapter}.
  // What the chapter is taken for tells whether that \begin{document} ended the preamble.
  struct Case {
    const char* name;
    std::string before;  // the text between \documentclass and \begin{document}
    std::string after;   // the text from there to the \input of the chapter
    bool chapter_is_preamble;
  };
  // The sizes place bytes on the block border. \documentclass{x} takes 17 bytes and 65516 blanks
  // follow, so the next byte has offset 65533: \begin{document} is cut after "\be", and in "{x}{"
  // the closed pair ends the first block while the open brace starts the second. With 5000 braces
  // opened and 4999 closed, one is still open at \begin{document}. In the \verb row the brace
  // after \verb~ must still close the definition, or the count would stay above zero. The s suffix
  // keeps the zero byte in its string.
  const std::vector<Case> cases = {
      {"outside braces", "\n", "\n", false},
      {"inside braces", "{", "}\n", true},
      {"braces in a comment or after a backslash count for nothing", "% {\n\\{ \\{", "\n",
       false},
      // The first bytes after a control word are read held, the rest are skimmed in place.
      {"braces after a backslash well behind the last control word",
       std::string(300, ' ') + "\\{ text \\{", "\n", false},
      {"a closing brace after a backslash well behind the last control word",
       "{" + std::string(300, ' ') + "\\}", "}\n", true},
      {"a brace behind a zero byte", "\0{"s, "}\n", true},
      {"braces across the blocks of the file", std::string(64 * 1024 - 20, ' ') + "{x}{", "}",
       true},
      {"many braces, balanced", std::string(5000, '{') + std::string(5000, '}'), "\n", false},
      {"many braces, one left open", std::string(5000, '{') + std::string(4999, '}'), "}\n",
       true},
      {"braces in a comment across the blocks of the file",
       "%" + std::string(64 * 1024, '{') + "\n", "\n", false},
      {"\\begin{document} across the blocks of the file", std::string(64 * 1024 - 20, ' '),
       "\n", false},
      {"\\begin{document} inside braces across the blocks of the file",
       "{" + std::string(64 * 1024 - 21, ' '), "}\n", true},
      {"behind other environments", "\\begin{itemize}\\begin{x*}\\end{x*}\\end{itemize}", "\n",
       false},
      {"behind a body that ends in \\verb", "\\def\\x{\\verb~}\n\\def\\y{\\def\\z{\\verb|}}\n", "\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    file_with("\\newcommand\\inchapter[1]{\\label{#1}}", "chapter.tex");
    TexDefinitions definitions;
    // No rules are made here, since only the classification is asked for.
    definitions.read_file(file_with(
        "\\documentclass{x}" + c.before + "\\begin{document}" + c.after + "\\input{chapter}\n",
        "main.tex"));
    EXPECT_EQ(definitions.preamble_of(path("chapter.tex").c_str()),
              c.chapter_is_preamble ? TexDefinitions::Preamble::kWhole
                                    : TexDefinitions::Preamble::kNone);
  }
}

// Which definition wins depends on where the rival stands. In another file read later it loses, so
// an example in a chapter cannot displace the macro the book really uses. In the same file the
// later one wins, even when other files are read between the two, as with \x.
TEST_F(TexDefs, TheFirstFileThatDefinesAMacroWithParametersWins) {
  file_with("\\def\\section#1 \\par{\\bigskip{\\bf #1}\\mark{#1}}", "macros.tex");
  file_with("A heading macro, for example:\n\\def\\section#1{\\emph{#1}}\n", "chapter.tex");
  read_definitions(
      "\\def\\x#1{\\label{#1}}\\input macros\n\\input chapter\n\\def\\x#1{\\emph{#1}}",
      "book.tex");
  // With the definition from macros.tex the heading runs to \par and stays unmarked, so only
  // "After" gets an entry.
  EXPECT_EQ(marked_call("\\section Heading words \\par After"), "\\section Heading words \\par After\\index{After}");
  EXPECT_EQ(arguments_of("x"), "a");  // the same file defines it anew
}

// lcode is defined in the same file that uses it, so it has to be known as verbatim by the time
// its \begin is reached. Otherwise \cmdx, which is only shown there, would get a rule.
TEST_F(TexDefs, DefinitionsShownInVerbatimTextAreNone) {
  read_definitions(
      "\\newenvironment{lcode}{\\verbatim}{\\endverbatim}\n"
      "\\begin{lcode}\n\\newcommand*{\\cmdx}[2]{#1 is no. #2 of}\n\\end{lcode}\n"
      "\\begin{verbatim}\n\\def\\shown#1{#1}\n\\end{verbatim}\n"
      "\\verb|\\def\\inline#1{#1}| \\newcommand\\real[1]{\\label{#1}}\n");
  EXPECT_EQ(arguments_of("cmdx"), "g");
  EXPECT_EQ(arguments_of("shown"), "g");
  EXPECT_EQ(arguments_of("inline"), "g");
  // \real follows \verb|...| on the same line: skipping has to stop at the second bar, or this
  // definition would be lost as well.
  EXPECT_EQ(arguments_of("real"), "n");
}

// The same definition is put behind different bytes, and only a comment may hide it. The borders
// are worked out from its length: \newcommand\z[1] is 11 + 2 + 3 = 16 bytes, so with block - 16
// bytes before it the opening brace of the body is the first byte of the second block. With block
// - 4 only "\new" is left in the first.
TEST_F(TexDefs, DefinitionsAreFoundWhereverTheirBytesLie) {
  const std::string definition = "\\newcommand\\z[1]{\\label{#1}}";
  const std::size_t block = 64 * 1024;  // the bytes that one read of the file gives
  struct Case {
    const char* name;
    std::string before;  // the bytes before the definition
    const char* arguments;
  };
  const std::vector<Case> cases = {
      {"after zero bytes", "a\0b\0"s, "n"},
      {"directly after a zero byte", "\0"s, "n"},
      {"its backslash the last byte of a block", std::string(block - 1, 'x'), "n"},
      {"its name across two blocks", std::string(block - 4, 'x'), "n"},
      {"its body across two blocks", std::string(block - 16, 'x'), "n"},
      {"behind several blocks", std::string(3 * block + 5, ' '), "n"},
      {"in a comment", "text % ", "g"},
      {"in a comment behind a zero byte", "%\0 ", "g"},
      {"behind a comment across two blocks", "%" + std::string(block, 'x') + "\n", "n"},
      {"in a comment begun in the block before", "%" + std::string(block + 10, 'x'), "g"},
      {"in a comment that runs across two blocks", "%" + std::string(block - 10, 'x'), "g"},
      {"behind an escaped percent sign", "50\\% of ", "n"},
      {"behind control symbols and short control words", "\\\\\\a\\{\\re", "n"},
      {"behind an environment", "\\begin{itemize}", "n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TexDefinitions definitions;
    TexRules rules;
    // The definition ends its line, so in the comment rows the comment covers all of it.
    definitions.read_file(file_with(c.before + definition + "\n", "defs.tex"));
    definitions.add_rules(rules);
    EXPECT_EQ(letters_of(rules.command("z").arguments), c.arguments);
  }
}

// What a definition leaves of the bytes read behind it (the rest of its line, its own
// body) is read again for definitions, wherever the input's buffer ends around it.
TEST_F(TexDefs, DefinitionsBehindAndInsideADefinitionAreFoundWhereverTheBufferEnds) {
  const std::size_t block = 64 * 1024;  // the bytes that one read of the file gives
  // Three places to look behind one definition: \z lies inside the body of \outer, \w follows it
  // on the same line, and \a@b can be read as one name only if the \makeatletter before it has
  // taken effect.
  const std::string line =
      "\\newcommand\\outer{\\newcommand\\z[1]{\\label{#1}}}\\newcommand\\w[1]{\\emph{#1}}"
      "\\makeatletter\\newcommand\\a@b[1]{\\label{#1}}\\makeatother\n";
  // The 70000 blanks are more than a 64 KiB buffer holds. The comment after them contains an open
  // brace and a \z with an empty body; neither may reach the definitions on the next line.
  const std::string long_line = "\\newcommand\\v{}" + std::string(70000, ' ') + "%{ \\newcommand\\z[1]{}\n";
  struct Case {
    const char* name;
    std::string text;
    std::size_t from, to;  // the bytes before it: from block - from to block - to
  };
  const std::vector<Case> cases = {
      {"a line of definitions", line, 120, 0},
      {"a comment in a line longer than the buffer", long_line + line, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Moves the text one byte at a time, both ends included. For the first row that is 121 files,
    // with 120 down to 0 bytes of the line in the first block. The three definitions end at byte
    // 117, so the border falls once at each position within them.
    for (std::size_t before = block - c.from; before <= block - c.to; ++before) {
      SCOPED_TRACE(before);
      TexDefinitions definitions;
      TexRules rules;
      definitions.read_file(file_with(std::string(before, ' ') + c.text, "defs.tex"));
      definitions.add_rules(rules);
      // ASSERT ends the test at the first bad offset, which the trace names, instead of reporting
      // the same failure for a hundred neighbours.
      ASSERT_EQ(letters_of(rules.command("z").arguments), "n");
      ASSERT_EQ(letters_of(rules.command("w").arguments), "a");
      ASSERT_EQ(letters_of(rules.command("a@b").arguments), "n");
    }
  }
}

// a.tex loads b.tex, which names a.tex again while a.tex is still being read. That second request
// has to be passed over, and what follows it in both files must still be read.
TEST_F(TexDefs, FilesThatLoadEachOtherAreReadOnce) {
  file_with("\\input{b}\\newcommand\\ina[1]{\\label{#1}}", "a.tex");
  file_with("\\input{a}\\newcommand\\inb[1]{\\emph{#1}}", "b.tex");
  read_definitions("\\input{a}", "main.tex");
  EXPECT_EQ(arguments_of("ina"), "n");
  EXPECT_EQ(arguments_of("inb"), "a");
}

}  // namespace
