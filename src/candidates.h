// Candidate terms (switch -t of b and a): the words and phrases of a book worth an
// index entry, so that the list the author reviews is short.
//
// A word is a candidate where it is defined or named: in an emphasis, a title or a
// definition-like environment (WordPlace::defining()), and where it is a proper
// name: capitalised where no sentence begins. So is each level of an entry of the
// author's own index ("tree!binary" gives tree and binary) that is one word or a
// phrase of up to three, made of letters and blanks alone, up to its sort key's end
// ('@') and without its page format ('|'). A function word of the language
// (is_function_word(), phrases.h) is none. A phrase of 2 or 3 words that make a whole
// emphasis ("\emph{univalent universe}") is a candidate however seldom it occurs,
// unless a function word begins or ends it. A phrase met often (-p, counted apart)
// is a candidate when each of its words is listed: most phrases of common words are
// no index terms.
#ifndef ZORVEN_CANDIDATES_H_
#define ZORVEN_CANDIDATES_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "bsortarr.h"
#include "tex/wordsink.h"

class PhraseCounter;

class CandidateTerms {
 public:
  /// The longest emphasis taken as a phrase, in words.
  static constexpr std::size_t kLongestPhrase = 3;

  /// Takes the next word of the text, standing at `place`, which `follows` the word
  /// before it or not; calls `take(term, length)` for each candidate it gives: the
  /// word, and the emphasised phrase that it ends (the phrase before it).
  template <class Take>
  void word(const char* word, std::size_t length, bool follows, const WordPlace& place,
            Take take) {
    const bool goes_on = follows && place.emphasised && emphasised_ > 0;
    if (!goes_on) end_of_emphasis(take);
    if (place.emphasised) add_to_emphasis(word, length);
    if (is_candidate(word, length, place)) take(word, length);
  }
  /// The end of a text ends the emphasis under way.
  template <class Take>
  void end_of_text(Take take) {
    end_of_emphasis(take);
  }
  /// Takes `entry`, the raw argument of one of the author's index commands; calls
  /// `take(term, length)` for each candidate of its levels.
  template <class Take>
  void index_entry(std::string_view entry, Take take) {
    entry = entry.substr(0, entry.find('|'));
    for (std::size_t start = 0; start <= entry.size();) {
      const std::size_t end = std::min(entry.find('!', start), entry.size());
      if (const std::string* term = index_term(entry.substr(start, end - start)))
        take(term->data(), term->size());
      start = end + 1;
    }
  }

 private:
  bool is_candidate(const char* word, std::size_t length, const WordPlace& place);
  /// The term that one level of an index entry gives, or null.
  const std::string* index_term(std::string_view level);
  void add_to_emphasis(const char* word, std::size_t length);
  /// The emphasised phrase just ended, or null when it is none.
  const std::string* ended_phrase();
  template <class Take>
  void end_of_emphasis(Take take) {
    if (const std::string* phrase = ended_phrase()) take(phrase->data(), phrase->size());
    emphasised_ = 0;
  }

  std::string words_[kLongestPhrase];  // of the emphasis under way: its first words
  std::size_t emphasised_ = 0;          // its words so far
  std::string word_;
  std::string phrase_;
};

/// Adds the phrases that `phrases` met often to `list`, those of words all listed in
/// it; the list's own filter (-k) is asked of them as well. Ends the run as
/// PhraseCounter::add_to() does.
void add_candidate_phrases(const PhraseCounter& phrases, ListOfWords& list);

#endif  // ZORVEN_CANDIDATES_H_
