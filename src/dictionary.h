// Index forms from a Hunspell dictionary (switch -f).
//
// With -f, `b` and `a` give each entry they add the dictionary form (stem) of its
// word. A Dictionary is found by name and loaded on a thread of its own while the
// TeX files are read; then each new word is asked once, for a big book on several
// threads, each with a copy of the dictionary of its own (a copy may not be shared),
// the results the same as with one. A word the dictionary does not know gets no
// form. Of the stems it knows, in its order, the word itself is dropped, and so is
// every stem that does not begin with the word's first letter (letter case aside, as
// the run's collation pairs small letters and capitals; under Czech rules ch is one
// letter), that holds a blank or a control character, a
// TeX special that would break a mark (\ { } % #), or a character the code page of
// the texts cannot write. The first stem left is the index form; the others follow
// it on the line, separated by blanks, for the author to choose from (the LW reader
// ignores them), but none that differs from one before it in letter case alone.
//
// Words are held in the internal form (Kamenický bytes, utf8.h); they are asked in
// the dictionary's own encoding (the SET line of its .aff: UTF-8, ISO-8859-2 or any
// other that iconv knows), and the stems come back in the code page of the texts
// (Kamenický, or UTF-8 under -u), as index forms are written.
//
// Without libhunspell (no ZORVEN_HAVE_HUNSPELL) the tool still builds; opening a
// dictionary then ends the run with "This ZORVEN was built without dictionaries (-f).".
#ifndef ZORVEN_DICTIONARY_H_
#define ZORVEN_DICTIONARY_H_

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bsortarr.h"

/// Where the dictionary `name` lies: the path of its .aff and .dic without the
/// extension, or "" when they are not both readable there. A name with a slash is a
/// path alone; any other is tried as a path first, then in each directory of the
/// DICPATH variable (separated by colons), then in the system's Hunspell and MySpell
/// directories (/usr/share/hunspell first).
std::string find_dictionary(const char* name);

/// The UTF-8 text of `text` in the internal form (Kamenický bytes).
std::string internal_to_utf8(const char* text);

/// Writes the UTF-8 text `utf8` into `text` in the code page of the texts (UTF-8
/// under -u, else Kamenický). False, for a stem to be dropped, when it is not valid
/// UTF-8, is empty, or holds a blank, a control character, one of \ { } % #, or a
/// character the code page cannot write.
bool utf8_to_form(const std::string& utf8, std::string& text);

/// The index form text of the word `word` (internal form) from its stems, already in
/// the code page of the texts, in the dictionary's order: the stems that differ from
/// the word and begin with its first letter, separated by one blank, of stems that
/// differ in letter case alone only the first; "" when none is left.
std::string choose_forms(const char* word, const std::vector<std::string>& stems);

class Dictionary {
 public:
  /// Finds the dictionary `name` (find_dictionary), says "Reading dictionary
  /// PATH.dic" and starts to load it on a thread of its own, so that it loads while
  /// the TeX files are read. Ends the run with "Can't open dictionary NAME." when it
  /// is not found, and with "This ZORVEN was built without dictionaries (-f)." in a
  /// build without the library. A dictionary that cannot be read or has an encoding
  /// that cannot be converted ends the run with "Can't open dictionary NAME." when
  /// it is first asked.
  static std::unique_ptr<Dictionary> open(const char* name);
  virtual ~Dictionary() = default;

  /// The stems of `word` (internal form) in the dictionary's order, in UTF-8; none
  /// when the dictionary does not know the word or cannot hold its letters.
  virtual std::vector<std::string> stems(const char* word) = 0;

  /// The stems() of each of `words`, in their order, each word asked once. Up to
  /// `handles` copies of the dictionary ask them on as many threads, where the
  /// dictionary can; the result is the same for any number.
  virtual std::vector<std::vector<std::string>> stems_of(const std::vector<const char*>& words,
                                                         std::size_t handles);
};

/// How many copies of the dictionary should ask `words` distinct words: one for a
/// small book, since each further copy costs the time and memory of its load; more
/// for a big one, up to the processors there are, at most four.
std::size_t handles_for(std::size_t words);

/// The index form text for `word` (internal form) from its stems in UTF-8: the
/// stems that utf8_to_form() can write, then choose_forms().
std::string index_forms(const char* word, const std::vector<std::string>& stems);

/// Gives the entries of `list` that were not listed before the TeX files were read
/// the index forms that `dictionary` has for them; `listed_before` holds those, in
/// the list's order (as listed_entries() gave them). Each new word is asked once,
/// through stems_of() with handles_for() their number; phrases are not asked. The
/// forms are set on the calling thread.
void fill_forms(ListOfWords& list, const std::vector<const Entry*>& listed_before,
                Dictionary& dictionary);

/// The entries of `list`, in its order.
std::vector<const Entry*> listed_entries(ListOfWords& list);

#endif  // ZORVEN_DICTIONARY_H_
