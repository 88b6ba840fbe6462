// The per-word steps: collecting the words of texts gives the list that one look-up
// and one add per missing word gives, with the same first-met keys, whatever the
// memo and the merge can or cannot get in memory; finding gives the listed entry.
#include "wordsteps.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bsortarr.h"
#include "class.h"
#include "csort.h"
#include "objects.h"
#include "scratch_dir.h"
#include "utf8.h"

namespace {

// Random words of letters, from syllables that the Czech rules make equal in many
// ways: CH, Ch and ch are digraphs (CH equals Ch), cH is two letters, and accents
// differ only in the second place. Under English rules the accented ones are no
// letters, so they are left out there.
std::vector<std::string> word_stream(unsigned seed, std::size_t count, std::size_t vocabulary) {
  static const char* const kSyllables[] = {"ch", "Ch", "CH", "cH", "c", "h", "C", "H", "a",
                                           "A", "e", "ro", "m", "z", "\xA0", "\x82", "\x9F"};
  const std::size_t syllable_count = std::size(kSyllables) - (use_czech ? 0 : 3);
  std::mt19937 random(seed);
  std::vector<std::string> words(vocabulary);
  for (std::string& word : words) {
    std::size_t syllables = 1 + random() % 4;
    for (std::size_t i = 0; i < syllables; ++i) word += kSyllables[random() % syllable_count];
  }
  // A few words too long for the memo, some of them equal under the Czech rules.
  words[0] = std::string(5000, 'a') + "Ch";
  words[1] = std::string(5000, 'a') + "CH";
  std::vector<std::string> stream(count);
  for (std::string& word : stream) word = words[random() % vocabulary];
  return stream;
}

class WordSteps : public ScratchDir {
 protected:
  // The keys of `list` in order, one per line, as the LW file shows them.
  std::string listed(const ListOfWords& list) { return printed(list); }
};

struct CollectCase {
  const char* name;
  bool czech;
  std::size_t memory_cap;  // every allocation above this many bytes fails; 0: none
  unsigned seed;
  std::size_t vocabulary;
};

TEST_F(WordSteps, CollectingGivesTheListOfOneLookUpPerWord) {
  const CollectCase cases[] = {
      {"Czech, plenty of memory", true, 0, 1, 300},
      {"English, plenty of memory", false, 0, 2, 300},
      {"Czech, many distinct words", true, 0, 3, 4000},
      {"Czech, a small memo that fills and starts again", true, 16384, 4, 3000},
      {"Czech, no memory for the memo", true, 8192, 5, 300},
      {"English, a small memo", false, 16384, 6, 3000},
  };
  for (const CollectCase& c : cases) {
    SCOPED_TRACE(c.name);
    use_rules(c.czech);
    const std::vector<std::string> listed_first = word_stream(c.seed + 100, 200, c.vocabulary);
    std::vector<std::vector<std::string>> texts;
    for (unsigned t = 0; t < 3; ++t) texts.push_back(word_stream(c.seed * 10 + t, 6000, c.vocabulary));

    // The plain path: one look-up, and an add when missing, per word.
    ListOfWords plain(5000, 0, 1000);
    Entry scratch;
    auto add_if_new = [&](ListOfWords& list, const std::string& word) {
      scratch.setkey(word.c_str());
      if (isError(list.findMember(scratch))) list.add(make<Entry>(scratch));
    };
    for (const std::string& word : listed_first) add_if_new(plain, word);
    for (const auto& text : texts)
      for (const std::string& word : text) add_if_new(plain, word);

    ListOfWords bulk(5000, 0, 1000);
    for (const std::string& word : listed_first) add_if_new(bulk, word);
    if (c.memory_cap) fail_allocations_over(c.memory_cap);
    for (const auto& text : texts) {
      WordCollector collector(bulk);
      for (const std::string& word : text) collector.collect(word.c_str(), word.size());
      collector.finish();
    }
    fail_allocations_over(0);

    // The same, with each word known by its UTF-8 bytes once collected, as the plain
    // reading of a UTF-8 text passes over a word whose bytes the collector knows.
    ListOfWords by_bytes(5000, 0, 1000);
    for (const std::string& word : listed_first) add_if_new(by_bytes, word);
    if (c.memory_cap) fail_allocations_over(c.memory_cap);
    std::string raw;
    for (const auto& text : texts) {
      WordCollector collector(by_bytes);
      for (const std::string& word : text) {
        raw.clear();
        append_utf8(raw, word.data(), word.size());
        if (collector.collected_raw(raw.data(), raw.size())) continue;
        collector.note_raw(raw.data(), raw.size());
        collector.collect(word.c_str(), word.size());
      }
      collector.finish();
    }
    fail_allocations_over(0);

    EXPECT_EQ(bulk.count(), plain.count());
    EXPECT_EQ(listed(bulk), listed(plain));
    EXPECT_EQ(listed(by_bytes), listed(plain));
  }
}

// Under -u the sketch of the keys' UTF-8 forms holds every word that is listed, in
// each of the forms equal to a key (CH and Ch alike), as a UTF-8 text holds it.
TEST_F(WordSteps, TheSketchOfUtf8KeysHoldsEveryListedWordAsTheTextHoldsIt) {
  use_rules(true);
  use_utf8 = 1;
  ListOfWords list(5000, 0, 1000);
  Entry scratch;
  const std::vector<std::string> keys = word_stream(11, 300, 600);
  for (const std::string& key : keys) {
    if (key.size() > WordMemo::kMaxWordBytes) continue;
    scratch.setkey(key.c_str());
    if (isError(list.findMember(scratch))) list.add(make<Entry>(scratch));
  }
  WordFinder finder(list);
  std::string raw;
  std::size_t listed_words = 0;
  for (const std::string& word : word_stream(12, 3000, 600)) {
    scratch.setkey(word.c_str());
    if (isError(list.findMember(scratch))) continue;
    ++listed_words;
    raw.clear();
    append_utf8(raw, word.data(), word.size());
    EXPECT_TRUE(finder.may_be_listed_raw(raw.data(), raw.size())) << word;
  }
  use_utf8 = 0;
  EXPECT_GT(listed_words, 0u);
}

// With memory the memo holds every listed key; with a key too long for it, or
// without memory, each word is looked up.
TEST_F(WordSteps, FindingGivesTheListedEntryAlsoAfterTheListGrew) {
  const struct {
    const char* name;
    std::size_t memory_cap;
    bool long_keys;
  } cases[] = {{"the memo holds every key", 0, false},
               {"a key too long for the memo", 0, true},
               {"no memory for the memo", 8192, true}};
  for (const auto& c : cases) {
    const std::size_t memory_cap = c.memory_cap;
    for (bool czech : {true, false}) {
      SCOPED_TRACE(czech ? "Czech" : "English");
      SCOPED_TRACE(c.name);
      use_rules(czech);
      ListOfWords list(5000, 0, 1000);
      std::vector<std::string> words = word_stream(7, 400, 300);
      if (c.long_keys) words[0] = words[2] = std::string(5000, 'a') + "Ch";
      Entry scratch;
      for (std::size_t i = 0; i < words.size(); i += 2) {
        if (!c.long_keys && words[i].size() > WordMemo::kMaxWordBytes) continue;
        scratch.setkey(words[i].c_str());
        if (isError(list.findMember(scratch))) list.add(make<Entry>(scratch));
      }
      const std::vector<std::string> probes = word_stream(8, 3000, 300);
      for (int round = 0; round < 2; ++round) {
        if (memory_cap) fail_allocations_over(memory_cap);
        WordFinder finder(list);
        for (const std::string& word : probes) {
          SCOPED_TRACE(word);
          scratch.setkey(word.c_str());
          Object& listed = list.findMember(scratch);
          const Entry* expected = isError(listed) ? nullptr : &static_cast<const Entry&>(listed);
          const Entry* found = finder.find(word.c_str(), word.size());
          fail_allocations_over(0);
          ASSERT_EQ(found, expected);
          if (memory_cap) fail_allocations_over(memory_cap);
        }
        fail_allocations_over(0);
        // The list grows between two texts: what was not listed may be now.
        for (const std::string& word : word_stream(9, 50, 300)) {
          scratch.setkey(word.c_str());
          if (isError(list.findMember(scratch))) list.add(make<Entry>(scratch));
        }
      }
    }
  }
}

}  // namespace
