/*
 * Words are matched and counted here by their equality form, so that a plain comparison of bytes
 * settles whether two are equal. For finding, the constructor cuts each key that holds a tie into
 * words and indexes the phrases by their first word. Each word of the text then moves on the
 * phrases already under way before it starts new ones. For suggesting, a window of the last three
 * words yields a pair and a triple to count as each word arrives, and a phrase that reaches the
 * threshold is kept for add_to().
 */
#include "phrases.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "csort.h"
#include "wordsteps.h"

namespace {

// The equality form of `length` bytes of `word`, in which equal words are the same
// bytes; `form` is room for it, which only grows.
std::string_view equality_form_of(const char* word, std::size_t length, std::string& form) {
  if (form.size() < length) form.resize(length);
  // The view returned is either of the caller's own bytes or of the buffer, so it holds only while
  // both stay unchanged.
  if (!equality_form(word, length, form.data())) return std::string_view(word, length);
  return std::string_view(form.data(), length);
}

bool has_tie(const char* key) { return std::strchr(key, kTie) != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Finding listed phrases

PhraseFinder::PhraseFinder(const ListOfWords& list) {
  for (std::size_t i = 0; i < list.count(); ++i) {
    const Entry& entry = list.entry(i);
    const char* key = entry.getkey().str();
    if (!has_tie(key)) continue;
    std::string form;
    // The words of a phrase are views into this string. A deque leaves its elements where they are
    // when it grows at the end; a vector would move them and leave the views dangling.
    forms_.push_back(std::string(equality_form_of(key, std::strlen(key), form)));
    Phrase phrase{&entry, {}};
    std::string_view rest(forms_.back());
    // For "binary~search" the loop takes "binary" and drops seven bytes; "search", with no tie
    // after it, is added below the loop.
    for (std::size_t tie; (tie = rest.find(kTie)) != std::string_view::npos;) {
      phrase.words.push_back(rest.substr(0, tie));
      rest.remove_prefix(tie + 1);
    }
    phrase.words.push_back(rest);
    // The sketch is given the word as the key spells it, because word() asks it with the text's
    // own spelling. The form has as many bytes as the key, so its length cuts the key at the right
    // place.
    const std::string_view first(key, phrase.words.front().size());
    first_words_.add(first.data(), first.size());
    phrases_.push_back(std::move(phrase));
  }
  index_first_words();
}

void PhraseFinder::index_first_words() {
  // Eight phrases still fit 16 slots, nine need 32. At least half the slots stay free, which ends
  // every search, and a power of two lets a mask wrap the slot number.
  std::size_t size = 16;
  while (size < 2 * phrases_.size()) size *= 2;
  beginning_with_.assign(size, FirstWord{});
  for (std::size_t i = 0; i < phrases_.size(); ++i) {
    const std::string_view first = phrases_[i].words.front();
    std::size_t slot = slot_of(first);
    // A slot is free when its phrase list is empty, whatever its word. Phrases with the same first
    // word share one slot.
    while (!beginning_with_[slot].phrases.empty() && beginning_with_[slot].word != first)
      slot = (slot + 1) & (size - 1);
    beginning_with_[slot].word = first;
    beginning_with_[slot].phrases.push_back(i);
  }
}

// The phrases that begin with the word `form`, in list order; null for none.
const std::vector<std::size_t>* PhraseFinder::phrases_beginning_with(std::string_view form) const {
  for (std::size_t slot = slot_of(form);; slot = (slot + 1) & (beginning_with_.size() - 1)) {
    const FirstWord& first = beginning_with_[slot];
    if (first.phrases.empty()) return nullptr;  // the table always has a free slot
    if (first.word == form) return &first.phrases;
  }
}

// The slot where the search for `word` begins: a hash of all its bytes, so that no
// list of words makes long searches.
std::size_t PhraseFinder::slot_of(std::string_view word) const {
  std::uint64_t hash = 14695981039346656037u;
  // Bytes are taken as unsigned, so letters above 127 do not spread sign bits over the hash.
  for (unsigned char c : word) hash = (hash ^ c) * 1099511628211u;
  // The shift leaves the upper 24 bits of the product, and the mask cuts these to the size of the
  // table.
  return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15u) >> 40) & (beginning_with_.size() - 1);
}

void PhraseFinder::add_first_words(KeySketch& sketch) const {
  for (const Phrase& phrase : phrases_) {
    const char* key = phrase.entry->getkey().str();
    sketch.add(key, phrase.words.front().size());
  }
}

const std::vector<std::size_t>& PhraseFinder::advance(const char* word, std::size_t length) {
  const std::string_view form = equality_form_of(word, length, form_);
  ended_.clear();
  std::size_t kept = 0;
  // Survivors are packed to the front of the same vector. The write position never passes the one
  // being read, and each element is copied before it is changed.
  for (UnderWay going : under_way_) {
    const Phrase& phrase = phrases_[going.phrase];
    if (phrase.words[going.next_word] != form) continue;
    if (++going.next_word == phrase.words.size())
      ended_.push_back(going.phrase);
    else
      under_way_[kept++] = going;
  }
  under_way_.resize(kept);
  // New phrases start only after the old ones have moved on; otherwise this word would be tested
  // as their second word too. Index 1 exists, since a key with a tie has at least two words.
  if (const std::vector<std::size_t>* beginning = phrases_beginning_with(form))
    for (std::size_t phrase : *beginning) under_way_.push_back(UnderWay{phrase, 1});
  // Shorter phrases first, then in list order, which is the order of phrases_.
  std::sort(ended_.begin(), ended_.end(), [this](std::size_t a, std::size_t b) {
    const std::size_t words_a = phrases_[a].words.size();
    const std::size_t words_b = phrases_[b].words.size();
    return words_a != words_b ? words_a < words_b : a < b;
  });
  // The next call clears this vector, so the caller must be done with it by then.
  return ended_;
}

