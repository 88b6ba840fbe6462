// A Czech book through the whole build with real TeX: pdflatex writes the index
// file, zorven i gives it Czech sort keys, makeindex sorts it (with the style of -g
// for the letter headings) and pdflatex prints it. The book is UTF-8 and, the same
// words, ISO-8859-2 (as accent macros and as bytes in the index file) and
// Kamenický; the items
// and headings of the .ind must come in Czech order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "latin2_texts.h"
#include "tool_texts.h"

namespace fs = std::filesystem;

namespace {

// The words in Czech order, as the book indexes them in another order (every 7th,
// which visits all as long as their number is no multiple of 7).
const std::vector<std::string> kInOrder = {
    "3D",    "abeceda", "abecedě", "abecedy", "ábel",   "Adam",   "cena",  "cesta",
    "čas",   "Čech",    "hrad",    "hrad~Karlštejn", "hradba", "chata",   "Chata",  "Chrudim", "ryba", "řeka",
    "Řím",   "sud",     "šíp",     "Šumava",  "ucho",   "úsvit",  "zebra", "žába", "Žatec"};

const std::vector<std::string> kHeadings = {"0--9", "A", "C", "\\v{C}", "H", "Ch", "R", "\\v{R}",
                                            "S",    "\\v{S}", "U", "Z", "\\v{Z}"};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The book: every word indexed on its own page, in an order that is not Czech;
// without an encoding, its bytes are read raw.
std::string book(const std::string& encoding) {
  std::string text = encoding.empty() ? "\\UseRawInputEncoding\n\\documentclass{article}\n"
                                      : "\\documentclass{article}\n\\usepackage[" + encoding + "]{inputenc}\n";
  text += "\\usepackage{makeidx}\n\\makeindex\n\\begin{document}\n";
  for (std::size_t i = kInOrder.size(); i-- > 0;) text += kInOrder[(i * 7) % kInOrder.size()] + "\\index{" +
                                                         kInOrder[(i * 7) % kInOrder.size()] + "}\n\\newpage\n";
  return text + "\\printindex\n\\end{document}\n";
}

class Build {
 public:
  explicit Build(const std::string& name)
      : dir_(fs::temp_directory_path() / ("zorven-czech-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Build() { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& bytes) { std::ofstream(dir_ / name, std::ios::binary) << bytes; }
  std::string read(const std::string& name) const { return file_bytes(dir_ / name); }

  // Runs `command` in the directory; false with its output in `failure`.
  bool run(const std::string& command, std::string& failure) {
    const std::string line = "cd '" + dir_.string() + "' && " + command + " > step.log 2>&1 < /dev/null";
    if (std::system(line.c_str()) == 0) return true;
    const std::string log = file_bytes(dir_ / "step.log");
    failure = command + " failed:\n" + log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    return false;
  }

 private:
  fs::path dir_;
};

// The words of the .ind's items, known by the texts the .idx gave them in the
// order of the book.
std::vector<std::string> items(const Build& build, const std::vector<std::string>& indexed) {
  std::map<std::string, std::string> word_of;
  std::vector<std::string> idx = lines_of(build.read("book.idx"));
  for (std::size_t i = 0; i < idx.size() && i < indexed.size(); ++i)
    word_of[idx[i].substr(12, idx[i].rfind("}{") - 12)] = indexed[i];
  std::vector<std::string> words;
  for (const std::string& line : lines_of(build.read("book.ind"))) {
    std::size_t item = line.find("\\item ");
    if (item == std::string::npos) continue;
    std::string text = line.substr(item + 6, line.rfind(", ") - item - 6);
    words.push_back(word_of.count(text) ? word_of[text] : "?" + text);
  }
  return words;
}

std::vector<std::string> headings(const Build& build) {
  std::vector<std::string> found;
  for (const std::string& line : lines_of(build.read("book.ind")))
    if (line.rfind("\\zorvengroup{", 0) == 0) found.push_back(line.substr(13, line.size() - 14));
  return found;
}

TEST(CzechIndexBuild, MakeindexPrintsTheIndexInCzechOrder) {
  for (const char* tool : {"pdflatex", "makeindex"})
    ASSERT_EQ(std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()), 0)
        << tool << " is not installed (Debian: texlive-latex-base)";
  std::vector<std::string> indexed;
  for (std::size_t i = kInOrder.size(); i-- > 0;) indexed.push_back(kInOrder[(i * 7) % kInOrder.size()]);
  // inputenc's latin2 writes accent macros into the index file; read raw, with
  // every byte printable (cp227.tcx), the bytes themselves go there.
  struct Case {
    const char* name;
    std::string encoding;  // of inputenc; none for bytes read raw
    char code_page;        // 'u' UTF-8, '2' ISO-8859-2, 'k' Kamenický
    std::string pdflatex_options;
    std::string switches;
    bool groups;
  } cases[] = {
      {"UTF-8", "utf8", 'u', "", "-u", false},
      {"UTF-8 with letter groups", "utf8", 'u', "", "-u -g", true},
      {"ISO-8859-2 as accent macros, with letter groups", "latin2", '2', "", "-2 -g", true},
      {"ISO-8859-2 bytes, with letter groups", "", '2', "-translate-file=cp227.tcx ", "-2 -g", true},
      {"Kamenický bytes, with letter groups", "", 'k', "-translate-file=cp227.tcx ", "-g", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build build(std::to_string(&c - cases));
    const std::string source = book(c.encoding);
    build.write("book.tex", c.code_page == '2' ? to_latin2(source) : c.code_page == 'k' ? to_kamenicky(source) : source);
    const std::string pdflatex = "pdflatex " + c.pdflatex_options + "-interaction=nonstopmode -halt-on-error book";
    std::string failure;
    ASSERT_TRUE(build.run(pdflatex, failure)) << failure;
    ASSERT_TRUE(build.run(std::string(ZORVEN_TOOL) + " " + c.switches + " i book", failure)) << failure;
    ASSERT_TRUE(build.run(std::string("makeindex ") + (c.groups ? "-s book.kst " : "") + "book.kdx", failure))
        << failure;
    EXPECT_NE(build.read("book.ilg").find("(" + std::to_string(kInOrder.size()) + " entries accepted, 0 rejected)"),
              std::string::npos)
        << build.read("book.ilg");
    ASSERT_TRUE(build.run(pdflatex, failure)) << failure;
    EXPECT_EQ(items(build, indexed), kInOrder);
    EXPECT_EQ(headings(build), c.groups ? kHeadings : std::vector<std::string>{});
  }
}

}  // namespace
