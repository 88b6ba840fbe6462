// Micro-benchmarks of ZORVEN's hot paths, with Google Benchmark.
//
// What is measured, and why:
//   cscompare / encompare  One comparison per iteration. Every look-up and every
//                          insertion in the word list costs about log2(n) of them,
//                          so their cost sets the price of a word.
//   findMember / build     Look-ups (hits and misses) in a list of 100,000 entries,
//                          and building such a list by findMember + add in random
//                          order, as the list commands do for every word of a book.
//                          The build also pays for the slot moves of add().
//   getword                The TeX scanner over a ~10 MB generated text, with no
//                          output and with every byte copied to /dev/null, since
//                          it reads every byte of every book.
//
// All inputs are generated with fixed seeds, so runs are comparable. The word list
// and the texts are made on first use, outside the timed loops.
//
// Run:
//   cmake -S . -B build-bench -DZORVEN_BENCH=ON -DZORVEN_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench -j 8 --target micro_bench && ./build-bench/bench/micro_bench

#include <benchmark/benchmark.h>

#include <stdlib.h>  // mkstemp
#include <unistd.h>  // close

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bsortarr.h"
#include "class.h"
#include "csort.h"
#include "objects.h"
#include "textstream.h"
#include "utf8.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers

void use_rules(bool czech) {
  use_czech = czech ? 1 : 0;
  initcs();
}

// A UTF-8 literal in the internal 8-bit form (Kamenický bytes for Czech letters),
// so that the Czech words below can be written readably.
std::string internal(const char* utf8) {
  std::string result;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(utf8);
  std::size_t left = std::strlen(utf8);
  while (left) {
    std::size_t length;
    result.push_back(static_cast<char>(decode_utf8(at, left, length)));
    at += length;
    left -= length;
  }
  return result;
}

// The inputs rely on these Kamenický bytes; a benchmark over other bytes would
// measure something else, so refuse to run.
bool kamenicky_as_expected() {
  return internal("áčéěířšžů") == "\xA0\x87\x82\x88\xA1\xA9\xA8\x91\x96";
}

std::vector<std::string> internal_all(const std::vector<const char*>& utf8) {
  std::vector<std::string> result;
  for (const char* text : utf8) result.push_back(internal(text));
  return result;
}

// ---------------------------------------------------------------------------
// 1. The comparisons

struct WordPair {
  const char* name;
  const char* a;  // UTF-8; converted to the internal form before timing
  const char* b;
};

// Czech pairs: where the first difference lies decides how far the loop runs.
const WordPair kCzechPairs[] = {
    {"early", "kočka", "pes"},                     // first letter
    {"late", "připravovat", "připravoval"},        // last letter
    {"late_long", "nejneobhospodařovávatelnějšími", "nejneobhospodařovávatelnějšího"},
    {"accent_only", "dráha", "drahá"},             // equal primaries; secondary decides at the end
    {"caron", "šála", "sála"},                     // š is a letter of its own
    {"ch_early", "chata", "cesta"},                // digraph against c
    {"ch_late", "kuchyně", "kuchař"},              // after a shared ch
    {"capital", "Praha", "praha"},                 // every capital after every small letter
    {"equal", "rejstřík", "rejstřík"},             // the final step of a hit
};

const WordPair kEnglishPairs[] = {
    {"early", "apple", "banana"},
    {"late", "internationally", "internationalise"},
    {"late_long", "incomprehensibilities", "incomprehensibility"},
    {"prefix", "index", "indexes"},
    {"case", "Word", "word"},
    {"equal", "alphabetical", "alphabetical"},
};

void BM_compare(benchmark::State& state, bool czech, Comparison comparison, const WordPair& pair) {
  use_rules(czech);
  const std::string a = internal(pair.a);
  const std::string b = internal(pair.b);
  const char* pa = a.c_str();
  const char* pb = b.c_str();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pa);
    benchmark::DoNotOptimize(pb);
    int result = comparison(pa, pb);
    benchmark::DoNotOptimize(result);
  }
}

// ---------------------------------------------------------------------------
// Word generation

// Small letters drawn with repetition, roughly after their frequency in the
// language; a c followed by an h makes the digraph ch as in real text.
const char kCzechLettersUtf8[] =
    "aaaaaeeeeeooooiiiinnnnsssstttrrrvvvllllkkkdddpppmmmuuzzjjyyhhccbgf"
    "áčďéěíňóřšťúůýž";
