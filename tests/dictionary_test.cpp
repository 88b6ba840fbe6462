// The dictionary of -f: which stems become index forms, how they are written in the
// code page of the texts, where a dictionary is found, which entries are asked for,
// and (with the library) the conversion to and from the dictionary's encoding.
#include "dictionary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "utf8.h"

namespace {

// Sets the code page of the texts and the rules for one scope.
struct TextRules {
  TextRules(bool czech, bool utf8) {
    use_czech = czech ? 1 : 0;
    use_utf8 = utf8 ? 1 : 0;
    initcs();
  }
  ~TextRules() {
    use_czech = 1;
    use_utf8 = 0;
    initcs();
  }
};

TEST(DictionaryStems, WrittenInTheCodePageOfTheTexts) {
  struct Case {
    const char* name;
    std::string stem;       // UTF-8, as the dictionary gives it
    const char* kamenicky;  // the form written, or null when the stem is dropped
    const char* utf8;       // the same under -u
  } cases[] = {
      {"ASCII", "strom", "strom", "strom"},
      {"Czech letters", "řádek", "\xA9\xA0" "dek", "řádek"},
      {"a letter of the code page that is no Czech letter", "ä", "\x84", "ä"},
      {"a letter Kamenický cannot write", "mapą", nullptr, "mapą"},
      {"a blank", "na shledanou", nullptr, nullptr},
      {"a tab", "a\tb", nullptr, nullptr},
      {"a no-break space", "a\u00A0b", nullptr, nullptr},
      {"a control character", "a\x7F", nullptr, nullptr},
      {"a brace", "a{b}", nullptr, nullptr},
      {"a comment character", "50%", nullptr, nullptr},
      {"a backslash", "\\x", nullptr, nullptr},
      {"a parameter character", "#1", nullptr, nullptr},
      {"a tie stays", "a~b", "a~b", "a~b"},
      {"a truncated sequence", "ab\xC5", nullptr, nullptr},
      {"an overlong sequence", "\xC0\xAF", nullptr, nullptr},
      {"a surrogate", "\xED\xA0\x80", nullptr, nullptr},
      {"nothing", "", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool utf8 : {false, true}) {
      TextRules rules(true, utf8);
      const char* expected = utf8 ? c.utf8 : c.kamenicky;
      std::string form = "old";
      EXPECT_EQ(utf8_to_form(c.stem, form), expected != nullptr) << "-u " << utf8;
      if (expected) {
        EXPECT_EQ(form, expected) << "-u " << utf8;
      }
    }
  }
}

// Every byte of the code page from 0x80 on is one character: to UTF-8 and back gives
// the byte again (but for the no-break space, which no form may hold), and no two
// bytes give the same character.
TEST(DictionaryStems, TheKamenickyCodePageRoundTrips) {
  TextRules rules(true, false);
  std::map<std::string, int> seen;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    const char text[] = {static_cast<char>(byte), '\0'};
    std::string utf8 = internal_to_utf8(text);
    EXPECT_TRUE(seen.emplace(utf8, byte).second) << "the same as " << seen[utf8];
    std::string back;
    if (byte == 0xFF) {
      EXPECT_FALSE(utf8_to_form(utf8, back));
    } else {
      ASSERT_TRUE(utf8_to_form(utf8, back));
      EXPECT_EQ(back, text);
    }
  }
  EXPECT_EQ(internal_to_utf8("\x9E\xA0" "dek \x80" "ech \x92" "ena"), "Řádek Čech Žena");
}

