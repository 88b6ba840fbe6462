/*
 * Decides which words and phrases of a text may be worth listing: single words by their place or
 * capital, the sort keys of index levels, and short emphasised phrases gathered word by word.
 * Phrases are built in one shared buffer, so a returned pointer holds only until the next phrase
 * is built. At the end a counter's phrases are offered to the list through a temporary filter that
 * demands every word of a phrase be listed.
 */
#include "candidates.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "csort.h"
#include "phrases.h"
#include "utf8.h"

// Reads word[0] before looking at `length`, so the word must not be empty. A lone capital such as
// "A" passes only in a defining place.
bool CandidateTerms::is_candidate(const char* word, std::size_t length, const WordPlace& place) {
  const unsigned char initial = static_cast<unsigned char>(word[0]);
  const bool capitalised = collation().lower(initial) != initial;
  const bool proper_name = capitalised && !place.begins_sentence && length > 1;
  if (!place.defining() && !proper_name) return false;
  word_.assign(word, length);
  return !is_function_word(word_);
}

// The level's sort key, in the internal form, its words joined by ties: letters
// and blanks alone, of one to kLongestPhrase words, none a function word alone.
const std::string* CandidateTerms::index_term(std::string_view level) {
  // Without an '@', find() gives npos and substr() keeps the whole level.
  level = level.substr(0, level.find('@'));
  phrase_.clear();
  std::size_t words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < level.size();) {
    const unsigned char c = static_cast<unsigned char>(level[i]);
    if (c == ' ' || c == '\t') {
      in_word = false;
      ++i;
      continue;
    }
    std::size_t length = 1;
    const unsigned char letter =
        use_utf8 && c >= 0x80
            ? decode_utf8(reinterpret_cast<const unsigned char*>(level.data() + i), level.size() - i, length)
            : c;
    if (!is_word_letter(letter)) return nullptr;
    if (!in_word) {
      if (++words > kLongestPhrase) return nullptr;
      if (!phrase_.empty()) phrase_ += kTie;
      in_word = true;
    }
    phrase_ += static_cast<char>(letter);
    i += length;
  }
  // Blanks alone leave `words` at 0. Function words are refused only when alone, whereas
  // ended_phrase() refuses one at either end.
  if (words == 0 || (words == 1 && is_function_word(phrase_))) return nullptr;
  return &phrase_;
}

// Counts on past kLongestPhrase without storing, so that ended_phrase() can tell a phrase that is
// too long from one that just fits.
void CandidateTerms::add_to_emphasis(const char* word, std::size_t length) {
  if (emphasised_ < kLongestPhrase) words_[emphasised_].assign(word, length);
  ++emphasised_;
}

const std::string* CandidateTerms::ended_phrase() {
  if (emphasised_ < 2 || emphasised_ > kLongestPhrase) return nullptr;
  if (is_function_word(words_[0]) || is_function_word(words_[emphasised_ - 1])) return nullptr;
  phrase_ = words_[0];
  for (std::size_t i = 1; i < emphasised_; ++i) phrase_.append(1, kTie).append(words_[i]);
  return &phrase_;
}

namespace {

// The equality form of `length` bytes of `word` (csort.h), in `form`.
std::string equality_form_of(const char* word, std::size_t length) {
  std::string form(length, '\0');
  if (!equality_form(word, length, form.data())) form.assign(word, length);
  return form;
}

// Refuses a phrase that has a word the list lacks; asks the list's own filter, when
// there is one, of the rest.
class ListedWordsOnly final : public AddFilter {
 public:
  // Takes the single words once, at construction; words added to the list later do not count.
  ListedWordsOnly(const ListOfWords& list, AddFilter* next) : next_(next) {
    for (std::size_t i = 0; i < list.count(); ++i) {
      const char* key = list.entry(i).getkey().str();
      if (!std::strchr(key, kTie)) words_.insert(equality_form_of(key, std::strlen(key)));
    }
  }
  bool refuses(const Entry& word) override {
    return !words_listed(word.getkey().str()) || (next_ && next_->refuses(word));
  }
  // The next filter is asked only of the phrases that pass here, still in ascending order. If 0
  // and 2 of three pass, `at` is {0, 2} and its second answer goes to refused[2].
  void refuse_ascending(const char* const* words, std::size_t count, bool* refused) override {
    std::vector<const char*> asked;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < count; ++i) {
      refused[i] = !words_listed(words[i]);
      if (!refused[i]) {
        asked.push_back(words[i]);
        at.push_back(i);
      }
    }
    if (!next_ || asked.empty()) return;
    // A plain array, since std::vector<bool> has no bool* to hand over.
    std::unique_ptr<bool[]> refused_next(new bool[asked.size()]());
    next_->refuse_ascending(asked.data(), asked.size(), refused_next.get());
    for (std::size_t i = 0; i < asked.size(); ++i) refused[at[i]] = refused_next[i];
  }

 private:
  bool words_listed(const char* phrase) const {
    for (const char* word = phrase;;) {
      const char* end = std::strchr(word, kTie);
      const std::size_t length = end ? static_cast<std::size_t>(end - word) : std::strlen(word);
      if (!words_.count(equality_form_of(word, length))) return false;
      if (!end) return true;
      word = end + 1;
    }
  }

  std::unordered_set<std::string> words_;
  AddFilter* next_;
};

}  // namespace

// The single words must be in the list before this call. The filter is a local object, so the
// list's own pointer is put back before it goes.
void add_candidate_phrases(const PhraseCounter& phrases, ListOfWords& list) {
  AddFilter* const own = list.filter;
  ListedWordsOnly filter(list, own);
  list.filter = &filter;
  phrases.add_to(list);
  list.filter = own;
}
