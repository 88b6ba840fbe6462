// The occurrences that matter (switch -d of m): an index, not a concordance.
//
// For each index form (the entries of the list that share one form count as one) in
// each section of the book, the mark goes to its defining occurrence: the first that
// stands in an emphasis or a title. A section without one gets a mark when it
// discusses the form, holding at least one in kDiscussedShare of the form's
// occurrences in the book: at the first in a definition-like environment, else at
// the first. A form with no mark by these rules gets one at its first occurrence in
// the book.
//
// Measured against hand-made indexes, a definition-like environment alone is a weak
// sign (a definition names many words besides the one it defines), and a form met in
// few sections is indexed in most of them: the share rule marks those.
//
// Sections are those of the reading (WordPlace::section); the files of a book are
// noted in their order, and a file that begins without a sectioning command goes on
// with the last section of the file before it.
//
// The choice needs every occurrence of the book: each mark that m would place is
// noted, in the order of the text, while the marked copy waits (markdraft.h); a
// copy that cannot wait is read again, asking mark by mark in the same order which
// are chosen.
#ifndef ZORVEN_OCCURRENCES_H_
#define ZORVEN_OCCURRENCES_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "tex/wordsink.h"

class Entry;

class OccurrenceChoice {
 public:
  /// A section discusses a form when it holds at least one in this many of the
  /// form's occurrences in the book.
  static constexpr std::size_t kDiscussedShare = 10;

  /// Begins the next file of the book; the marks noted after it are its.
  void begin_file();
  /// Ends the file, whose last section is `last_section` (WordPlace::section): the
  /// next file goes on with it.
  void end_file(unsigned last_section);
  /// Notes the next mark that m would place: for `entry`, at a word that stands at
  /// `place`. Returns its ordinal: the marks noted before it.
  std::size_t note(const Entry& entry, const WordPlace& place);
  /// The marks noted so far.
  std::size_t noted() const { return occurrences_.size(); }
  /// Chooses among the marks noted, once the whole book is; the next_chosen() after
  /// it tell of the first mark.
  void decide();
  /// Whether the mark noted as `ordinal` is placed.
  bool chosen(std::size_t ordinal) const { return ordinal < chosen_.size() && chosen_[ordinal]; }
  /// Makes next_chosen() go on from the mark noted as `ordinal`.
  void replay_from(std::size_t ordinal) { next_ = ordinal; }
  /// Whether the next mark, in the order noted, is placed. A mark beyond those noted
  /// is not.
  bool next_chosen() { return next_ < chosen_.size() && chosen_[next_++]; }

 private:
  struct Occurrence {
    std::uint32_t form;
    std::uint32_t section;
    bool named;          // in an emphasis or a title
    bool in_definition;  // in a definition-like environment
  };
  struct RecentEntry {
    const Entry* entry = nullptr;
    std::uint32_t form = 0;
  };
  static constexpr std::size_t kRecent = 1024;
  std::uint32_t form_of(const Entry& entry);

  std::deque<Occurrence> occurrences_;
  std::vector<bool> chosen_;
  std::size_t next_ = 0;
  std::unordered_map<const Entry*, std::uint32_t> entry_forms_;
  std::unordered_map<std::string, std::uint32_t> forms_;
  std::vector<std::uint32_t> in_book_;  // the occurrences of each form
  RecentEntry recent_[kRecent];
  std::uint32_t section_base_ = 0;  // the book's section in which the file's first begins
  std::uint32_t last_section_ = 0;  // the book's section where the last file ended
};

/// A scanner's stand-in for the marks of a reading again: it places the chosen ones.
template <class Scanner>
class ChosenMarks {
 public:
  ChosenMarks(Scanner& scanner, OccurrenceChoice& choice) : scanner_(scanner), choice_(choice) {}
  void place_mark(const Entry& entry) {
    if (choice_.next_chosen()) scanner_.place_mark(entry);
  }
  void place_phrase_mark(const Entry& entry) {
    if (choice_.next_chosen()) scanner_.place_phrase_mark(entry);
  }

 private:
  Scanner& scanner_;
  OccurrenceChoice& choice_;
};

#endif  // ZORVEN_OCCURRENCES_H_
