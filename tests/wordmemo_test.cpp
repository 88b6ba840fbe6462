// The word memo: exact bytes in, the remembered value out; bounded, and harmless
// when it cannot get memory.
#include "wordmemo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects.h"

namespace {

// Made-up pointers that are only compared, never followed. Adding 8 keeps tag(0) from being null,
// and each n gives another address: tag(0) is 8, tag(5) is 48.
const Entry* tag(std::size_t n) { return reinterpret_cast<const Entry*>(n * 8 + 8); }

// Passes the size along, so words with zero bytes and the empty word work. `value` means something
// only when this returns true.
bool found(const WordMemo& memo, const std::string& word, const Entry*& value) {
  return memo.find(word.data(), word.size(), value);
}

TEST(WordMemo, KeysAreTheExactBytes) {
  WordMemo memo;
  memo.serve(WordMemo::Use::kFound);
  const std::vector<std::string> words = {"Chrom", "CHrom", "chrom", "Chro", "Chromy", "a", "",
                                          std::string("a\0b", 3), std::string(300, 'x')};
  // All words go in before any is looked up, so a later word that disturbed an earlier one would
  // show.
  for (std::size_t i = 0; i < words.size(); ++i)
    EXPECT_TRUE(memo.remember(words[i].data(), words[i].size(), tag(i)));
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(words[i]);
    const Entry* value = nullptr;
    ASSERT_TRUE(found(memo, words[i], value));
    EXPECT_EQ(value, tag(i));
  }
  const Entry* value;
  // Near misses: another case, another last byte at the same length, and a shorter run of the same
  // byte.
  EXPECT_FALSE(found(memo, "cHrom", value));
  EXPECT_FALSE(found(memo, "Chromx", value));
  EXPECT_FALSE(found(memo, std::string(299, 'x'), value));
  const std::string too_long(WordMemo::kMaxWordBytes + 1, 'y');
  EXPECT_FALSE(memo.remember(too_long.data(), too_long.size(), tag(7)));
  EXPECT_FALSE(found(memo, too_long, value));
  // True means that the word is held, not that the value was stored: "a" is words[5] and keeps
  // tag(5).
  EXPECT_TRUE(memo.remember("a", 1, tag(99))) << "held already: kept as it was";
  ASSERT_TRUE(found(memo, "a", value));
  EXPECT_EQ(value, tag(5));
}

TEST(WordMemo, ClearAndAnotherUseForgetEverything) {
  WordMemo memo;
  memo.serve(WordMemo::Use::kSeen);
  // Null is a proper value here; the result of find, not the value, tells whether a word is held.
  ASSERT_TRUE(memo.remember("word", 4, nullptr));
  memo.serve(WordMemo::Use::kSeen);
  const Entry* value;
  EXPECT_TRUE(found(memo, "word", value)) << "the same use keeps the words";
  memo.serve(WordMemo::Use::kFound);
  EXPECT_FALSE(found(memo, "word", value));
  ASSERT_TRUE(memo.remember("word", 4, tag(1)));
  memo.clear();
  EXPECT_FALSE(found(memo, "word", value));
  EXPECT_EQ(memo.size(), 0u);
}

TEST(WordMemo, GrowsThenStopsAtItsCap) {
  WordMemo memo;
  memo.serve(WordMemo::Use::kFound);
  std::size_t n = 0;
  // The bound lies beyond the cap so that the loop ends even if nothing is refused.
  for (; n < WordMemo::kMaxWords + 10; ++n) {
    std::string word = "w" + std::to_string(n);
    if (!memo.remember(word.data(), word.size(), tag(n))) break;
  }
  // Words 0 to kMaxWords - 1 were taken, and the first one refused is number kMaxWords.
  EXPECT_EQ(n, WordMemo::kMaxWords);
  for (std::size_t i = 0; i < n; i += 997) {
    std::string word = "w" + std::to_string(i);
    const Entry* value = nullptr;
    ASSERT_TRUE(found(memo, word, value)) << word;
    EXPECT_EQ(value, tag(i));
  }
  const Entry* value;
  EXPECT_FALSE(found(memo, "w" + std::to_string(n), value)) << "refused, so not held";
}

// Room made at once is enough for the words it was made for, long ones too: they are
// remembered without another allocation. Past the cap no room is made.
TEST(WordMemo, ReservedRoomTakesTheWordsWithoutGrowing) {
  std::vector<std::string> words;
  std::size_t record_bytes = 0;
  for (std::size_t i = 0; i < 5000; ++i) {
    // Every third word gets the long prefix, so the room for records has to follow the real
    // lengths and not just the number of words.
    words.push_back((i % 3 ? "w" : "a-rather-long-word-") + std::to_string(i));
    record_bytes += WordMemo::record_bytes(words.back().size());
  }
  WordMemo memo;
  memo.serve(WordMemo::Use::kFound);
  ASSERT_TRUE(memo.reserve(words.size(), record_bytes));
  // From here the next allocation fails, so any growth during the loop would make remember return
  // false.
  fail_allocation_at(1);
  for (std::size_t i = 0; i < words.size(); ++i)
    EXPECT_TRUE(memo.remember(words[i].data(), words[i].size(), tag(i))) << words[i];
  fail_allocation_at(0);
  const Entry* value = nullptr;
  ASSERT_TRUE(found(memo, words[4999], value));
  EXPECT_EQ(value, tag(4999));
  // Each cap is exceeded alone: first too many words with no record bytes, then few words with too
  // many bytes.
  EXPECT_FALSE(memo.reserve(WordMemo::kMaxWords + 1, 0));
  EXPECT_FALSE(memo.reserve(10, WordMemo::kMaxRecordBytes + 1));
}

TEST(WordMemo, WithoutMemoryItHoldsNothing) {
  // Fails the first, second or third allocation in turn, so memory also runs out after some words
  // are held.
  for (long failing : {1, 2, 3}) {
    SCOPED_TRACE(failing);
    WordMemo memo;
    memo.serve(WordMemo::Use::kSeen);
    fail_allocation_at(failing);
    bool kept = true;
    // 3000 words must be enough to reach the third allocation; otherwise `kept` would stay true
    // and the test fail.
    for (int i = 0; i < 3000 && kept; ++i) {
      std::string word = "w" + std::to_string(i);
      kept = memo.remember(word.data(), word.size(), nullptr);
    }
    // Switched off before the checks, which may allocate themselves.
    fail_allocation_at(0);
    EXPECT_FALSE(kept);
    const Entry* value;
    EXPECT_FALSE(found(memo, "w2999", value));
  }
}

}  // namespace
