// The command i from end to end: the keyed copy of an index file and its name, the
// letter groups and their style, the code pages, the errors; and -2 for the word
// list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "latin2_texts.h"
#include "run_zorven.h"
#include "tool_texts.h"

namespace {

// Opens with a line feed because the usage messages it follows have none of their own. Errors
// about particular files end their own line and carry no hint.
const std::string kHint = "\n Use ZORVEN h to get help.\n";

// The banner comes once per run, so a case with several index files appends a further processing()
// for each one after the first.
std::string keying(const std::string& input, const std::string& output) {
  return kBanner + processing(input, output);
}

// An index file as pdflatex writes it for UTF-8 input.
const std::string kIdx =
    "\\indexentry{čas}{1}\n"
    "\\indexentry{abc}{2}\n"
    "\\indexentry{Chata|textbf}{3}\n"
    "\\indexentry{šíp!ostrý}{4}\n"
    "\\indexentry{TeX@\\TeX{}}{5}\n"
    "% no entry\n"
    "\\indexentry{a!b!c}{6}";

// A key and an at sign are added only where the key differs from the text: in `a!b!c` just the
// last level changes, as `c` has the key `c0`, while `č` has `c1`. A sort part already there is
// replaced, so `TeX@` becomes `tex..101@`. The encapsulator stays behind the text, and a line that
// is no entry is copied as it is.
const std::string kKeyed =
    "\\indexentry{c1as0@čas}{1}\n"
    "\\indexentry{abc0@abc}{2}\n"
    "\\indexentry{h1ata..1@Chata|textbf}{3}\n"
    "\\indexentry{s1ip.01@šíp!os0tr0y.00001@ostrý}{4}\n"
    "\\indexentry{tex..101@\\TeX{}}{5}\n"
    "% no entry\n"
    "\\indexentry{a!b!c0@c}{6}";

// The letter group becomes a new first level and the old levels move down, so `šíp!ostrý` now has
// three. `a!b!c` has three from the start, and a fourth would be refused by the parser; it gets
// its keys but no group. Accented headings are written as macros, in ASCII.
const std::string kGrouped =
    "\\indexentry{c1@{\\v{C}}!c1as0@čas}{1}\n"
    "\\indexentry{a@{A}!abc0@abc}{2}\n"
    "\\indexentry{h1@{Ch}!h1ata..1@Chata|textbf}{3}\n"
    "\\indexentry{s1@{\\v{S}}!s1ip.01@šíp!os0tr0y.00001@ostrý}{4}\n"
    "\\indexentry{t@{T}!tex..101@\\TeX{}}{5}\n"
    "% no entry\n"
    "\\indexentry{a!b!c0@c}{6}";

// Builds a check to be run on the finished result. The name is captured by value because the
// returned function outlives the argument, which may be a temporary string.
std::function<void(const RunResult&)> has_style(const std::string& name) {
  return [name](const RunResult& run) {
    auto style = run.files.find(name);
    // A fatal assertion returns from the lambda, so the iterator is not dereferenced below when
    // the style file was not written.
    ASSERT_NE(style, run.files.end()) << name;
    // Only this line of the style is fixed by the test. In the file the backslash of the command
    // is doubled, as makeindex reads a backslash in a style string as an escape.
    EXPECT_NE(style->second.find("item_0 \"\\n\\n\\\\zorvengroup\""), std::string::npos);
  };
}

// Where a case lists the resulting files, the index file is among them with its old bytes: the
// command writes a copy and leaves its input alone. The case with -g names just the keyed copy and
// hands the style to has_style().
TEST(CommandIndex, WritesTheKeyedCopy) {
  const Files book = {{"book.idx", kIdx}};
  expect_program_cases({
      {"a name without extension reads .idx and writes .kdx", {"-u", "i", "book"}, book,
       {}, keying("book.idx", "book.kdx") + kFinished, 0, Files{{"book.idx", kIdx}, {"book.kdx", dos(kKeyed)}}},
      {"the capital command and a name with its extension", {"-u", "I", "book.idx"}, book,
       {}, keying("book.idx", "book.kdx") + kFinished, 0, Files{{"book.idx", kIdx}, {"book.kdx", dos(kKeyed)}}},
      {"-o gives the extension", {"-u", "-oxdx", "i", "book"}, book,
       {}, keying("book.idx", "book.xdx") + kFinished, 0, Files{{"book.idx", kIdx}, {"book.xdx", dos(kKeyed)}}},
      {"a second run replaces the copy with the same bytes", {"-u", "i", "book"},
       {{"book.idx", kIdx}, {"book.kdx", dos(kKeyed)}}, {}, keying("book.idx", "book.kdx") + kFinished, 0,
       Files{{"book.idx", kIdx}, {"book.kdx", dos(kKeyed)}}},
      {"several index files", {"-u", "i", "one", "two.idx"},
       {{"one.idx", "\\indexentry{b}{1}\n"}, {"two.idx", "\\indexentry{č}{1}\n"}}, {},
       keying("one.idx", "one.kdx") + processing("two.idx", "two.kdx") + kFinished, 0,
       Files{{"one.idx", "\\indexentry{b}{1}\n"}, {"two.idx", "\\indexentry{č}{1}\n"},
             {"one.kdx", dos("\\indexentry{b}{1}\n")}, {"two.kdx", dos("\\indexentry{c1@č}{1}\n")}}},
      {"-g adds the groups and writes the style", {"-u", "-g", "i", "book"}, book, {},
       keying("book.idx", "book.kdx") + "Writing index style to file book.kst\n" +
           "Warning: book.idx: 1 entry has three levels already and got no letter group.\n" + kFinished,
       0, std::nullopt, {}, {{"book.kdx", dos(kGrouped)}}, {}, has_style("book.kst")},
  });
}

// The three inputs spell the same two words differently and must get the same keys. The text
// behind the at sign keeps the bytes it was read with, so the copy stays in the code page of its
// source.
TEST(CommandIndex, ReadsEveryCodePage) {
  const std::string kamenicky = to_kamenicky("\\indexentry{čas}{1}\n\\indexentry{Řím}{2}\n");
  const std::string latin2 = "\\indexentry{\xE8" "as}{1}\n\\indexentry{\xD8\xEDm}{2}\n";
  const std::string macros = "\\indexentry{\\v cas}{1}\n\\indexentry{\\v R\\IeC {\\'\\i }m}{2}\n";
  const std::string keys[] = {"c1as0@", "r1im.01.1@"};
  // Takes both words as the input spells them, so the expected copies differ in nothing but that
  // spelling.
  auto keyed = [&](const std::string& cas, const std::string& rim) {
    return dos("\\indexentry{" + keys[0] + cas + "}{1}\n\\indexentry{" + keys[1] + rim + "}{2}\n");
  };
  expect_program_cases({
      {"Kamenický", {"i", "book"}, {{"book.idx", kamenicky}}, {}, keying("book.idx", "book.kdx") + kFinished, 0,
       std::nullopt, {}, {{"book.kdx", keyed(to_kamenicky("čas"), to_kamenicky("Řím"))}}},
      {"ISO-8859-2", {"-2", "i", "book"}, {{"book.idx", latin2}}, {}, keying("book.idx", "book.kdx") + kFinished, 0,
       std::nullopt, {}, {{"book.kdx", keyed("\xE8" "as", "\xD8\xEDm")}}},
      {"accent macros", {"i", "book"}, {{"book.idx", macros}}, {}, keying("book.idx", "book.kdx") + kFinished, 0,
       std::nullopt, {}, {{"book.kdx", keyed("\\v cas", "\\v R\\IeC {\\'\\i }m")}}},
  });
}

// Each case ends with status 1 and exactly the files it began with, so the checks have to come
// before any output is put in place. With -oidx the output name for `book.idx` is `book.idx`
// again; `book` and `book.idx` both lead to `book.kdx`.
TEST(CommandIndex, Errors) {
  const Files book = {{"book.idx", kIdx}};
  expect_program_cases({
      {"a missing index file", {"i", "none"}, {}, {},
       kBanner + "!!! ERROR: Can't open file none.idx for reading.\n", 1, Files{}},
      {"no index file named", {"i"}, {}, {}, kBanner + "!!! ERROR: Index file names missing." + kHint, 1, Files{}},
      {"English rules have no keys", {"-e", "i", "book"}, book, {},
       kBanner + "!!! ERROR: Command i makes Czech sort keys only; it cannot be used with -e." + kHint, 1, book},
      {"-2 with -u", {"-2", "-u", "i", "book"}, book, {},
       kBanner + "!!! ERROR: Switches -u and -2 cannot be used together." + kHint, 1, book},
      {"the copy would be TeX's file", {"-oidx", "i", "book"}, book, {},
       kBanner + "!!! ERROR: File book.idx is both read and written by this run.\n", 1, book},
      {"two copies of one name", {"i", "book", "book.idx"}, book, {},
       kBanner + "!!! ERROR: File book.kdx would be written twice by this run.\n", 1, book},
  });
}

// The same book in ISO-8859-2 under -2, in Kamenický and in UTF-8 under -u gives one
// list, each in its own code page; marking it keeps every other byte.
TEST(SwitchLatin2, ListsAndMarksAsTheKamenickyCopy) {
  const std::string text = "Žlutý kůň úpěl ďábelské ódy; Čech řekl: šťastný Ťuk, Ďas a Ňadro.\n";
  const std::string others = "--\xA0-- \xB1 \xFF\x80\n";  // no Czech letters in ISO-8859-2
  RunResult utf8 = run_zorven({"-u", "b", "book", "t.tex"}, {{"t.tex", text}});
  RunResult kamenicky = run_zorven({"b", "book", "t.tex"}, {{"t.tex", to_kamenicky(text)}});
  // Only this run gets the extra bytes, yet its list must equal the others, so they may neither
  // form words nor change the words around them.
  RunResult latin2 = run_zorven({"-2", "b", "book", "t.tex"}, {{"t.tex", to_latin2(text) + others}});
  ASSERT_EQ(latin2.status, 0) << latin2.err;
  // The UTF-8 list serves as the reference and is converted to each code page, which compares the
  // order of the words as well as their letters.
  const std::string list = utf8.files["book.LW"];
  EXPECT_EQ(kamenicky.files["book.LW"], to_kamenicky(list));
  EXPECT_EQ(latin2.files["book.LW"], to_latin2(list));

  // Under -2 the word list is read in ISO-8859-2 too, so it is passed in the same code page as the
  // text.
  RunResult marked = run_zorven({"-2", "m", "book", "t.tex"},
                                {{"t.tex", to_latin2(text) + others}, {"book.LW", to_latin2(list)}});
  ASSERT_EQ(marked.status, 0) << marked.err;
  std::string unmarked = marked.files["t.new"];
  // Cuts each mark from its backslash through the next closing brace. For `\index{kůň}`, with one
  // byte per letter, the brace is 10 bytes behind the mark's start, so 11 bytes go. This relies on
  // index forms without braces of their own; a nested one would leave its tail in the text.
  for (std::size_t mark; (mark = unmarked.find("\\index{")) != std::string::npos;)
    unmarked.erase(mark, unmarked.find('}', mark) + 1 - mark);
  // With the marks gone, the text must match to the byte apart from its line ends, including those
  // that are no Czech letters.
  EXPECT_EQ(unmarked, dos(to_latin2(text) + others));
  // The comparison above would also hold for a text with no marks at all, so one mark is looked
  // for by itself, with both the word and its index form in ISO-8859-2.
  EXPECT_NE(marked.files["t.new"].find(to_latin2("kůň\\index{kůň}")), std::string::npos) << marked.files["t.new"];
}

}  // namespace
