// The example LaTeX book, marked under -l with its whole unpruned list and a few
// phrases, goes through a real build: pdflatex runs without an error, makeindex rejects no
// entry, and the text of the PDF, laid out as on its pages, is that of the unmarked book
// apart from its index: no line breaks elsewhere. So do beamer slides.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_zorven.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kSources = {"book.tex", "macros.tex", "intro.tex", "trees.tex",
                                           "appendix.tex"};

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

Files example_book() { return files_in(ZORVEN_LATEX_EXAMPLE); }

class BookBuild {
 public:
  explicit BookBuild(const std::string& name, const std::string& main = "book")
      : dir_(fs::temp_directory_path() / ("zorven-book-" + std::to_string(::getpid()) + "-" + name)),
        main_(main) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~BookBuild() { fs::remove_all(dir_); }

  void write(const Files& files) {
    for (const auto& [name, bytes] : files) {
      fs::create_directories((dir_ / name).parent_path());
      std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
  }

  // pdflatex, makeindex, pdflatex twice; false with the reason in `failure`.
  bool build(std::string& failure) {
    const char* steps[] = {"pdflatex", "makeindex", "pdflatex", "pdflatex"};
    for (const char* step : steps) {
      std::string command = std::string("cd '") + dir_.string() + "' && ";
      command += std::string(step) == "makeindex"
                     ? "makeindex -q " + main_ + ".idx"
                     : "pdflatex -interaction=nonstopmode -halt-on-error " + main_ + ".tex";
      command += " > step.log 2>&1 < /dev/null";
      if (std::system(command.c_str()) != 0) {
        std::string log = file_bytes(dir_ / "step.log");
        failure = std::string(step) + " failed:\n" + log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
        return false;
      }
    }
    return true;
  }

  // `engine` (pdflatex, pdftex) on `file`, then the text of its PDF laid out as on
  // the page, line breaks and all; empty with the reason in `failure` when it fails.
  std::string typeset(const std::string& engine, const std::string& file, std::string& failure) {
    const std::string base = file.substr(0, file.rfind('.'));
    const std::string command = "cd '" + dir_.string() + "' && " + engine +
                                " -interaction=nonstopmode -halt-on-error " + file +
                                " > step.log 2>&1 < /dev/null && pdftotext -layout " + base +
                                ".pdf " + base + ".txt";
    if (std::system(command.c_str()) != 0) {
      failure = engine + " failed on " + file + ":\n" + file_bytes(dir_ / "step.log");
      return {};
    }
    return file_bytes(dir_ / (base + ".txt"));
  }

  std::string index_log() const { return file_bytes(dir_ / (main_ + ".ilg")); }

  // The PDF's text up to the index, which starts on a line of its own, laid out as
  // on the pages: each line as it was broken.
  std::string text_before_index() const {
    std::string command = "pdftotext -layout '" + (dir_ / (main_ + ".pdf")).string() + "' '" +
                          (dir_ / (main_ + ".txt")).string() + "'";
    if (std::system(command.c_str()) != 0) return "pdftotext failed";
    std::string text = file_bytes(dir_ / (main_ + ".txt"));
    for (std::size_t page = text.find('\f'); page != std::string::npos; page = text.find('\f', page + 1)) {
      const std::size_t heading = text.find_first_not_of(' ', page + 1);
      if (heading != std::string::npos && text.compare(heading, 6, "Index\n") == 0)
        return text.substr(0, page);
    }
    return text;
  }

 private:
  fs::path dir_;
  std::string main_;  // the main file's name without .tex
};

// Where `text` and `plain` first differ, for the message of a failure.
std::string first_difference(const std::string& text, const std::string& plain) {
  std::size_t differs = 0;
  while (differs < text.size() && differs < plain.size() && text[differs] == plain[differs])
    ++differs;
  return "the texts differ from byte " + std::to_string(differs) + ": \"" +
         text.substr(differs, 80) + "\" against \"" + plain.substr(differs, 80) + "\"";
}

bool tex_missing() {
  return !have("pdflatex") || !have("makeindex") || !have("pdftotext");
}

// zorven SWITCHES COMMAND words book.tex intro.tex ...
std::vector<std::string> command_line(std::vector<std::string> switches, const char* command) {
  switches.insert(switches.end(), {command, "words"});
  switches.insert(switches.end(), kSources.begin(), kSources.end());
  return switches;
}

TEST(LatexBuild, MarkedBookCompilesAndReadsAsTheUnmarkedOne) {
  // CI sets ZORVEN_TEX_REQUIRED=1: there a missing TeX is a failure, not a skip.
  if (tex_missing()) {
    const char* required = std::getenv("ZORVEN_TEX_REQUIRED");
    const char* missing = "pdflatex, makeindex or pdftotext is not installed, so the marked book "
                          "was not built (Debian: texlive-latex-base texlive-latex-recommended "
                          "poppler-utils)";
    if (required && std::string(required) == "1")
      FAIL() << missing << "; ZORVEN_TEX_REQUIRED=1 makes that a failure";
    GTEST_SKIP() << missing;
  }
  const Files book = example_book();
  std::string failure;
  BookBuild plain("plain");
  plain.write(book);
  ASSERT_TRUE(plain.build(failure)) << failure;
  const std::string plain_text = plain.text_before_index();

  // With the phrases that -p suggests, and more written by hand: in running text,
  // across a line end and in a caption.
  const std::vector<std::vector<std::string>> rules = {{"-e", "-p"}, {"-l", "-u"}};
  const std::string phrases = "binary~search~tree\nsearch~trees   tree!search\n";
  for (const std::vector<std::string>& switches : rules) {
    SCOPED_TRACE(switches[0] + " " + switches[1]);
    RunResult listed = run_zorven(command_line(switches, "b"), book);
    ASSERT_EQ(listed.status, 0) << listed.err;

    Files with_list = book;
    with_list["words.LW"] = listed.files["words.LW"] + phrases;
    RunResult marked = run_zorven(command_line(switches, "m"), with_list);
    ASSERT_EQ(marked.status, 0) << marked.err;

    Files marked_book = book;
    std::string all_marked;
    for (const std::string& source : kSources) {
      const std::string new_name = source.substr(0, source.size() - 3) + "new";
      ASSERT_EQ(marked.files.count(new_name), 1u) << new_name;
      marked_book[source] = marked.files[new_name];
      all_marked += marked.files[new_name];
    }
    for (const char* mark : {"\\index{binary~search~tree}", "\\index{tree!search}"})
      EXPECT_NE(all_marked.find(mark), std::string::npos) << mark;
    if (switches[1] == "-p") {
      EXPECT_NE(all_marked.find("\\index{binary~tree}"), std::string::npos) << "suggested";
    }
    // Marks behind an italic word's closing brace and behind punctuation.
    for (const char* mark : {"\\emph{leaves}\\index{leaves}", "nodes.\\index{nodes}"})
      EXPECT_NE(all_marked.find(mark), std::string::npos) << mark;
    BookBuild build("marked");
    build.write(marked_book);
    ASSERT_TRUE(build.build(failure)) << failure;
    EXPECT_NE(build.index_log().find(", 0 rejected"), std::string::npos) << build.index_log();
    const std::string text = build.text_before_index();
    EXPECT_TRUE(text == plain_text) << first_difference(text, plain_text);
  }
}

// Slides: overlays, frame titles and blocks, marked with the whole list of the
// slides and built, show the same text on the same lines.
TEST(LatexBuild, MarkedSlidesCompileAndReadAsTheUnmarkedOnes) {
  if (tex_missing()) GTEST_SKIP() << "pdflatex, makeindex or pdftotext is not installed";
  const Files slides = {
      {"slides.tex",
       "\\documentclass{beamer}\n\\makeindex\n\\title{Growing Trees}\n\\author{A. Gardener}\n"
       "\\begin{document}\n\\begin{frame}\n\\titlepage\n\\end{frame}\n"
       "\\begin{frame}<1->[t]{Why trees grow}{A short answer}\n"
       "\\begin{itemize}\n\\item<1-> Roots take \\emph{water}, and leaves take light.\n"
       "\\item<2-> The \\alert<2>{trunk} carries both; see \\textbf{sap}.\n\\end{itemize}\n"
       "\\only<1>{Seen on the first slide.}\n\\begin{block}{A block title}\n"
       "Text in a block, with \\emph{italic words}; more.\n\\end{block}\n\\end{frame}\n"
       "\\end{document}\n"}};
  std::string failure;
  BookBuild plain("slides-plain", "slides");
  plain.write(slides);
  ASSERT_TRUE(plain.build(failure)) << failure;
  RunResult listed = run_zorven({"-e", "-l", "b", "words", "slides.tex"}, slides);
  ASSERT_EQ(listed.status, 0) << listed.err;
  Files with_list = slides;
  with_list["words.LW"] = listed.files["words.LW"];
  RunResult marked = run_zorven({"-e", "-l", "m", "words", "slides.tex"}, with_list);
  ASSERT_EQ(marked.status, 0) << marked.err;
  EXPECT_NE(marked.files["slides.new"].find("{A short answer}\\index{Why}"), std::string::npos);
  BookBuild build("slides-marked", "slides");
  build.write({{"slides.tex", marked.files["slides.new"]}});
  ASSERT_TRUE(build.build(failure)) << failure;
  EXPECT_NE(build.index_log().find(", 0 rejected"), std::string::npos) << build.index_log();
  const std::string text = build.text_before_index();
  const std::string plain_text = plain.text_before_index();
  EXPECT_TRUE(text == plain_text) << first_difference(text, plain_text);
}

// Macros defined in the less common ways: control symbols, active characters,
// arguments given in the body, xparse's argument types, catcode changes. Each
// document, marked with its whole list, builds and reads as the unmarked one, line
// for line.
const struct {
  const char* engine;
  const char* file;
  const char* text;
} kUnusualDefinitions[] = {
    {"pdflatex", "doc.tex",
     "\\documentclass{article}\n\\usepackage{amsmath}\n\\usepackage{hyperref}\n"
     "\\usepackage{makeidx}\n\\makeindex\n"
     "\\def\\2#1{\\hbox{$\\csname#1\\endcsname$ \\texttt{#1}}}\n"
     "\\def\\|{\\leavevmode\\verb|}\n\\def\\vb{\\leavevmode\\verb|}\n\\def\\<#1>{{\\it$\\langle$#1\\/$\\rangle$}}\n"
     "\\makeatletter\n\\def\\name@idx#1#2{{\\ttfamily#2}\\index{#2 #1}}\n"
     "\\DeclareRobustCommand\\classname{\\name@idx{document class}}\n"
     "\\newcommand\\nd@five[3]{\\label{#2}\\ensuremath{#3}#1}\n\\def\\nd@haved{\\relax}\n"
     "\\def\\nd@have{\\nd@five{\\nd@haved}}\n\\let\\have\\nd@have\n"
     "\\expandafter\\def\\csname my@key\\endcsname#1{\\label{#1}}\n\\makeatother\n"
     "\\DeclareRobustCommand\\xx[2]{#1{#2}\\index{#2@#1{#2}}}\n"
     "\\NewDocumentCommand{\\db}{m d()}{\\textbf{#1}}\n"
     "\\NewDocumentCommand{\\rr}{r() t+ s +m o O{d} e{_^}}{\\emph{#4}\\label{#1}}\n"
     "\\NewDocumentCommand{\\vv}{v}{\\texttt{#1}}\n\\NewDocumentEnvironment{hide}{+b}{}{}\n"
     "\\newenvironment{narrowmultline*}{\\csname multline*\\endcsname}"
     "{\\csname endmultline*\\endcsname}\n"
     "\\def\\pkg|#1|{\\textbf{#1}}\n\\def\\ctan|#1|{\\href{http://ctan.org/pkg/#1}{#1}}\n"
     "\\begin{document}\n"
     "Greek \\2{alpha} letter, see \\|foo bar| and \\<some meta> word.\n"
     "Call \\vb foo bar| here. The \\classname{latexsym} class.\n"
     "Then \\have{c2}{C \\wedge D} holds. A \\xx\\texttt{table} here.\n"
     "Now \\db{word}(gamma delta) and \\rr(key)+*{word}[a][b]_{x}^{y} and \\vv|lit eral| on.\n"
     "\\begin{hide}hidden\\end{hide} Text \\csname my@key\\endcsname{keyword} more.\n"
     "Tail \\verb%a b% and. Say\n\\begin{narrowmultline*} a + b \\end{narrowmultline*}\n"
     "it. Use \\pkg|bold name| and \\ctan|hyperref| now.\n"
     "Before {\\obeylines \\catcode`\\|=0 |gdef|startverb{hidden words}} after.\n"
     "\\catcode`\\!=0 Bang !textbf{bold} !emph{more}.\n\\end{document}\n"},
    {"pdftex", "plain.tex",
     "\\newwrite\\ix \\immediate\\openout\\ix=\\jobname.idx\n"
     "\\def\\index#1{\\write\\ix{#1}}\n"
     "\\def\\2#1{\\hbox{$\\csname#1\\endcsname$ {\\tt#1}}}\n"
     "\\catcode`\\<=13 \\def<#1>{{\\it#1\\/}}\n\\def\\pkg|#1|{{\\bf#1}}\n"
     "\\def\\key|#1|{\\expandafter\\let\\csname k#1\\endcsname\\relax}\n"
     "Greek \\2{alpha} letter and <meta thing> with \\pkg|bold name| and \\key|some key| end.\n"
     "\\bye\n"},
};

TEST(LatexBuild, UnusualDefinitionsBuildMarkedAsUnmarked) {
  if (!have("pdflatex") || !have("pdftex") || !have("pdftotext")) {
    const char* required = std::getenv("ZORVEN_TEX_REQUIRED");
    if (required && std::string(required) == "1") FAIL() << "pdflatex, pdftex or pdftotext is missing";
    GTEST_SKIP() << "pdflatex, pdftex or pdftotext is not installed";
  }
  for (const auto& c : kUnusualDefinitions) {
    SCOPED_TRACE(c.file);
    const Files document = {{c.file, c.text}};
    RunResult listed = run_zorven({"-e", "-l", "b", "words", c.file}, document);
    ASSERT_EQ(listed.status, 0) << listed.err;
    Files with_list = document;
    with_list["words.LW"] = listed.files["words.LW"];
    RunResult marked = run_zorven({"-e", "-l", "m", "words", c.file}, with_list);
    ASSERT_EQ(marked.status, 0) << marked.err;
    const std::string name = c.file;
    const std::string marked_text = marked.files[name.substr(0, name.size() - 3) + "new"];
    EXPECT_NE(marked_text.find("\\index{"), std::string::npos);

    std::string failure;
    BookBuild plain(std::string("plain-") + c.file);
    plain.write(document);
    const std::string plain_text = plain.typeset(c.engine, c.file, failure);
    ASSERT_FALSE(plain_text.empty()) << failure;
    BookBuild build(std::string("marked-") + c.file);
    build.write({{c.file, marked_text}});
    EXPECT_EQ(build.typeset(c.engine, c.file, failure), plain_text) << failure;
  }
}

}  // namespace
