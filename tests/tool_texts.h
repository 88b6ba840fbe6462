// The tool's own texts that the whole-program tests expect, named once: the banner,
// the progress lines of the list book.LW, and the lines of a list as it is written;
// and Czech texts in the Kamenický code page.
#ifndef ZORVEN_TESTS_TOOL_TEXTS_H_
#define ZORVEN_TESTS_TOOL_TEXTS_H_

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "run_zorven.h"

inline const std::string kBanner = "ZORVEN v1.0\n";
inline const std::string kReading = "Reading list of words from file book.LW\n";
inline const std::string kWriting = "Writing list of words to file book.LW\n";
inline const std::string kFinished = "ZORVEN finished.\n";

/// The list as the tool writes it, around entry lines given with plain line feeds.
inline std::string written_list(const std::string& entries) {
  return dos("% List of words for ZORVEN\n" + entries + "% End of the list\n");
}

inline std::string adding(const std::string& name) {
  return "Adding words from file " + name + " to the list.\n";
}

inline std::string processing(const std::string& input, const std::string& output) {
  return "Processing file " + input + "\n    and writing results into " + output + "\n";
}

/// Options that run `command` with sh in the directory before the tool.
inline RunOptions preparing(const std::string& command) {
  RunOptions options;
  options.prepare = command;
  return options;
}

// The Czech letters beyond ASCII as UTF-8 and as Kamenický bytes.
inline const std::map<std::string, char> kKamenicky = {
    {"á", '\xA0'}, {"č", '\x87'}, {"ď", '\x83'}, {"é", '\x82'}, {"ě", '\x88'}, {"í", '\xA1'},
    {"ň", '\xA4'}, {"ó", '\xA2'}, {"ř", '\xA9'}, {"š", '\xA8'}, {"ť", '\x9F'}, {"ú", '\xA3'},
    {"ů", '\x96'}, {"ý", '\x98'}, {"ž", '\x91'}, {"Á", '\x8F'}, {"Č", '\x80'}, {"Ď", '\x85'},
    {"É", '\x90'}, {"Ě", '\x89'}, {"Í", '\x8B'}, {"Ň", '\xA5'}, {"Ó", '\x95'}, {"Ř", '\x9E'},
    {"Š", '\x9B'}, {"Ť", '\x86'}, {"Ú", '\x97'}, {"Ů", '\xA6'}, {"Ž", '\x92'},
};

// A UTF-8 text of ASCII and Czech letters in Kamenický bytes.
inline std::string to_kamenicky(const std::string& utf8) {
  std::string converted;
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      converted += utf8[i++];
      continue;
    }
    auto letter = kKamenicky.find(utf8.substr(i, 2));
    EXPECT_NE(letter, kKamenicky.end()) << "not a Czech letter at " << i;
    if (letter == kKamenicky.end()) return converted;
    converted += letter->second;
    i += 2;
  }
  return converted;
}

#endif  // ZORVEN_TESTS_TOOL_TEXTS_H_
