// m -d: the occurrences that matter are marked, one per index form and section, and
// the rest of the text is left as it is.
#include <gtest/gtest.h>

#include <string>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

// `-e -d m book t.tex` of the list `list` over `text`: t.new holds `marked`.
ProgramCase chosen(const char* name, const std::string& list, const std::string& text,
                   const std::string& marked) {
  // The empty expected standard error stands for no comparison, since the run prints at least its
  // banner. Only t.new is compared, after dos() has turned the plain line feeds of the expected
  // text into the tool's line ends. The switches are fixed here, so a case that needs another one,
  // such as -2, spells out its whole ProgramCase.
  return {name, {"-e", "-d", "m", "book", "t.tex"}, {{"t.tex", text}, {"book.LW", list}}, {}, {}, 0,
          {}, "", {{"t.new", dos(marked)}}};
}

// `count` sections, each with one plain occurrence of "tree"; `first` marked or not.
std::string one_tree_per_section(int count, const std::string& first) {
  // The first sentence gets no full stop here, so the caller's word must bring its own: "tree."
  // for the input and "tree." plus the mark for the expected text, because a mark goes behind the
  // punctuation.
  std::string text = "\\section{S} A " + first + "\n";
  // Starts at 1 because the first section is already in the text: a count of 11 adds ten unmarked
  // ones, and a count of 0 would still give one section.
  for (int i = 1; i < count; ++i) text += "\\section{S} A tree.\n";
  return text;
}

// Each case pairs an input with the same text plus its marks, so a mark too many fails as surely
// as a missing one. Where a mark lands is part of the expectation: behind the closing brace and
// the punctuation after \emph{tree}, but inside the group for {\em tree}, and behind the whole
// title for a sectioning command.
TEST(DefiningOccurrences, OneMarkPerFormAndSection) {
  const std::string t = "\\index{tree}";
  // Plain occurrences are weighed against the rest of the book. With no emphasis in either
  // section, the one tree of section Two gets no mark while the three of section Three get one, at
  // the first of them. With eleven sections of one plain tree each, no section qualifies, and the
  // form falls back to a single mark at its first occurrence in the book.
  expect_program_cases({
      chosen("an emphasis rather than the first occurrence", "tree\n",
       "\\section{One} A tree, a \\emph{tree}.\n\\section{Two} Every \\textit{tree}.\n",
       "\\section{One} A tree, a \\emph{tree}." + t + "\n\\section{Two} Every \\textit{tree}." + t + "\n"),
      chosen("a declaration in a group", "tree\n",
       "\\section{One} A tree, a {\\em tree}.\n",
       "\\section{One} A tree, a {\\em tree" + t + "}.\n"),
      chosen("a title, marked behind it", "tree\n",
       "\\section{One} A tree grows.\n\\section{Trees and tree} A tree.\n",
       "\\section{One} A tree" + t + " grows.\n\\section{Trees and tree}" + t + " A tree.\n"),
      chosen("a definition environment where the section discusses the form", "tree\n",
       "\\section{One} A tree.\n\\begin{definition}A tree is a graph.\\end{definition}\n",
       "\\section{One} A tree.\n\\begin{definition}A tree" + t + " is a graph.\\end{definition}\n"),
      chosen("a theorem kind for definitions, by its title", "tree\n",
       "\\newtheorem{dfn}{Definition}\n\\section{One} A tree.\n"
       "\\begin{dfn}A tree is a graph.\\end{dfn}\n",
       "\\newtheorem{dfn}{Definition}\n\\section{One} A tree.\n"
       "\\begin{dfn}A tree" + t + " is a graph.\\end{dfn}\n"),
      chosen("the author's macro that emphasises", "tree\n",
       "\\newcommand\\define[1]{\\textbf{#1}}\n\\section{One} A tree, a \\define{tree}.\n",
       "\\newcommand\\define[1]{\\textbf{#1}}\n\\section{One} A tree, a \\define{tree}." + t + "\n"),
      chosen("a section without emphasis gets its first occurrence where it is discussed", "tree\n",
       "\\section{One} \\emph{tree} tree tree tree tree tree tree tree tree tree\n"
       "\\section{Two} A tree.\n\\section{Three} A tree, a tree and a tree.\n",
       "\\section{One} \\emph{tree}" + t + " tree tree tree tree tree tree tree tree tree\n"
       "\\section{Two} A tree.\n\\section{Three} A tree," + t + " a tree and a tree.\n"),
      chosen("none in the whole book: its first occurrence", "tree\n", one_tree_per_section(11, "tree."),
       one_tree_per_section(11, "tree." + t)),
      chosen("two keys of one form count as one", "tree\ntrees tree\n",
       "\\section{One} Trees and a tree, \\emph{trees}.\n\\section{Two} A tree, \\emph{tree}, trees.\n",
       "\\section{One} Trees and a tree, \\emph{trees}." + t + "\n"
       "\\section{Two} A tree, \\emph{tree}," + t + " trees.\n"),
      chosen("a phrase is a form of its own", "tree\nbinary~tree\n",
       "\\section{One} A binary tree, a \\emph{tree}.\n",
       "\\section{One} A binary tree,\\index{binary~tree} a \\emph{tree}." + t + "\n"),
      chosen("the words of a compound, marked behind it", "tree\nwell\nknown\n",
       "\\section{One} A \\emph{tree}: a well-known tree-tree, \\emph{known}.\n"
       "\\section{Two} A well-known tree-tree.\n",
       "\\section{One} A \\emph{tree}:" + t + " a well-known\\index{well} tree-tree, \\emph{known}."
       "\\index{known}\n\\section{Two} A well-known\\index{well}\\index{known} tree-tree." + t + "\n"),
      chosen("an author's index command behind a word takes no later mark's place", "tree\n",
       "\\section{One} A tree\\index{tree} grows.\n\\section{A tree} tree tree tree tree tree tree tree tree tree\n",
       "\\section{One} A tree\\index{tree} grows.\n\\section{A tree}" + t +
           " tree tree tree tree tree tree tree tree tree\n"),
      chosen("marks in groups of their own go whole", "tree\n",
       "\\renewcommand\\index[1]{\\ignorespaces}\n\\section{One} A tree, a \\emph{tree} tree.\n",
       "\\renewcommand\\index[1]{\\ignorespaces}\n\\section{One} A tree, a \\emph{tree}{" + t +
       "} tree.\n"),
      chosen("bytes of every kind in the text", "tree\n",
       "\\section{One} A tree\x01\x02, a \\emph{tree}\x01.\n",
       "\\section{One} A tree\x01\x02, a \\emph{tree}" + t + "\x01.\n"),
      {"the text of a Latin-2 book as it stands (-2)", {"-e", "-2", "-d", "m", "book", "t.tex"},
       {{"t.tex", "\\section{One} A tree \xF8, a \\emph{tree} \xE1.\n"}, {"book.LW", "tree\n"}}, {}, {}, 0,
       {}, "", {{"t.new", dos("\\section{One} A tree \xF8, a \\emph{tree}" + t + " \xE1.\n")}}},
      chosen("-d reads as -l does", "tree\n",
       "\\documentclass{book}\\title{tree}\n\\begin{document}\\section{S} $tree$ tree\\end{document}\n",
       "\\documentclass{book}\\title{tree}\n\\begin{document}\\section{S} $tree$ tree" + t +
       "\\end{document}\n"),
  });
}