const char kEnglishLetters[] = "eeeeeeettttttaaaaaoooooiiiiinnnnnsssssrrrrhhhhllldddcccuummwfgypbvkjxqz";

std::string letters_of(bool czech) { return czech ? internal(kCzechLettersUtf8) : kEnglishLetters; }

// `count` words of 3 to 12 small letters, byte-distinct and none in `exclude`.
// Small letters only: then distinct bytes are distinct words by either comparison.
std::vector<std::string> generate_words(std::size_t count, const std::string& letters,
                                        std::uint32_t seed,
                                        const std::unordered_set<std::string>* exclude = nullptr) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::uniform_int_distribution<int> length(3, 12);
  std::unordered_set<std::string> seen;
  std::vector<std::string> words;
  words.reserve(count);
  while (words.size() < count) {
    std::string word;
    for (int i = length(rng); i > 0; --i) word.push_back(letters[pick(rng)]);
    if (exclude && exclude->count(word)) continue;
    if (seen.insert(word).second) words.push_back(std::move(word));
  }
  return words;
}

// Random pairs of generated words, cycled through: the comparison as the binary
// search meets it on a mixed vocabulary, with no help from branch prediction.
void BM_compare_random(benchmark::State& state, bool czech, Comparison comparison) {
  use_rules(czech);
  const std::vector<std::string> words = generate_words(4096, letters_of(czech), 7);
  std::vector<std::pair<const char*, const char*>> pairs;
  for (std::size_t i = 0; i < words.size(); ++i)
    pairs.emplace_back(words[i].c_str(), words[(i * 2654435761u + 1) % words.size()].c_str());
  std::size_t next = 0;
  for (auto _ : state) {
    const auto& pair = pairs[next];
    next = (next + 1) & (pairs.size() - 1);
    int result = comparison(pair.first, pair.second);
    benchmark::DoNotOptimize(result);
  }
}

// ---------------------------------------------------------------------------
// 2. The word list

constexpr std::size_t kListSize = 100000;

// Entries made and searched the way the list commands do: a probe entry whose key
// is set from the word, and a heap copy of it added when the look-up misses.
void fill_entries(std::deque<Entry>& entries, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    entries.emplace_back();
    entries.back().setkey(CString(word.c_str()));
  }
}

ListOfWords& build_list(const std::deque<Entry>& probes, std::size_t count) {
  ListOfWords& list = make<ListOfWords>(5000, 0, 1000);
  for (std::size_t i = 0; i < count; ++i)
    if (isError(list.findMember(probes[i]))) list.add(make<Entry>(probes[i]));
  return list;
}

struct ListData {
  // Both probe sets are walked in their own order, which is random with respect to
  // the sorted order, so that hits and misses meet the same cache behaviour.
  std::deque<Entry> present;    // the list's keys, in random (generation) order
  std::deque<Entry> absent;     // keys the list lacks, likewise
  ListOfWords* list = nullptr;  // all of `present`, owned
  bool valid = false;

  ListData() {
    use_rules(true);
    const std::string letters = letters_of(true);
    std::vector<std::string> words = generate_words(kListSize, letters, 20240601);
    std::unordered_set<std::string> taken(words.begin(), words.end());
    std::vector<std::string> others = generate_words(kListSize, letters, 4242, &taken);
    fill_entries(present, words);
    fill_entries(absent, others);
    list = &build_list(present, kListSize);
    // Every word must be distinct by the comparison too, and no absent word found.
    valid = list->count() == kListSize;
    for (const Entry& probe : absent) valid = valid && isError(list->findMember(probe));
  }
  ~ListData() { delete list; }
  ListData(const ListData&) = delete;
  ListData& operator=(const ListData&) = delete;
};

std::unique_ptr<ListData> list_data;

ListData& get_list_data() {
  if (!list_data) list_data = std::make_unique<ListData>();
  return *list_data;
}

// Look-ups of words the list holds (`hits`) or lacks, in generation order, which
// is random against the sorted order.
void BM_findMember(benchmark::State& state, bool hits) {
  ListData& data = get_list_data();
  use_rules(true);
  if (!data.valid) {
    state.SkipWithError("the generated list is not as intended");
    return;
  }
  const std::deque<Entry>& probes = hits ? data.present : data.absent;
  std::size_t next = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    const Object& result = data.list->findMember(probes[next]);
    found += !isError(result);
    if (++next == kListSize) next = 0;
  }
  const std::size_t expected = hits ? static_cast<std::size_t>(state.iterations()) : 0;
  if (found != expected) state.SkipWithError(hits ? "a hit was missed" : "a miss was found");
  state.SetItemsProcessed(state.iterations());
}

