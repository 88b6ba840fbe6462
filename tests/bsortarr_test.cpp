// The sorted word list: binary-search insertion and look-up, growth of the slot
// array, printing as an LW file, and the failures of its storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bsortarr.h"
#include "class.h"
#include "csort.h"
#include "objects.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

using Index = AbstractArray::Index;

const char* const kHeader = "% List of words for ZORVEN\r\n";
const char* const kTrailer = "% End of the list\r\n";

// A heap entry with `key`, ready to be handed to a list.
Entry& new_entry(const std::string& key) {
  Entry& entry = make<Entry>();
  entry.setkey(CString(key.c_str()));
  return entry;
}

// The n-th of a family of distinct words of letters: a first syllable, small or
// capital, and three small ones; every syllable is two bytes, so distinct numbers
// give distinct words.
std::string word_for(std::size_t n) {
  static const char* const small[] = {
      "ka", "po", "ch", "ru", "sa", "ti", "ne", "ve", "lo", "mi", "b\xA0", "d\x82",
      "\x87" "e", "\xA8" "o", "\xA9" "a", "t\xA3", "\x91" "i", "ho", "ze", "ju", "ly", "c\x96",
      "\x9F" "a", "n\xA1",
  };
  static const char* const first[] = {
      "Ka", "Po", "Ch", "Ru", "Sa", "Ti", "Ne", "Ve", "Lo", "Mi", "B\xA0", "D\x82",
      "\x80" "e", "\x9B" "o", "\x9E" "a", "T\xA3", "\x92" "i", "Ho", "Ze", "Ju", "Ly", "C\x96",
      "\x86" "a", "N\xA1",
  };
  constexpr std::size_t kSmall = sizeof small / sizeof small[0];
  std::string word = n % 2 ? first[(n / 2) % kSmall] : small[(n / 2) % kSmall];
  n /= 2 * kSmall;
  for (int i = 0; i < 3; ++i, n /= kSmall) word += small[n % kSmall];
  return word;
}

class WordList : public ScratchDir {
 protected:
  // The keys of the entry lines of a printed list, in their order; checks the
  // header, the trailer and the form of each line on the way.
  static std::vector<std::string> printed_keys(const std::string& text) {
    std::vector<std::string> keys;
    const std::string header = kHeader, trailer = kTrailer;
    EXPECT_EQ(text.compare(0, header.size(), header), 0) << "header";
    EXPECT_TRUE(text.size() >= header.size() + trailer.size() &&
                text.compare(text.size() - trailer.size(), trailer.size(), trailer) == 0)
        << "trailer";
    std::size_t at = header.size();
    const std::size_t end = text.size() - trailer.size();
    while (at < end) {
      std::size_t line_end = text.find("   \r\n", at);
      if (line_end == std::string::npos || line_end >= end) {
        ADD_FAILURE() << "malformed entry line at byte " << at;
        break;
      }
      keys.push_back(text.substr(at, line_end - at));
      at = line_end + 5;
    }
    return keys;
  }

};

// ---------------------------------------------------------------------------
// Small lists

TEST_F(WordList, EmptyList) {
  ListOfWords list(5000, 0, 1000);
  Entry probe;
  probe.setkey(CString("word"));
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(list.findPos(probe), 0);
  EXPECT_TRUE(isError(list.findMember(probe)));
  EXPECT_EQ(&list.findMember(probe), &Object::ZERO);
  EXPECT_EQ(printed(list), std::string(kHeader) + kTrailer);

  BSortedArray offset(12, 10, 3);
  EXPECT_EQ(offset.findPos(probe), 10) << "an empty array gives its lower bound";
  EXPECT_TRUE(isError(offset.findMember(probe)));
}

