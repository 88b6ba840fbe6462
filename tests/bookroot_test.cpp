// The book's root of a chapter file, and the engine the root asks for, over small
// trees of files; and m and b given a chapter alone, which read the root's macros.
#include "tex/bookroot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_zorven.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory holding `files`, removed at the end.
class Tree {
 public:
  explicit Tree(const Files& files) {
    std::string pattern = (fs::temp_directory_path() / "zorven-root-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    for (const auto& [name, bytes] : files) {
      fs::create_directories((dir_ / name).parent_path());
      std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
  }
  ~Tree() { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return name.empty() ? "" : (dir_ / name).string(); }

 private:
  fs::path dir_;
};

const char kMain[] = "\\documentclass{book}\n\\begin{document}\n\\include{ch1}\n\\end{document}\n";

TEST(BookRoot, FindsTheMainFile) {
  struct Case {
    const char* name;
    Files files;
    const char* file;
    const char* root;  // "" for none
  };
  const std::vector<Case> cases = {
      {"a file with \\documentclass is its own root", {{"main.tex", kMain}}, "main.tex", "main.tex"},
      {"plain TeX ending with \\bye", {{"story.tex", "Text.\n\\bye\n"}}, "story.tex", "story.tex"},
      {"the magic line names it, any case",
       {{"ch/one.tex", "%!TeX root = ../book.tex\nText.\n"}, {"book.tex", "\\input ch/one\n"}},
       "ch/one.tex", "book.tex"},
      {"the magic line after other comment lines",
       {{"one.tex", "% chapter one\n\n% !TEX root=main.tex\nText.\n"}, {"main.tex", "\\bye\n"}},
       "one.tex", "main.tex"},
      {"a magic line naming no file is passed over",
       {{"ch1.tex", "% !TEX root = gone.tex\nText.\n"}, {"main.tex", kMain}}, "ch1.tex", "main.tex"},
      {"the file in the same directory that includes it", {{"main.tex", kMain}, {"ch1.tex", "Text.\n"}},
       "ch1.tex", "main.tex"},
      {"the parent directory's file, \\input with the directory",
       {{"book.tex", "\\documentclass{book}\n\\input{chapters/intro}\n"}, {"chapters/intro.tex", "Text.\n"}},
       "chapters/intro.tex", "book.tex"},
      {"through a file that inputs it and is input itself",
       {{"main.tex", "\\documentclass{book}\n\\input{part}\n"}, {"part.tex", "\\input{ch2}\n"},
        {"ch2.tex", "Text.\n"}},
       "ch2.tex", "main.tex"},
      {"an \\input in a comment counts for nothing",
       {{"main.tex", "\\documentclass{book}\n% \\input{ch1}\n"}, {"ch1.tex", "Text.\n"}}, "ch1.tex", ""},
      {"a file that inputs it but is no main file",
       {{"notes.tex", "\\input{ch1}\n"}, {"ch1.tex", "Text.\n"}}, "ch1.tex", ""},
      {"files that input each other and no main file",
       {{"a.tex", "\\input{b}\n"}, {"b.tex", "\\input{a}\n\\input{c}\n"}, {"c.tex", "\\input{a}\n\\input{b}\n"}},
       "a.tex", ""},
      {"\\inputx is not \\input", {{"main.tex", "\\documentclass{book}\n\\inputx{ch1}\n"}, {"ch1.tex", "T.\n"}},
       "ch1.tex", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree(c.files);
    const std::string found = find_book_root(tree.path(c.file));
    EXPECT_EQ(fs::path(found).lexically_normal(), fs::path(tree.path(c.root)).lexically_normal());
  }
}

// A main file asked about first is read only up to its \documentclass; asked about
// for a chapter, it is read whole, and its \include after that line is found.
TEST(BookRoot, AMainFileAskedAboutFirstStillTellsItsChapters) {
  Tree tree({{"main.tex", kMain}, {"ch1.tex", "Text.\n"}});
  EXPECT_EQ(find_book_root(tree.path("main.tex")), tree.path("main.tex"));
  EXPECT_EQ(fs::path(find_book_root(tree.path("ch1.tex"))).lexically_normal(),
            fs::path(tree.path("main.tex")).lexically_normal());
}

TEST(BookRoot, TellsTheEngine) {
  struct Case {
    const char* name;
    const char* root;
    const char* engine;
  };
  const std::vector<Case> cases = {
      {"LaTeX", "\\documentclass{article}\n", "pdflatex"},
      {"the program line", "% !TEX program = xelatex\n\\documentclass{article}\n", "xelatex"},
      {"the TS-program line", "%!TEX TS-program = lualatex\n\\documentclass{article}\n", "lualatex"},
      {"a program line that names no engine is not run",
       "% !TEX program = sh -c 'touch owned'\n\\documentclass{article}\n", "pdflatex"},
      {"nor one with a path", "% !TEX program = ./pdflatex\nText.\n\\bye\n", "pdftex"},
      {"csplain", "\\input csplain\nText.\n\\bye\n", "pdfcsplain"},
      {"plain TeX", "Text.\n\\bye\n", "pdftex"},
      {"a \\documentclass in a comment", "% \\documentclass{article}\nText.\n\\bye\n", "pdftex"},
      {"options before the file that holds \\documentclass", "\\def\\OPTsize{11pt}\n\\input{main}\n", "pdflatex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree(Files{{"root.tex", c.root}, {"main.tex", "\\documentclass{book}\n"}});
    EXPECT_EQ(engine_for_root(tree.path("root.tex")), c.engine);
  }
}

// A chapter given alone reads the root's macros: \term is the root's, so the chapter
// is marked as when the whole book is given, without a note; without the root \term
// is a command without a known meaning, and the note says the root was not found.
TEST(BookRoot, ChapterAloneReadsTheRootsMacros) {
  const std::string root = "\\documentclass{book}\n\\newcommand{\\term}[1]{\\emph{#1}}\n"
                           "\\begin{document}\n\\include{ch1}\n\\end{document}\n";
  const std::string chapter = "A \\term{old tree} grows.\n";
  const Files book = {{"main.tex", root}, {"ch1.tex", chapter}, {"words.LW", "old\ntree\n"}};
  const RunResult whole = run_zorven({"-e", "-l", "m", "words", "main.tex", "ch1.tex"}, book);
  const RunResult with_root = run_zorven({"-e", "-l", "m", "words", "ch1.tex"}, book);
  const RunResult alone = run_zorven({"-e", "-l", "m", "words", "ch1.tex"},
                                     {{"ch1.tex", chapter}, {"words.LW", "old\ntree\n"}});
  EXPECT_EQ(with_root.files.at("ch1.new"), whole.files.at("ch1.new"));
  EXPECT_EQ(with_root.err.find("Note:"), std::string::npos) << with_root.err;
  EXPECT_NE(alone.files.at("ch1.new"), whole.files.at("ch1.new"));
  EXPECT_NE(alone.err.find("Note: no main file found for ch1.tex; a line % !TEX root = FILE in "
                           "each names it, whose definitions then count.\nNote: commands without"),
            std::string::npos)
      << alone.err;
}

}  // namespace
