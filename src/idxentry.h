// The lines of a makeindex input file: reading an entry apart and writing it again.
//
// An entry line is `\indexentry{ENTRY}{PAGE}`, with blanks allowed before the
// command and between it and the brace; PAGE and whatever follows it are kept as
// they stand. ENTRY ends at the brace that closes the first one; it holds up to
// three levels split at '!', each `SORT@TEXT` or `TEXT`, and after the last an
// encapsulator behind '|' (`|textbf`, `|(`, `|)`, `|see{...}`), which runs to the
// end of ENTRY. As makeindex reads it, '!', '@' and '|' split at any depth of
// braces; a byte behind the quote '"' or the escape '\' is never special, and a
// brace so hidden is not counted. The parts keep the quote and the escape as
// written (makeindex drops the quote when it prints the text). A line that is no
// entry, or that makeindex would refuse (a fourth level, a second '@' in a level,
// no closing brace), is no IndexEntry.
#ifndef ZORVEN_IDXENTRY_H_
#define ZORVEN_IDXENTRY_H_

#include <string>
#include <string_view>
#include <vector>

// The parts are views of the line read (or, for a part replaced, of the caller's
// bytes), valid as long as those are.
struct IndexLevel {
  std::string_view sort;  // the SORT part as written, when there is one
  bool has_sort = false;
  std::string_view text;  // the TEXT part as written
};

struct IndexEntry {
  std::string_view before;  // the line up to and including the opening brace
  std::vector<IndexLevel> levels;  // 1 to 3
  std::string_view encapsulator;  // from '|' on, as written; empty for none
  std::string_view after;   // the closing brace and the rest of the line
};

constexpr std::size_t kMostLevels = 3;

/// Reads the entry of `line` (without its line feed) into `entry`, as views of
/// `line`; false for a line that is no entry makeindex takes (`entry` then holds
/// nothing of use).
bool parse_index_line(std::string_view line, IndexEntry& entry);

/// True when the braces of `part` (a sort part, say) balance as the closing brace
/// of the entry is found: a part that does not cannot be replaced without moving it.
bool braces_balance(std::string_view part);

/// Appends the line of `entry` as makeindex reads it to `line`: every level
/// `SORT@TEXT`, or `TEXT` alone when it has no sort part; with `first`, that level
/// before the entry's own.
void append_index_line(const IndexEntry& entry, std::string& line, const IndexLevel* first = nullptr);

#endif  // ZORVEN_IDXENTRY_H_