TEST_F(WordList, OneElementList) {
  struct Case {
    const char* name;
    bool czech;
    const char* probe;
    Index pos;
    bool member;
  } cases[] = {
      {"probe before", true, "a", 0, false},
      {"probe equal", true, "m", 0, true},
      {"probe after", true, "z", 1, false},
      {"capital after every small letter", true, "M", 1, false},
      {"capital before under English", false, "M", 0, false},
      {"longer probe after", true, "ma", 1, false},
      {"accent after the plain letter", true, "\xA0", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_rules(c.czech);
    ListOfWords list(5000, 0, 1000);
    Entry& stored = new_entry("m");
    list.add(stored);
    Entry probe;
    probe.setkey(CString(c.probe));
    EXPECT_EQ(list.findPos(probe), c.pos);
    Object& found = list.findMember(probe);
    if (c.member) {
      EXPECT_EQ(&found, &stored);
    } else {
      EXPECT_TRUE(isError(found));
    }
  }
}

// Every new key goes to the place findPos gave for it, on an array whose indices
// start at 0 and on one whose indices start at 10 and that grows by tiny steps.
TEST_F(WordList, InsertionAtItsPlace) {
  struct Case {
    const char* name;
    bool czech;
    std::vector<std::string> present;
    std::string key;
    Index pos;  // counted from the lower bound
    std::vector<std::string> after;
  } cases[] = {
      {"into the empty list", true, {}, "m", 0, {"m"}},
      {"before every element", true, {"d", "b", "f"}, "a", 0, {"a", "b", "d", "f"}},
      {"after every element", true, {"d", "b", "f"}, "g", 3, {"b", "d", "f", "g"}},
      {"second place", true, {"d", "b", "f"}, "c", 1, {"b", "c", "d", "f"}},
      {"third place", true, {"d", "b", "f"}, "e", 2, {"b", "d", "e", "f"}},
      {"ch between h and i", true, {"ihned", "hrad"}, "chata", 1, {"hrad", "chata", "ihned"}},
      {"capital after small", true, {"zebra", "b"}, "Adam", 2, {"b", "zebra", "Adam"}},
      {"capital first under English", false, {"zebra", "b"}, "Adam", 0, {"Adam", "b", "zebra"}},
      {"accent directly after the plain word", true, {"ja", "jak", "jal"}, "j\xA0", 1,
       {"ja", "j\xA0", "jak", "jal"}},
      {"into a longer list", true, {"p", "e", "x", "b", "r", "k", "u"}, "m", 3,
       {"b", "e", "k", "m", "p", "r", "u", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_rules(c.czech);
    ListOfWords list(5000, 0, 1000);
    BSortedArray offset(11, 10, 3);
    for (BSortedArray* array : {static_cast<BSortedArray*>(&list), &offset}) {
      SCOPED_TRACE(array == &list ? "list from 0" : "array from 10");
      const Index lower = array->lowerBound();
      for (const std::string& key : c.present) array->add(new_entry(key));
      Entry& added = new_entry(c.key);
      EXPECT_EQ(array->findPos(added), lower + c.pos);
      array->add(added);
      EXPECT_EQ(array->count(), c.after.size());
      EXPECT_EQ(&array->findMember(added), &added);
      for (std::size_t i = 0; i < c.after.size(); ++i) {
        Entry probe;
        probe.setkey(CString(c.after[i].c_str()));
        EXPECT_EQ(array->findPos(probe), lower + static_cast<Index>(i)) << c.after[i];
        Object& found = array->findMember(probe);
        ASSERT_FALSE(isError(found)) << c.after[i];
        EXPECT_EQ(static_cast<Entry&>(found).getkey().str(), c.after[i]);
      }
    }
    EXPECT_EQ(printed_keys(printed(list)), c.after);
  }
}

TEST_F(WordList, LookUpGivesTheStoredEntryWithItsOwnIndexForm) {
  const std::string file = path("words.LW");
  std::ofstream(file, std::ios::binary) << "Chrom   chromium\nchrom   other\n";
  InFile in;
  ASSERT_TRUE(in.open(file.c_str()));
  ListOfWords list(5000, 0, 1000);
  Entry scratch;
  for (const char* key : {"alpha", "zebra", "Beta", "Zeta"}) list.add(new_entry(key));
  ASSERT_EQ(scratch.read(in), 1);
  Entry& capital = make<Entry>(scratch);
  list.add(capital);
  ASSERT_EQ(scratch.read(in), 1);
  Entry& small = make<Entry>(scratch);
  list.add(small);

  struct Case {
    const char* name;
    const char* probe;
    const Entry* found;  // null: not listed
  } cases[] = {
      {"Ch written as CH", "CHrom", &capital},
      {"Ch as stored", "Chrom", &capital},
      {"small ch", "chrom", &small},
      {"cH is another word", "cHrom", nullptr},
      {"a prefix is another word", "Chro", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entry probe;
    probe.setkey(CString(c.probe));
    Object& found = list.findMember(probe);
    if (!c.found) {
      EXPECT_TRUE(isError(found));
      continue;
    }
    ASSERT_EQ(&found, c.found);
    EXPECT_STREQ(static_cast<Entry&>(found).getindexform().str(),
                 c.found == &capital ? "chromium" : "other");
    EXPECT_STREQ(probe.getindexform().str(), "") << "the probe is left as it was";
  }
}

TEST_F(WordList, UnderEnglishRulesTheCaseOfTheDigraphCounts) {
  use_rules(false);
  ListOfWords list(5000, 0, 1000);
  Entry& stored = new_entry("Chrom");
  list.add(stored);
  list.add(new_entry("apple"));
  Entry probe;
  probe.setkey(CString("CHrom"));
  EXPECT_TRUE(isError(list.findMember(probe)));
  EXPECT_EQ(list.findPos(probe), 0);
  probe.setkey(CString("Chrom"));
  EXPECT_EQ(&list.findMember(probe), &stored);
}

// ---------------------------------------------------------------------------
// Printing

TEST_F(WordList, PrintingWritesTheEntriesInOrderAndSkipsFreeSlots) {
  InFile in;
  const std::string file = path("words.LW");
  std::ofstream(file, std::ios::binary) << "words   word\n";
  ASSERT_TRUE(in.open(file.c_str()));
  ListOfWords list(5000, 0, 1000);
  Entry scratch;
  ASSERT_EQ(scratch.read(in), 1);
  list.add(make<Entry>(scratch));
  for (const char* key : {"Adam", "\x87" "as", "cesta"}) list.add(new_entry(key));
  EXPECT_EQ(printed(list), std::string(kHeader) +
                               "cesta   \r\n"
                               "\x87" "as   \r\n"
                               "words   word\r\n"
                               "Adam   \r\n" +
                               kTrailer);
}

// The array base writes a separator after every element that is not in the last
// slot, free slots included in the count, and visits the whole capacity.
// Whatever part of its slots an array fills, each element is found at its rank, and
// a probe it lacks is not found.
TEST_F(WordList, ArrayFindsItsElementsWhateverItsFill) {
  struct Case {
    const char* name;
    std::vector<const char*> words;
    std::vector<const char*> in_order;
  } cases[] = {
      {"empty", {}, {}},
      {"free slots follow", {"b", "a"}, {"a", "b"}},
      {"every slot used", {"d", "b", "c", "a"}, {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BSortedArray array(3, 0, 1);
    for (const char* w : c.words) array.add(make<CString>(w));
    EXPECT_EQ(array.count(), c.in_order.size());
    for (std::size_t i = 0; i < c.in_order.size(); ++i) {
      SCOPED_TRACE(c.in_order[i]);
      CString probe(c.in_order[i]);
      EXPECT_EQ(array.findPos(probe), static_cast<Index>(i));
      Object& found = array.findMember(probe);
      ASSERT_FALSE(isError(found));
      EXPECT_STREQ(static_cast<CString&>(found).str(), c.in_order[i]);
    }
    CString missing("e");
    EXPECT_TRUE(isError(array.findMember(missing)));
    EXPECT_EQ(array.findPos(missing), static_cast<Index>(c.in_order.size()));
  }
}

// ---------------------------------------------------------------------------
// Growth

// Growth by tiny steps from an array whose indices start at 10 keeps every element:
// after each growth all are found at their ranks.
TEST_F(WordList, TinyStepsKeepEveryElement) {
  BSortedArray array(11, 10, 3);  // two slots at indices 10 and 11
  std::vector<std::string> words;
  for (std::size_t n = 0; n < 10; ++n) {
    SCOPED_TRACE(n + 1);
    words.push_back(word_for(n * 7 + 3));
    array.add(new_entry(words.back()));
    EXPECT_EQ(array.lowerBound(), 10);
    EXPECT_EQ(array.count(), n + 1);
    std::vector<std::string> sorted = words;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return compare(a.c_str(), b.c_str()) < 0; });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      Entry probe;
      probe.setkey(CString(sorted[i].c_str()));
      EXPECT_EQ(array.findPos(probe), static_cast<Index>(10 + i)) << sorted[i];
      EXPECT_FALSE(isError(array.findMember(probe))) << sorted[i];
    }
  }
}

// A long list, its words added in a scrambled order: whenever it has grown, it holds
// every word added so far at its rank; at the end it prints them all in order, once.
TEST_F(WordList, ALongListHoldsEveryWordAfterGrowing) {
  constexpr std::size_t kWords = 20001;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < kWords; ++i) words.push_back(word_for(i * 13 + 5));
  std::shuffle(words.begin(), words.end(), std::mt19937(1994));

  ListOfWords list(5000, 0, 1000);
  auto by_compare = [](const std::string& a, const std::string& b) { return compare(a.c_str(), b.c_str()) < 0; };
  Entry probe;
  std::size_t n = 0;
  for (std::size_t entries : {std::size_t{1}, std::size_t{4999}, std::size_t{7777}, std::size_t{16500}, kWords}) {
    SCOPED_TRACE(std::to_string(entries) + " entries");
    for (; n < entries; ++n) {
      Entry& entry = new_entry(words[n]);
      ASSERT_TRUE(isError(list.findMember(entry))) << "generated words are distinct";
      list.add(entry);
    }
    EXPECT_EQ(list.count(), entries);
    EXPECT_EQ(list.getItemsInContainer(), entries);
    EXPECT_EQ(list.lowerBound(), 0);
    std::vector<std::string> added(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(entries));
    std::sort(added.begin(), added.end(), by_compare);
    for (std::size_t i = 0; i < added.size(); ++i) {
      probe.setkey(CString(added[i].c_str()));
      ASSERT_EQ(list.findPos(probe), static_cast<Index>(i)) << added[i];
      Object& found = list.findMember(probe);
      ASSERT_FALSE(isError(found)) << added[i];
      ASSERT_EQ(static_cast<Entry&>(found).getkey().str(), added[i]);
    }
  }

  // The printed list: exactly one line per entry, strictly ascending.
  const std::vector<std::string> keys = printed_keys(printed(list));
  ASSERT_EQ(keys.size(), kWords) << "free slots print nothing";
  for (std::size_t i = 1; i < keys.size(); ++i)
    ASSERT_LT(compare(keys[i - 1].c_str(), keys[i].c_str()), 0)
        << "'" << keys[i - 1] << "' before '" << keys[i] << "'";
  std::vector<std::string> sorted_words = words, sorted_keys = keys;
  std::sort(sorted_words.begin(), sorted_words.end());
  std::sort(sorted_keys.begin(), sorted_keys.end());
  ASSERT_EQ(sorted_keys, sorted_words) << "every word printed once";

  probe.setkey(CString("\x92\x92\x92\x92\x92"));  // after every generated word
  EXPECT_EQ(list.findPos(probe), static_cast<Index>(kWords));
  EXPECT_TRUE(isError(list.findMember(probe)));
  probe.setkey(CString("a"));  // before every generated word
  EXPECT_EQ(list.findPos(probe), 0);
  EXPECT_TRUE(isError(list.findMember(probe)));
}

// ---------------------------------------------------------------------------
// Failures of the storage

// Once the slots would need a block larger than memory gives (a cap on the size of
// a block, while the entries, far smaller, are still made), adding ends the run with
// the container's own message and status 3.
TEST_F(WordList, GrowthFailureEndsTheRunWithStatus3) {
  struct Case {
    const char* name;
    Index upper;
    std::size_t delta;
    std::size_t cap;  // bytes of the largest block that can be had
  } cases[] = {
      {"the word list", 4999, 1000, 64 * 1024},
      {"a list that grows by one slot", 0, 1, 4 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          ListOfWords list(c.upper, 0, c.delta);
          fail_allocations_over(c.cap);
          for (std::size_t i = 0; i < 20000; ++i) list.add(new_entry(word_for(i)));
          fail_allocations_over(0);
          std::exit(0);
        },
        ::testing::ExitedWithCode(3), "^Error:  Out of Memory$");
  }
}

TEST_F(WordList, FixedSizeArrayCannotGrow) {
  EXPECT_EXIT(
      {
        BSortedArray array(1, 0, 0);
        array.add(new_entry("a"));
        array.add(new_entry("b"));
        array.add(new_entry("c"));
      },
      ::testing::ExitedWithCode(3), "^Error:  Out of Memory$");
}

TEST_F(WordList, NoFirstSlotArrayEndsTheRunWithNotEnoughMemory) {
  EXPECT_EXIT(
      {
        fail_allocation_at(1);
        ListOfWords list(5000, 0, 1000);
        fail_allocation_at(0);
      },
      ::testing::ExitedWithCode(1), "^!!! ERROR: Not enough memory\\.\n$");
  EXPECT_EXIT(
      {
        fail_allocation_at(1);
        BSortedArray array(9, 0, 10);
        fail_allocation_at(0);
      },
      ::testing::ExitedWithCode(1), "^!!! ERROR: Not enough memory\\.\n$");
}

}  // namespace