// Building a list of state.range(0) entries from the same random-order words; the
// destruction of the list is left out of the time. slots_per_entry tells what the
// growth in steps leaves unused.
void BM_build_list(benchmark::State& state) {
  ListData& data = get_list_data();
  use_rules(true);
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    ListOfWords& list = build_list(data.present, count);
    state.PauseTiming();
    if (list.count() != count) state.SkipWithError("the list lost entries");
    state.counters["slots_per_entry"] = static_cast<double>(list.capacity()) / static_cast<double>(count);
    delete &list;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---------------------------------------------------------------------------
// 3. The scanner

constexpr std::size_t kTexSize = 10 * 1000 * 1000;

// A TeX-like book: paragraphs of prose wrapped at 72 columns, with control words
// taking arguments, control symbols, inline math, section titles, whole comment
// lines and comments at line ends. No carriage returns and no byte 26, which the
// input stream would drop or stop at.
std::string generate_tex(const std::vector<std::string>& vocabulary, std::uint32_t seed) {
  std::mt19937 rng(seed);
  auto chance = [&rng](int one_in) { return std::uniform_int_distribution<int>(0, one_in - 1)(rng) == 0; };
  auto word = [&]() -> const std::string& {
    return vocabulary[std::uniform_int_distribution<std::size_t>(0, vocabulary.size() - 1)(rng)];
  };
  auto words = [&](int count) {
    std::string text = word();
    while (--count > 0) text += " " + word();
    return text;
  };
  static const char* const kWithArgument[] = {"\\emph{", "\\textbf{", "\\index{", "\\textit{"};
  static const char* const kBare[] = {"\\\\", "\\,", "\\%", "\\noindent", "\\par", "\\ldots{}", "--"};
  static const char* const kMath[] = {"$x_{1}^{2}$", "$a+b=c$", "$\\alpha\\leq\\beta$", "$n\\log n$"};

  std::string book = "\\documentclass{book}\n% Generated for the micro-benchmarks.\n\\begin{document}\n";
  while (book.size() < kTexSize) {
    if (chance(12)) book += "\n\\section{" + words(3) + "}\n";
    if (chance(8)) book += "% " + words(8) + "\n";
    // One paragraph as tokens, then wrapped.
    std::vector<std::string> tokens;
    for (int sentence = 2 + static_cast<int>(rng() % 5); sentence > 0; --sentence) {
      for (int n = 5 + static_cast<int>(rng() % 11); n > 0; --n) {
        std::string token;
        if (chance(10))
          token = std::string(kWithArgument[rng() % 4]) + word() + "}";
        else if (chance(25))
          token = kBare[rng() % 7];
        else if (chance(40))
          token = kMath[rng() % 4];
        else
          token = word();
        if (tokens.empty() || tokens.back().back() == '.')
          token[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(token[0])));
        if (n > 1 && chance(9)) token += ",";
        tokens.push_back(std::move(token));
      }
      tokens.back() += ".";
    }
    std::string line;
    for (const std::string& token : tokens) {
      if (!line.empty() && line.size() + 1 + token.size() > 72) {
        book += line;
        book += chance(8) ? " % " + words(4) + "\n" : "\n";
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += token;
    }
    book += line + "\n\n";
  }
  book += "\\end{document}\n";
  return book;
}

const std::vector<const char*> kCzechVocabulary = {
    "a", "se", "na", "je", "že", "to", "v", "s", "z", "do", "pro", "který", "jako", "když",
    "ale", "jsou", "byl", "bylo", "také", "může", "kniha", "slovo", "rejstřík", "stránka",
    "kapitola", "věta", "písmeno", "řádek", "heslo", "seznam", "abeceda", "čeština",
    "přehled", "učebnice", "nakladatelství", "vydání", "čtenář", "autor", "sazba", "příkaz",
    "soubor", "třídění", "pořadí", "háček", "čárka", "kroužek", "dlouhý", "krátký", "chyba",
    "chodba", "ucho", "střecha", "duše", "žlutý", "kůň", "úpěl", "ďábelské", "ódy", "příliš",
    "ťukat", "Praha", "Čechy", "Morava", "nejneobhospodařovávatelnějšími", "způsob", "všechny"};

const std::vector<const char*> kEnglishVocabulary = {
    "the", "of", "and", "to", "in", "is", "that", "index", "word", "list", "page", "chapter",
    "section", "book", "author", "reader", "typesetting", "alphabetical", "order", "entry",
    "command", "file", "letter", "sorting", "comment", "example", "following", "which",
    "with", "from", "this", "are", "be", "by", "as", "an", "or", "not", "each", "every",
    "between", "characterisation", "London", "English", "printer", "proof", "margin", "text"};

// A generated book in a temporary file, removed at the end of the run.
struct TexFile {
  std::string path;
  std::size_t size = 0;
  bool valid = false;

  explicit TexFile(bool czech) {
    const std::string book =
        generate_tex(internal_all(czech ? kCzechVocabulary : kEnglishVocabulary), czech ? 1 : 2);
    std::string name = (std::filesystem::temp_directory_path() / "zorven-bench-XXXXXX").string();
    int fd = mkstemp(name.data());
    if (fd < 0) return;
    path = name;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
      ::close(fd);
      return;
    }
    valid = std::fwrite(book.data(), 1, book.size(), file) == book.size();
    valid = std::fclose(file) == 0 && valid;
    size = book.size();
  }
  ~TexFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
  TexFile(const TexFile&) = delete;
  TexFile& operator=(const TexFile&) = delete;
};