TEST(DictionaryStems, WhichBecomeTheIndexForm) {
  struct Case {
    const char* name;
    bool czech;
    bool utf8;
    std::string word;                // internal form
    std::vector<std::string> stems;  // in the code page of the texts
    std::string forms;
  } cases[] = {
      {"one stem", true, false, "stromu", {"strom"}, "strom"},
      {"the word itself is no form", true, false, "les", {"les"}, ""},
      {"the word itself dropped, another kept", true, false, "psi", {"psi", "pes"}, "pes"},
      {"another first letter is dropped", true, false, "lid\x82", {"\x87lov\x88k"}, ""},
      {"several, in the dictionary's order", true, false, "x", {"xb", "ya", "xa"}, "xb xa"},
      {"a capital at the start of a sentence", true, false, "Stromy", {"strom"}, "strom"},
      {"a name keeps its capital", true, false, "Praze", {"Praha"}, "Praha"},
      {"a Czech capital is its small letter", true, false, "\x9E\xA0" "dku", {"\xA9\xA0" "dek"},
       "\xA9\xA0" "dek"},
      {"forms that differ in case alone: the first", true, false, "Stromy", {"strom", "Strom"}, "strom"},
      {"the same stem twice", true, false, "stromy", {"strom", "strom"}, "strom"},
      {"ch is one letter", true, false, "chodil", {"cesta", "chodit"}, "chodit"},
      {"Ch is ch case aside", true, false, "Chodil", {"chodit", "CHodit"}, "chodit"},
      {"c is not ch", true, false, "cesty", {"chata"}, ""},
      {"English rules: c and ch alike", false, false, "chodil", {"cesta"}, "cesta"},
      {"English rules: case aside", false, false, "The", {"the"}, "the"},
      {"English rules: an accent is another letter", false, false, "etude", {"\x82tude"}, ""},
      {"UTF-8 stems under -u", true, true, "\xA9\xA0" "dku", {"řádka", "řádek"}, "řádka řádek"},
      {"-u: the word itself in UTF-8", true, true, "\xA9\xA0" "dek", {"řádek"}, ""},
      {"-u: a Czech capital", true, true, "\x9E\xA0" "dku", {"řádek", "Řádek"}, "řádek"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextRules rules(c.czech, c.utf8);
    EXPECT_EQ(choose_forms(c.word.c_str(), c.stems), c.forms);
  }
}

// A dictionary that knows the words "known" words: each stem is the word less its
// last letter; it counts what it is asked.
class CountingDictionary : public Dictionary {
 public:
  std::vector<std::string> stems(const char* word) override {
    ++asked[word];
    std::string stem = word;
    stem.pop_back();
    return {stem};
  }
  std::map<std::string, int> asked;
};

TEST(DictionaryStems, OnlyNewEntriesAreAskedEachOnce) {
  TextRules rules(true, false);
  ListOfWords list(5000, 0, 1000);
  Entry scratch;
  for (const char* word : {"lesy", "stromy"}) {
    scratch.setkey(word);
    list.add(make<Entry>(scratch));
  }
  const std::vector<const Entry*> before = listed_entries(list);
  const char* const words[] = {"zlaty", "dubu", "lesy", "zlaty", "alej", "dubu", "dubu~alej"};
  list.addWords(words, 7);
  CountingDictionary dictionary;
  fill_forms(list, before, dictionary);
  EXPECT_EQ(dictionary.asked, (std::map<std::string, int>{{"alej", 1}, {"dubu", 1}, {"zlaty", 1}}));
  std::vector<std::string> forms;
  for (std::size_t i = 0; i < list.count(); ++i) forms.push_back(list.entry(i).getindexform().str());
  // alej dubu dubu~alej lesy stromy zlaty: no phrase is asked
  EXPECT_EQ(forms, (std::vector<std::string>{"ale", "dub", "", "", "", "zlat"}));
}

class DictionaryFiles : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    const char* path = std::getenv("DICPATH");
    had_path_ = path != nullptr;
    if (path) old_path_ = path;
  }
  void TearDown() override {
    if (had_path_)
      setenv("DICPATH", old_path_.c_str(), 1);
    else
      unsetenv("DICPATH");
    ScratchDir::TearDown();
  }
  // A dictionary of the given .aff and .dic in the directory `subdirectory`; its path
  // without extension.
  std::string dictionary_in(const std::string& subdirectory, const std::string& affixes = "SET UTF-8\n",
                            const std::string& words = "1\nles\n") {
    std::filesystem::create_directories(dir_ / subdirectory);
    std::string base = (dir_ / subdirectory / "d").string();
    std::ofstream(base + ".aff", std::ios::binary) << affixes;
    std::ofstream(base + ".dic", std::ios::binary) << words;
    return base;
  }
  std::string dir(const char* subdirectory) const { return (dir_ / subdirectory).string(); }

 private:
  bool had_path_ = false;
  std::string old_path_;
};