// ---------------------------------------------------------------------------
// Suggesting phrases

namespace {

// Words that begin or end no index term, in the code page in force (Kamenický
// letters; the texts of -u are read into it).
const char* const kEnglishFunctionWords[] = {
    "a",     "about", "also",  "an",    "and",   "any",   "are",   "as",    "at",    "be",
    "been",  "both",  "but",   "by",    "can",   "could", "did",   "do",    "does",  "each",
    "either", "for",  "from",  "had",   "has",   "have",  "he",    "her",   "here",  "his",
    "how",   "i",     "if",    "in",    "into",  "is",    "it",    "its",   "may",   "more",
    "most",  "must",  "no",    "nor",   "not",   "of",    "on",    "one",   "only",  "or",
    "other", "our",   "over",  "she",   "should", "so",   "some",  "such",  "than",  "that",
    "the",   "their", "them",  "then",  "there", "these", "they",  "this",  "those", "to",
    "under", "us",    "very",  "was",   "we",    "were",  "what",  "when",  "where", "which",
    "who",   "will",  "with",  "would", "you",   "your",
};
// Some literals are split, as in "p\xA9" "ed", because a hex escape would otherwise swallow the
// letters after it that are hex digits.
const char* const kCzechFunctionWords[] = {
    "a",     "aby",   "ale",   "ani",   "bez",   "by",    "byl",   "byla",  "bylo",  "b\x98t",
    "co",    "\x87i", "do",    "i",     "jak",   "jako",  "je",    "jeho",  "jej\xA1", "jen",
    "ji\x91", "jsem", "jsme",  "jsou",  "k",     "kde",   "kdy\x91", "ke",  "kter\xA0",
    "kter\x82", "kter\x98", "kterou", "ku", "mezi", "na",   "nad",   "ne\x91", "nebo",
    "nen\xA1", "o",   "od",    "po",    "pod",   "podle", "pro",   "p\xA9" "ed", "p\xA9i",
    "s",     "se",    "si",    "tak",   "tak\x82", "ta",  "t\x82\x91", "ten", "to",    "tom",
    "t\xA1m", "ty",   "u",     "u\x91", "v",     "ve",    "z",     "za",    "ze",    "\x91" "e",
};

}  // namespace

// The initial is taken in its small letter by the letter case of the run's collation.
bool is_function_word(const std::string& word) {
  if (word.empty()) return false;
  const Collation& rules = collation();
  std::string lowered = word;
  // Only the initial changes: "The" becomes "the" and is found, while "THE" becomes "tHE" and is
  // not.
  lowered[0] = static_cast<char>(rules.lower(static_cast<unsigned char>(lowered[0])));
  auto same = [&lowered](const char* listed) { return lowered == listed; };
  if (rules.czech())
    return std::any_of(std::begin(kCzechFunctionWords), std::end(kCzechFunctionWords), same);
  return std::any_of(std::begin(kEnglishFunctionWords), std::end(kEnglishFunctionWords), same);
}

void PhraseCounter::word(const char* word, std::size_t length, bool follows) {
  if (!follows) recent_count_ = 0;
  if (recent_count_ == 3) {
    // The oldest word moves to the end, where the new one overwrites it: a, b, c followed by d
    // leaves b, c, d.
    std::rotate(std::begin(recent_), std::begin(recent_) + 1, std::end(recent_));
    recent_count_ = 2;
  }
  recent_[recent_count_++].assign(word, length);
  if (recent_count_ >= 2) count(2);
  if (recent_count_ == 3) count(3);
}

void PhraseCounter::count(std::size_t words) {
  const std::size_t first = recent_count_ - words;
  // A function word inside a triple is let through: "rate of change" counts, while its pairs "rate
  // of" and "of change" do not.
  if (is_function_word(recent_[first]) || is_function_word(recent_[recent_count_ - 1])) return;
  key_.clear();
  for (std::size_t i = first; i < recent_count_; ++i) {
    if (i > first) key_ += kTie;
    key_ += recent_[i];
  }
  const std::uint64_t hash =
      std::hash<std::string_view>()(equality_form_of(key_.data(), key_.size(), form_));
  // Testing for equality adds the phrase just once, at its third meeting; later ones only raise
  // the count.
  if (++counts_[hash] == kSuggestedCount) frequent_.push_back(key_);
}

void PhraseCounter::add_to(ListOfWords& list) const {
  WordCollector collector(list);
  // The counter is left unchanged, so another call would offer the same keys again.
  for (const std::string& key : frequent_) collector.collect(key.c_str(), key.size());
  collector.finish();
}