// A marking command that holds the byte 26, the draft's stand-in for a mark, is
// written as it stands, with the same choice.
TEST(DefiningOccurrences, AMarkingCommandOfAnyBytes) {
  // Run directly because chosen() has no room for the -c switch. The command's name follows -c
  // without a blank, and its last byte is 0x1a, which is 26.
  RunResult run = run_zorven({"-e", "-d", "-cix\x1a", "m", "book", "t.tex"},
                             {{"t.tex", "\\section{One} A tree, a \\emph{tree}.\n"},
                              {"book.LW", "tree\n"}});
  EXPECT_EQ(run.status, 0) << run.err;
  // The earlier plain tree stays unmarked and the emphasised one is marked behind the full stop,
  // just as with \index. The brace after \x1a is no hexadecimal digit, so it ends the escape.
  EXPECT_EQ(run.files["t.new"], dos("\\section{One} A tree, a \\emph{tree}.\\ix\x1a{tree}\n"));
}

// The sections of a book run on across its files: a file that begins without a
// sectioning command goes on with the section the file before it ended in, whether
// or not that section holds marks.
TEST(DefiningOccurrences, SectionsRunOnAcrossFiles) {
  // Both files go to one run, in this order, because the section carried from a.tex into b.tex
  // lives only as long as that run.
  auto two_files = [](const char* name, const std::string& a, const std::string& b,
                      const std::string& marked_a, const std::string& marked_b) {
    return ProgramCase{name, {"-e", "-d", "m", "book", "a.tex", "b.tex"},
                       {{"a.tex", a}, {"b.tex", b}, {"book.LW", "tree\n"}}, {}, {}, 0, {}, "",
                       {{"a.new", dos(marked_a)}, {"b.new", dos(marked_b)}}};
  };
  const std::string t = "\\index{tree}";
  // In the first case the leading tree of b.tex still belongs to section One, whose mark is in
  // a.tex, so it gets none; section Two then gets its own. In the second, a.tex ends in section
  // Two without any tree, so the tree in b.tex is that section's first and is marked. Had b.tex
  // gone on with section One, the last section holding a mark, it would have stayed unmarked.
  expect_program_cases({
      two_files("the section with the mark goes on", "\\section{One} An \\emph{tree}.\n",
                "A tree.\n\\section{Two} A tree.\n", "\\section{One} An \\emph{tree}." + t + "\n",
                "A tree.\n\\section{Two} A tree." + t + "\n"),
      two_files("a last section without marks goes on",
                "\\section{One} An \\emph{tree}.\n\\section{Two} A leaf.\n", "A tree.\n",
                "\\section{One} An \\emph{tree}." + t + "\n\\section{Two} A leaf.\n",
                "A tree." + t + "\n"),
  });
}

}  // namespace
