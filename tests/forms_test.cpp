// Index forms from a dictionary (-f) from end to end: b and a fill in the forms of
// the entries they add, from a small dictionary that each test writes (so that the
// results do not depend on the dictionaries installed), in either code page, found
// by path or by name; the errors; and a short text with the installed dictionaries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

Files with(Files files, const Files& more) {
  files.insert(more.begin(), more.end());
  return files;
}

#ifdef ZORVEN_HAVE_HUNSPELL

// Suffix rules for nouns and one English plural; stems given by the morphological
// field st: (lidé of another first letter, mapou with a stem Kamenický cannot
// write, psi both a word of its own and a form of pes).
const std::string kAffixes =
    "SFX A Y 3\n"
    "SFX A 0 u .\n"
    "SFX A 0 y .\n"
    "SFX A 0 ech .\n"
    "SFX B Y 1\n"
    "SFX B ek ku ek\n"
    "SFX C Y 1\n"
    "SFX C a u a\n"
    "SFX D Y 1\n"
    "SFX D ha ze ha\n"
    "SFX S Y 1\n"
    "SFX S 0 s .\n";
const std::string kWords =
    "12\n"
    "strom/A\n"
    "les/A\n"
    "řádek/B\n"
    "řádka/C\n"
    "Praha/D\n"
    "lidé st:člověk\n"
    "mapou st:mapą\n"
    "mapou st:mapa\n"
    "psi\n"
    "psi st:pes\n"
    "proof/S\n"
    "space/S\n";

// The UTF-8 text `utf8` in ISO-8859-2, for the letters the tests use.
std::string latin2(const std::string& utf8) {
  static const std::vector<std::pair<std::string, char>> kLetters = {
      {"á", '\xE1'}, {"é", '\xE9'}, {"ř", '\xF8'}, {"č", '\xE8'}, {"ě", '\xEC'}, {"ą", '\xB1'}};
  std::string converted = utf8;
  for (const auto& [letter, byte] : kLetters)
    for (std::size_t at; (at = converted.find(letter)) != std::string::npos;)
      converted.replace(at, letter.size(), 1, byte);
  return converted;
}

// The dictionary `base` (a path without extension) in UTF-8 and, as `base`-l2, in
// ISO-8859-2.
Files dictionary(const std::string& base) {
  return {{base + ".aff", "SET UTF-8\n" + kAffixes},
          {base + ".dic", kWords},
          {base + "-l2.aff", "SET ISO8859-2\n" + kAffixes},
          {base + "-l2.dic", latin2(kWords)}};
}

RunOptions environment(const std::string& variable) {
  RunOptions options;
  options.environment = {variable};
  return options;
}

const std::string kText = "Stromy u stromu, les a lesy. Psi, mapou, lidé, neznámé, řádku v Praze.\n";
// What b makes of kText: the word itself (les), a stem of another first letter
// (lidé: člověk) and unknown words get no form; both stems of řádku in the
// dictionary's order; a name keeps its capital, an ordinary word at the start of a
// sentence gets the small one (Psi: psi, which is no longer the word itself, and pes).
const std::string kFormsUtf8 =
    "a   \nles   \nlesy   les\nlidé   \nmapou   mapą mapa\nneznámé   \n"
    "řádku   řádka řádek\nstromu   strom\nu   \nv   \nPraze   Praha\nPsi   psi pes\nStromy   strom\n";
// The same in Kamenický, which cannot write mapą.
const std::string kFormsKamenicky = to_kamenicky(
    "a   \nles   \nlesy   les\nlidé   \nmapou   mapa\nneznámé   \n"
    "řádku   řádka řádek\nstromu   strom\nu   \nv   \nPraze   Praha\nPsi   psi pes\nStromy   strom\n");

std::string reading_dictionary(const std::string& base) {
  return "Reading dictionary " + base + ".dic\n";
}

// A run of `b` that reads `dictionary` (as the message names it) and writes the
// list of `list`.
ProgramCase formed(const char* name, std::vector<std::string> args, Files files, const RunOptions& options,
                   const std::string& dictionary, const std::string& list) {
  return {name, std::move(args), std::move(files), options,
          kBanner + reading_dictionary(dictionary) + adding("t.TEX") + kWriting + kFinished, 0, {}, "",
          {{"book.LW", written_list(list)}}};
}

