// The tool's own texts that the whole-program tests expect, named once: the banner,
// the progress lines of the list book.LW, and the lines of a list as it is written.
#ifndef ZORVEN_TESTS_TOOL_TEXTS_H_
#define ZORVEN_TESTS_TOOL_TEXTS_H_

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

#endif  // ZORVEN_TESTS_TOOL_TEXTS_H_
