// The book's main file (its root) and the engine it is built with.
//
// An author often gives the tool the chapter files of a book without its main file;
// the main file's preamble and macro files still decide what the chapters' commands
// mean. The root of a file is:
//   1. the file that a `% !TEX root = NAME` line names (also `%!TeX root`, any case,
//      among the comment lines that open the file; NAME relative to the file's
//      directory), when it exists;
//   2. else the file itself when it holds \documentclass or ends with \bye or \end;
//   3. else the root of a .tex file in the same directory or its parent that
//      \input's, \include's or \subfile's it (the first such in the order of names,
//      searched up to three files deep).
// The engine a root asks for is the `% !TEX program = NAME` (also TS-program) of
// its opening comment lines, else pdflatex when it holds \documentclass, else
// pdfcsplain when it loads csplain, else pdflatex when a file it inputs holds
// \documentclass, else pdftex.
//
// Files are only read; one that cannot be read counts as empty. Nothing here ends
// the run.
#ifndef ZORVEN_TEX_BOOKROOT_H_
#define ZORVEN_TEX_BOOKROOT_H_

#include <string>

/// The root of the TeX file `file` as above, a path as found (the file itself when
/// it is its own root); "" when it has none.
std::string find_book_root(const std::string& file);

/// The engine that the root file `root` asks to be built with. A book's files may
/// come from anyone, so its `% !TEX program` line is followed only when it names
/// one of TeX's engines (a bare name such as pdflatex or xelatex); any other command
/// the author names on the command line (-vCMD).
std::string engine_for_root(const std::string& root);

#endif  // ZORVEN_TEX_BOOKROOT_H_
