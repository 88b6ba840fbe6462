// Phrases: index terms of several words, listed as their words joined by ties
// ("binary~search"), read from the list and marked only under -l.
//
// A phrase stands in the text as its words in order, each but the first directly
// continuing the one before it (TexScanner::follows_previous_word(): only blanks,
// ties, control spaces, comments and one line end between them). Its words compare
// as listed words do: by the active comparison, so letter case counts and Czech
// "Ch" and "CH" are one letter.
//
// PhraseFinder serves `m`: told of each word of the text in turn, it gives the listed
// phrases that end with that word, shorter ones first, then in list order. Only a
// word that may begin a listed phrase, or one while a phrase is under way, costs
// more than a test of a small sketch.
//
// PhraseCounter serves -p: it counts every pair and triple of consecutive words
// whose first and last words are no function words of the active language (small,
// or with a capital initial by the collation's letter case), over all the texts of a
// run, and adds to the list those met at least kSuggestedCount times.
#ifndef ZORVEN_PHRASES_H_
#define ZORVEN_PHRASES_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bsortarr.h"
#include "keysketch.h"

class PhraseFinder {
 public:
  /// Finds the phrases among the keys of `list`, which must not change while the
  /// finder is used. Ends the run with "Not enough memory." when it cannot hold them.
  explicit PhraseFinder(const ListOfWords& list);

  /// Adds the first word of every listed phrase to `sketch`: a word that it turns
  /// away begins none of them.
  void add_first_words(KeySketch& sketch) const;
  /// True while a phrase is under way: then every word must be handed to word().
  bool under_way() const { return !under_way_.empty(); }

  /// Takes the next word of the text, which `follows` the one before it or not, and
  /// calls `found(entry)` for each listed phrase that ends with it.
  template <class Found>
  void word(const char* word, std::size_t length, bool follows, Found found) {
    if (!follows) under_way_.clear();
    if (phrases_.empty() || (under_way_.empty() && !first_words_.may_hold(word, length))) return;
    for (std::size_t phrase : advance(word, length)) found(*phrases_[phrase].entry);
  }

 private:
  struct Phrase {
    const Entry* entry;
    std::vector<std::string_view> words;  // in their equality form
  };
  struct UnderWay {
    std::size_t phrase;
    std::size_t next_word;
  };

  // Moves the phrases under way on by the word and begins those it may begin; the
  // phrases that it ends, in the order of their marks.
  const std::vector<std::size_t>& advance(const char* word, std::size_t length);

  // The phrases by their first word, in its equality form, in an open-addressed
  // table of a power-of-two size at least twice their count: it is probed at every
  // word that may begin a phrase.
  struct FirstWord {
    std::string_view word;
    std::vector<std::size_t> phrases;  // in list order; none in a free slot
  };
  void index_first_words();
  const std::vector<std::size_t>* phrases_beginning_with(std::string_view form) const;
  std::size_t slot_of(std::string_view word) const;

  std::deque<std::string> forms_;  // the phrases' keys in their equality form
  std::vector<Phrase> phrases_;    // in list order
  std::vector<FirstWord> beginning_with_;
  KeySketch first_words_;
  std::vector<UnderWay> under_way_;
  std::vector<std::size_t> ended_;
  std::string form_;
};

/// True for a word that begins or ends no index term in the active language ("the",
/// "of", "se"), also with a capital initial ("The", "Že").
bool is_function_word(const std::string& word);

class PhraseCounter {
 public:
  /// Phrases met this many times or more are added to the list.
  static constexpr std::uint32_t kSuggestedCount = 3;

  /// Takes the next word of typeset text, which `follows` the one before it or not.
  /// Ends the run with "Not enough memory." when the count cannot grow.
  void word(const char* word, std::size_t length, bool follows);
  /// No phrase goes on from one text into the next.
  void end_of_text() { recent_count_ = 0; }
  /// Adds the phrases met often enough that `list` lacks, as entries without an
  /// index form; under -k not those it has held before.
  void add_to(ListOfWords& list) const;

 private:
  // Counts the phrase of the last `words` recent words, unless a function word
  // begins or ends it.
  void count(std::size_t words);

  std::string recent_[3];        // the last words, the newest at recent_count_ - 1
  std::size_t recent_count_ = 0;
  std::string key_;
  std::string form_;
  // How often each phrase was met, by a 64-bit hash of its equality form: a count per
  // phrase costs little memory, and two phrases of one text share a hash next to never.
  std::unordered_map<std::uint64_t, std::uint32_t> counts_;
  std::vector<std::string> frequent_;  // as spelt when they became frequent, in that order
};

#endif  // ZORVEN_PHRASES_H_