namespace {

struct MergeCase {
  const char* name;
  std::vector<std::string> held;     // added one by one before
  std::vector<std::string> pending;  // set aside in this order
  std::size_t memory_cap;            // allocations above this many bytes fail; 0: none
};

}  // namespace

// Setting entries aside and merging them, adding words given as bytes, and adding
// copies in turn (appended while in order, set aside after), must
// keep exactly the entries that one findMember and, when missing, one add per entry
// keeps: the held one of equal keys, else the first set aside.
TEST_F(WordList, MergingKeepsWhatOneAddPerEntryKeeps) {
  std::vector<std::string> many_held, many_pending;
  for (std::size_t n = 0; n < 3000; ++n) (n % 3 ? many_pending : many_held).push_back(word_for(n * 7919 % 3000));
  for (std::size_t n = 0; n < 500; ++n) many_pending.push_back(word_for(n * 13 % 3000));
  // Equal words with other bytes (CH and Ch), the second of each pair far behind the
  // first, so that the sort meets them in different runs of every size.
  std::vector<std::string> pairs_far_apart;
  for (std::size_t n = 0; n < 1000; ++n) pairs_far_apart.push_back("CH" + word_for(n * 7 % 1000));
  for (std::size_t n = 1000; n-- > 0;) pairs_far_apart.push_back("Ch" + word_for(n));
  pairs_far_apart.push_back("ch" + word_for(3));
  const MergeCase cases[] = {
      {"into an empty list", {}, {"beta", "alpha", "Chrom", "CHrom", "alpha", "chrom"}, 0},
      {"equal to held ones", {"CHrom", "beta", "zeta"}, {"Chrom", "alpha", "beta", "CHrom", "omega"}, 0},
      {"all before, all after", {"m", "n"}, {"z", "a", "y", "b", "Z", "A"}, 0},
      {"nothing new", {"a", "b", "c"}, {"c", "a", "b", "a"}, 0},
      {"many among many", many_held, many_pending, 0},
      {"a few among many", many_held, {many_held[7], "Chrom", many_pending[3], "CHrom"}, 0},
      {"equal ones far apart", many_held, pairs_far_apart, 0},
      {"no buffer for the merge: one by one", many_held, many_pending, 8000},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ListOfWords plain(5000, 0, 1000), merged(5000, 0, 1000), added(5000, 0, 1000), copied(5000, 0, 1000);
    for (const std::string& key : c.held) {
      plain.add(new_entry(key));
      merged.add(new_entry(key));
      added.add(new_entry(key));
      copied.add(new_entry(key));
    }
    for (const std::string& key : c.pending) {
      Entry& entry = new_entry(key);
      if (isError(plain.findMember(entry))) {
        plain.add(entry);
      } else {
        delete &entry;
      }
    }
    for (const std::string& key : c.pending) merged.addPending(new_entry(key));
    for (const std::string& key : c.pending) {
      Entry& entry = new_entry(key);
      copied.addCopy(entry);
      delete &entry;
    }
    std::vector<const char*> words;
    for (const std::string& key : c.pending) words.push_back(key.c_str());
    if (c.memory_cap) fail_allocations_over(c.memory_cap);
    const std::size_t dropped = merged.mergePending();
    added.addWords(words.data(), words.size());
    copied.mergePending();
    fail_allocations_over(0);
    EXPECT_EQ(dropped, c.pending.size() - (plain.count() - c.held.size())) << "the repeats counted";
    EXPECT_EQ(printed(copied), printed(plain)) << "copies taken in turn: the same";
    EXPECT_EQ(merged.count(), plain.count());
    EXPECT_EQ(printed(merged), printed(plain)) << "same keys, the first met of equal ones";
    EXPECT_EQ(added.count(), plain.count());
    EXPECT_EQ(printed(added), printed(plain)) << "added as bytes: the same";
  }
}
