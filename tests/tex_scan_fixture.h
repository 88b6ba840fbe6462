// A fixture for the TeX-aware scanner's tests: it scans a fragment from a real file,
// marks every word it finds as \\index{word}, and gives the words and the marked copy.
#ifndef ZORVEN_TESTS_TEX_SCAN_FIXTURE_H_
#define ZORVEN_TESTS_TEX_SCAN_FIXTURE_H_

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "class.h"
#include "scratch_dir.h"
#include "tex/texscan.h"

struct TexCase {
  const char* name;
  std::string input;
  std::vector<std::string> words;  // in the order the scanner finds them
  std::string marked;              // the copy when every word found is marked
};

class TexScan : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    use_rules(false);
  }

  // Scans `input` with every word marked; the words in order and the marked copy.
  std::vector<std::string> scan(const std::string& input, std::string& marked,
                                const TexRules& rules, const TexScanOptions& options = {}) {
    InFile in;
    OutFile out;
    EXPECT_TRUE(in.open(file_with(input).c_str()));
    EXPECT_TRUE(out.open(path("out").c_str()));
    std::vector<std::string> words;
    {
      TexScanner scanner(in, &out, rules, write_index, options);
      while (scanner.getword()) {
        words.push_back(scanner.str());
        scanner.place_mark(entry_for(scanner.str()));
      }
      EXPECT_EQ(scanner.getword(), 0);
    }
    EXPECT_TRUE(out.close());
    marked = contents(path("out"));
    return words;
  }

  // One entry per word, as the list holds it.
  const Entry& entry_for(const std::string& word) {
    Entry*& entry = entry_of_word_[word];
    if (!entry) {
      entry = &entries_.emplace_back();
      entry->setkey(CString(word.c_str()));
    }
    return *entry;
  }

  static void write_index(OutFile& out, const Entry& entry) {
    out.write("\\index{");
    out.write(entry.getkey().str());
    out.write("}");
  }

  /// Runs every case on `rules`.
  void expect_cases(const std::vector<TexCase>& cases, const TexRules& rules) {
    for (const TexCase& c : cases) {
      SCOPED_TRACE(c.name);
      std::string marked;
      EXPECT_EQ(scan(c.input, marked, rules), c.words);
      EXPECT_EQ(marked, text_mode_copy(c.marked));  // line feeds written as CR LF
    }
  }

  TexRules rules_;
  std::deque<Entry> entries_;
  std::map<std::string, Entry*> entry_of_word_;
};

#endif  // ZORVEN_TESTS_TEX_SCAN_FIXTURE_H_