TEST(DictionaryForms, BuildFillsInTheFormsOfNewEntries) {
  const Files kamenicky_text = {{"t.TEX", to_kamenicky(kText)}};
  const Files utf8_text = {{"t.TEX", kText}};
  expect_program_cases({
      formed("Kamenický texts, UTF-8 dictionary by path", {"-fdicts/tiny", "b", "book", "t"},
       with(dictionary("dicts/tiny"), kamenicky_text), {}, "dicts/tiny", kFormsKamenicky),
      formed("Kamenický texts, ISO-8859-2 dictionary", {"-Fdicts/tiny-l2", "b", "book", "t"},
       with(dictionary("dicts/tiny"), kamenicky_text), {}, "dicts/tiny-l2", kFormsKamenicky),
      formed("UTF-8 texts (-u), UTF-8 dictionary", {"-u", "/fdicts/tiny", "b", "book", "t"},
       with(dictionary("dicts/tiny"), utf8_text), {}, "dicts/tiny", kFormsUtf8),
      formed("UTF-8 texts (-u), ISO-8859-2 dictionary", {"-u", "-fdicts/tiny-l2", "b", "book", "t"},
       with(dictionary("dicts/tiny"), utf8_text), {}, "dicts/tiny-l2", kFormsUtf8),
      formed("a name in the current directory", {"-ftiny", "b", "book", "t"},
       with(dictionary("tiny"), kamenicky_text), environment("DICPATH=dicts"), "tiny", kFormsKamenicky),
      formed("a name through DICPATH, its directories in turn", {"-ftiny", "b", "book", "t"},
       with(dictionary("two/tiny"), kamenicky_text), environment("DICPATH=one::two:three"), "two/tiny",
       kFormsKamenicky),
      formed("the Czech default, cs_CZ", {"-f", "b", "book", "t"},
       with(dictionary("dicts/cs_CZ"), kamenicky_text), environment("DICPATH=dicts"), "dicts/cs_CZ",
       kFormsKamenicky),
      formed("the English default under -e, en_US", {"-e", "-f", "b", "book", "t"},
       with(dictionary("dicts/en_US"), {{"t.TEX", "The proofs of spaces, proof.\n"}}),
       environment("DICPATH=dicts"), "dicts/en_US",
       "The   \nof   \nproof   \nproofs   proof\nspaces   space\n"),
  });
}

// Entries read from the list keep their forms, and those without one stay so; only
// the entries added get forms, and the list read is kept as the backup.
TEST(DictionaryForms, AddFillsInOnlyTheEntriesItAdds) {
  const std::string old_list = "stromu   kmen\nlesy\n";
  RunResult run = run_zorven({"-fdicts/tiny", "a", "book", "t"},
                             with(dictionary("dicts/tiny"),
                                  {{"book.LW", old_list}, {"t.TEX", "stromu lesy stromech Stromy\n"}}));
  EXPECT_EQ(run.err, kBanner + reading_dictionary("dicts/tiny") + kReading + adding("t.TEX") + kWriting +
                         kFinished);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.files["book.LW"],
            written_list("lesy   \nstromech   strom\nstromu   kmen\nStromy   strom\n"));
  EXPECT_EQ(run.files["book.LW~"], old_list);
}

// The list written with forms is read back by m: the first stem is the form, what
// follows it is ignored.
TEST(DictionaryForms, MarkReadsTheFirstStemAndIgnoresTheDictionary) {
  RunResult built = run_zorven({"-u", "-fdicts/tiny", "b", "book", "t"},
                               with(dictionary("dicts/tiny"), {{"t.TEX", "řádku a mapou\n"}}));
  ASSERT_EQ(built.status, 0) << built.err;
  RunResult marked = run_zorven({"-u", "-fnowhere", "m", "book", "t"},
                                {{"book.LW", built.files["book.LW"]}, {"t.TEX", "řádku a mapou\n"}});
  EXPECT_EQ(marked.err, kBanner + kReading + processing("t.TEX", "t.new") + kFinished);
  EXPECT_EQ(marked.status, 0);
  EXPECT_EQ(marked.files["t.new"], dos("řádku\\index{řádka} a\\index{a} mapou\\index{mapą}\n"));
}

// A run whose dictionary `message` names cannot be opened ends before any file is
// written: status 1, and every file as it was (for b no list, for a no backup and
// the old list). A dictionary that is found but cannot be loaded (it loads while the
// TeX files are read) says so once they are read: `before` is what the run says
// until then.
ProgramCase unopened(const char* name, std::vector<std::string> args, const Files& files, const RunOptions& options,
                     const std::string& message, const std::string& before = "") {
  return {name, std::move(args), files, options,
          kBanner + before + "!!! ERROR: Can't open dictionary " + message + ".\n", 1, files};
}