std::unique_ptr<TexFile> tex_files[2];  // English, Czech

const TexFile& get_tex_file(bool czech) {
  std::unique_ptr<TexFile>& file = tex_files[czech ? 1 : 0];
  if (!file) file = std::make_unique<TexFile>(czech);
  return *file;
}

// One iteration scans the whole file, opening and closing it as a command does.
// Bytes per second are those of the input.
void BM_getword(benchmark::State& state, bool czech, bool with_output) {
  const TexFile& tex = get_tex_file(czech);
  use_rules(czech);
  if (!tex.valid) {
    state.SkipWithError("cannot write the generated text");
    return;
  }
  auto in = std::make_unique<InFile>();  // the streams hold 64 KiB buffers
  auto out = with_output ? std::make_unique<OutFile>() : nullptr;
  std::size_t words = 0;
  for (auto _ : state) {
    if (!in->open(tex.path.c_str()) || (out && !out->open("/dev/null"))) {
      state.SkipWithError("cannot open a file");
      break;
    }
    TString scanner;
    scanner.in = in.get();
    scanner.out = out.get();
    words = 0;
    while (scanner.getword()) ++words;
    in->close();
    if (out && !out->close()) {
      state.SkipWithError("cannot write to /dev/null");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(tex.size));
  state.counters["words"] = static_cast<double>(words);
}

void register_all() {
  for (const WordPair& pair : kCzechPairs)
    benchmark::RegisterBenchmark((std::string("cscompare/cs/") + pair.name).c_str(), BM_compare,
                                 true, cscompare, pair);
  benchmark::RegisterBenchmark("cscompare/cs/random_pairs", BM_compare_random, true, cscompare);
  // The same English pairs under both rules, for the price of the Czech weights.
  for (const WordPair& pair : kEnglishPairs) {
    benchmark::RegisterBenchmark((std::string("encompare/en/") + pair.name).c_str(), BM_compare,
                                 false, encompare, pair);
    benchmark::RegisterBenchmark((std::string("cscompare/en/") + pair.name).c_str(), BM_compare,
                                 true, cscompare, pair);
  }
  benchmark::RegisterBenchmark("encompare/en/random_pairs", BM_compare_random, false, encompare);

  benchmark::RegisterBenchmark("findMember/cs/100000/hit", BM_findMember, true);
  benchmark::RegisterBenchmark("findMember/cs/100000/miss", BM_findMember, false);
  benchmark::RegisterBenchmark("build_list/cs", BM_build_list)
      ->Arg(10000)
      ->Arg(kListSize)
      ->Unit(benchmark::kMillisecond);

  for (bool czech : {true, false}) {
    const std::string prefix = czech ? "getword/cs/" : "getword/en/";
    benchmark::RegisterBenchmark((prefix + "no_output").c_str(), BM_getword, czech, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "out_devnull").c_str(), BM_getword, czech, true)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!kamenicky_as_expected()) {
    std::fprintf(stderr, "micro_bench: the Kamenicky bytes of the inputs are not as expected\n");
    return 1;
  }
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Before the library's own objects go: the list owns entries, the files are removed.
  list_data.reset();
  for (auto& file : tex_files) file.reset();
  return 0;
}