TEST_F(DictionaryFiles, FoundByPathThenThroughDicpath) {
  const std::string in_a = dictionary_in("a");
  const std::string in_b = dictionary_in("b");
  std::filesystem::create_directories(dir_ / "c");
  std::ofstream(dir("c") + "/d.aff") << "SET UTF-8\n";  // no .dic beside it
  struct Case {
    const char* name;
    std::string dicpath;
    std::string asked;
    std::string found;
  } cases[] = {
      {"a path as given", "", in_b, in_b},
      {"a name in the first directory that has it", dir("none") + ":" + dir("c") + ":" + dir("a") + ":" +
                                                        dir("b"),
       "d", in_a},
      {"empty directories are passed over", "::" + dir("b") + ":", "d", in_b},
      {"a path is not looked for in DICPATH", dir("a"), dir("x") + "/d", ""},
      {"a name nowhere", dir("none"), "zorven-no-such-dictionary", ""},
      {"an empty name", dir("a"), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("DICPATH", c.dicpath.c_str(), 1);
    EXPECT_EQ(find_dictionary(c.asked.c_str()), c.found);
  }
}

#ifdef ZORVEN_HAVE_HUNSPELL

// Words go to the dictionary in its encoding, and its stems come back in UTF-8.
TEST_F(DictionaryFiles, AskedInTheDictionarysEncoding) {
  const std::string affixes = "SFX B Y 1\nSFX B ek ku ek\nSFX C Y 1\nSFX C a u a\n";
  struct Case {
    const char* name;
    std::string affixes;
    std::string words;
    std::vector<std::string> stems;  // of řádku
  } cases[] = {
      {"UTF-8", "SET UTF-8\n" + affixes, "2\nřádek/B\nřádka/C\n", {"řádka", "řádek"}},
      {"ISO-8859-2", "SET ISO8859-2\n" + affixes, "2\n\xF8\xE1" "dek/B\n\xF8\xE1" "dka/C\n",
       {"řádka", "řádek"}},
      {"ISO-8859-1 (no SET line), which has no ř", affixes, "2\nradek/B\n\xE1" "dka/C\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Dictionary> dictionary = Dictionary::open(dictionary_in(c.name, c.affixes, c.words).c_str());
    EXPECT_EQ(dictionary->stems("\xA9\xA0" "dku"), c.stems);
    EXPECT_EQ(dictionary->stems("nezn\xA0m\x82"), std::vector<std::string>{});
  }
}

// Asked through several copies at once, each word gets the stems it gets when it is
// asked alone. Known words stand among unknown ones, each of these another, in a
// cycle that no share of the threads matches, so that stems in a wrong slot show.
TEST_F(DictionaryFiles, ManyWordsAskedThroughSeveralCopies) {
  const std::string affixes = "SET UTF-8\nSFX A Y 2\nSFX A 0 u .\nSFX A 0 y .\nSFX B Y 1\nSFX B ek ku ek\n"
                              "SFX C Y 1\nSFX C a u a\n";
  std::unique_ptr<Dictionary> dictionary =
      Dictionary::open(dictionary_in("many", affixes, "4\nstrom/A\nles/A\nřádek/B\nřádka/C\n").c_str());
  const std::string known[] = {"stromu", "lesy", "\xA9\xA0" "dku", "strom"};
  std::vector<std::string> texts;
  for (int i = 0; i < 6000; ++i) {
    std::string unknown = "x";
    for (int rest = i; rest; rest /= 10) unknown += static_cast<char>('a' + rest % 10);
    texts.push_back(i % 7 < 4 ? known[i % 7] : unknown);
  }
  std::vector<const char*> words;
  std::vector<std::vector<std::string>> alone;
  for (const std::string& text : texts) {
    words.push_back(text.c_str());
    alone.push_back(dictionary->stems(text.c_str()));
  }
  ASSERT_EQ(alone[2], (std::vector<std::string>{"řádka", "řádek"}));
  for (std::size_t handles : {1, 2, 4, 7}) {
    SCOPED_TRACE(handles);
    const std::vector<std::vector<std::string>> together = dictionary->stems_of(words, handles);
    ASSERT_EQ(together.size(), alone.size());
    std::size_t same = 0;
    while (same < alone.size() && together[same] == alone[same]) ++same;
    EXPECT_EQ(same, alone.size()) << "the first word with other stems: " << texts[same];
  }
}

#endif

}  // namespace
