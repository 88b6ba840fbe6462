#include "candidates.h"

#include "csort.h"
#include "phrases.h"

bool CandidateTerms::is_candidate(const char* word, std::size_t length, const WordPlace& place) {
  const unsigned char initial = static_cast<unsigned char>(word[0]);
  const bool capitalised = collation().lower(initial) != initial;
  const bool proper_name = capitalised && !place.begins_sentence && length > 1;
  if (!place.defining() && !proper_name) return false;
  word_.assign(word, length);
  return !is_function_word(word_);
}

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
