// The command i: an index file that TeX wrote, copied with Czech sort keys.
//
// For each NAME (NAME.idx when it has no extension) the tool writes NAME.kdx (or
// the extension of -o), which makeindex reads as it reads the .idx and whose .ind
// it names after NAME: every entry line (idxentry.h) gets at each level the key of
// its SORT part, or of its TEXT when it has none (czechkey.h, idxtext.h), as
// `KEY@TEXT`; a level whose text is its key already, or is empty, or whose sort
// part's braces do not balance (the entry's closing brace would move), stays as it is,
// and every other line and byte is copied unchanged. TeX's file is never written.
// With letter groups each entry gets one more level in front, `KEY@{LETTER}`, and
// NAME.kst is written, the makeindex style that prints that level as a heading.
// An entry of three levels already keeps them and gets no group; a warning tells
// how many did so. Both files are replaced whole, as every output of the tool.
#ifndef ZORVEN_INDEXKEYS_H_
#define ZORVEN_INDEXKEYS_H_

#include <string>
#include <string_view>

struct IndexKeySettings {
  /// The letters of the entries are UTF-8 (-u).
  bool utf8 = false;
  /// Letter groups and the style (-g).
  bool letter_groups = false;
  /// The extension of the keyed file.
  const char* extension = "kdx";
};

/// The extension of the keyed file when -o gives none.
constexpr char kKeyedExtension[] = "kdx";
/// The extension of the style of -g.
constexpr char kStyleExtension[] = "kst";

/// The line `line` (no line feed) with Czech sort keys; `ungrouped` counts the
/// entries of three levels that got no group.
std::string keyed_line(std::string_view line, const IndexKeySettings& settings, unsigned long& ungrouped);

/// The makeindex style of the letter groups.
extern const char kGroupStyle[];

/// Reads the index file `typed` (with the default extension) and writes its keyed
/// copy, and with letter groups its style. Ends the run with "Can't open file NAME
/// for reading." when it cannot be read, "Can't read from input file." on a read
/// error, and the messages of output files when a file cannot be written.
void add_index_keys(const char* typed, const IndexKeySettings& settings);

#endif  // ZORVEN_INDEXKEYS_H_