TEST(DictionaryForms, DictionaryThatCannotBeOpened) {
  const Files text = {{"t.TEX", "stromu\n"}};
  const Files old_list = {{"book.LW", "les\n"}};
  const Files odd = {{"dicts/odd.aff", "SET NO-SUCH-CODE\n"}, {"dicts/odd.dic", "1\nles\n"}};
  expect_program_cases({
      unopened("no such name anywhere", {"-fnone", "b", "book", "t"}, with(dictionary("dicts/tiny"), text),
       environment("DICPATH=dicts"), "none"),
      unopened("a path is not looked for elsewhere", {"-fdicts/tiny", "b", "book", "t"},
       with(dictionary("other/tiny"), text), environment("DICPATH=other"), "dicts/tiny"),
      unopened("only the .aff file", {"-fdicts/half", "b", "book", "t"},
       with(text, {{"dicts/half.aff", "SET UTF-8\n"}}), {}, "dicts/half"),
      unopened("a directory in place of the .dic file", {"-fdicts/half", "b", "book", "t"},
       with(text, {{"dicts/half.aff", "SET UTF-8\n"}, {"dicts/half.dic/x", ""}}), {}, "dicts/half"),
      unopened("an encoding that cannot be converted", {"-fdicts/odd", "b", "book", "t"},
       with(text, odd), {}, "dicts/odd", reading_dictionary("dicts/odd") + adding("t.TEX")),
      unopened("a, which keeps the old list", {"-fnone", "a", "book", "t"}, with(old_list, text), {}, "none"),
      unopened("a, whose dictionary cannot be loaded", {"-fdicts/odd", "a", "book", "t"},
       with(with(old_list, text), odd), {}, "dicts/odd",
       reading_dictionary("dicts/odd") + kReading + adding("t.TEX")),
  });
}

// A run that fails while the dictionary is still loading ends as it would without
// it: its message, status 1, every file as it was.
TEST(DictionaryForms, FailureWhileTheDictionaryLoads) {
  const Files files = with(dictionary("dicts/tiny"), {{"book.LW", "les\n"}});
  expect_program_cases({
      {"a TeX file that cannot be read", {"-fdicts/tiny", "b", "book", "missing"}, files, {},
       kBanner + reading_dictionary("dicts/tiny") +
           "!!! ERROR: Can't open TeX source file missing.TEX for reading.\n",
       1, files},
  });
}

// The installed Czech and English dictionaries on a short text, where they are.
TEST(DictionaryForms, InstalledDictionaries) {
  namespace fs = std::filesystem;
  for (const char* name : {"cs_CZ", "en_US"}) {
    if (!fs::exists(std::string("/usr/share/hunspell/") + name + ".dic"))
      GTEST_SKIP() << "no " << name << " dictionary in /usr/share/hunspell (Debian: hunspell-cs, "
                   << "hunspell-en-us)";
  }
  RunResult czech = run_zorven({"-f", "b", "book", "t"},
                               {{"t.TEX", to_kamenicky("Stromy rostou u stromu, na řádku v Praze.\n")}},
                               environment("DICPATH="));
  EXPECT_EQ(czech.status, 0) << czech.err;
  EXPECT_EQ(czech.err, kBanner + reading_dictionary("/usr/share/hunspell/cs_CZ") + adding("t.TEX") +
                           kWriting + kFinished);
  const std::string czech_list = czech.files["book.LW"];
  for (const char* line : {"stromu   strom\r\n", "Praze   Praha\r\n", "Stromy   strom\r\n", "u   \r\n"})
    EXPECT_NE(czech_list.find(to_kamenicky(line)), std::string::npos) << line << " in\n" << czech_list;
  // řádku is a form of both řádek and řádka, in the order of the installed dictionary.
  const std::size_t line = czech_list.find(to_kamenicky("\nřádku   "));
  ASSERT_NE(line, std::string::npos) << czech_list;
  const std::string stems = czech_list.substr(line, czech_list.find('\r', line) - line);
  EXPECT_NE(stems.find(to_kamenicky(" řádek")), std::string::npos) << stems;
  EXPECT_NE(stems.find(to_kamenicky(" řádka")), std::string::npos) << stems;

  RunResult english = run_zorven({"-e", "-f", "b", "book", "t"},
                                 {{"t.TEX", "The proofs of categories and spaces.\n"}},
                                 environment("DICPATH="));
  EXPECT_EQ(english.status, 0) << english.err;
  const std::string english_list = english.files["book.LW"];
  for (const char* line : {"categories   category\r\n", "proofs   proof\r\n", "spaces   space\r\n",
                           "of   \r\n", "The   the\r\n"})
    EXPECT_NE(english_list.find(line), std::string::npos) << line << " in\n" << english_list;
}

#else

TEST(DictionaryForms, BuildWithoutTheLibrarySaysSo) {
  const Files files = {{"t.TEX", "stromu\n"}};
  for (const char* command : {"b", "a"}) {
    SCOPED_TRACE(command);
    RunResult run = run_zorven({"-f", command, "book", "t"}, with(files, {{"book.LW", "les\n"}}));
    EXPECT_EQ(run.err, kBanner + "!!! ERROR: This ZORVEN was built without dictionaries (-f).\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.files, with(files, {{"book.LW", "les\n"}}));
  }
  RunResult marked = run_zorven({"-f", "m", "book", "t"}, with(files, {{"book.LW", "stromu\n"}}));
  EXPECT_EQ(marked.status, 0) << marked.err;
}

#endif

}  // namespace
