// Fuzz target of the LW file reader (Entry::read) and of the list's own LW output.
//
// The payload is written to a scratch file and read as an LW file, entry by entry,
// until the reader reports the end. Checks:
//   - every entry's key is a non-empty run of letters by the active letter test,
//     and its index form holds no byte at or below 0x20;
//   - the entries are exactly those of a model of the lenient line rules
//     documented at Entry::read (leading blanks, '%' comments, the key as the
//     longest run of letters, the rest of its token and the blanks skipped, the
//     index form as the next run of bytes above 0x20, a NUL ending the line's
//     text), in 8-bit texts and, by mode bit 1, in UTF-8 texts; by mode bit 7 (-l)
//     a key may be a phrase, runs of letters joined by single ties;
//   - the list's look-up (a binary search) finds an earlier entry exactly when
//     an earlier key is equal by the model of equality in fuzz_support.h;
//   - the list filled with the first entry of every key (a list of the tool's own
//     shape, or by mode bits 5 and 6 a small one that must grow), written with
//     printContentsOn and read back, gives the same keys with the same index forms,
//     in strictly ascending order; the file is exactly the header, one
//     "key   form" line per entry (the key in UTF-8 under UTF-8 texts) and the
//     trailer, with CR LF line ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bsortarr.h"
#include "class.h"
#include "fuzz_support.h"
#include "objects.h"
#include "textstream.h"

namespace {

using KeyAndForm = std::pair<std::string, std::string>;

const std::string& input_path() {
  static const std::string path = fuzz::scratch_path("in.LW");
  return path;
}

const std::string& list_path() {
  static const std::string path = fuzz::scratch_path("out.LW");
  return path;
}

InFile input;
OutFile output;

// The list's first capacity (upper bound + 1) and growth step, by the mode's list
// shape: the tool's own, and small ones that make the list grow again and again,
// each growth moving every slot.
struct Shape {
  AbstractArray::Index upper;
  std::size_t delta;
};
constexpr Shape kShapes[4] = {{0, 1}, {1, 2}, {5000, 1000}, {7, 3}};

// The entries that the documented line rules give for a text after the text-mode
// reading; under UTF-8 texts the key is made of letter characters, in the
// internal form.
std::vector<KeyAndForm> model_entries(const std::string& text, bool utf8, bool phrases) {
  std::vector<KeyAndForm> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    line = line.substr(0, line.find('\0'));

    std::size_t p = 0;
    auto at = [&](std::size_t i) { return i < line.size() ? static_cast<unsigned char>(line[i]) : 0; };
    while (at(p) == ' ') ++p;
    if (at(p) == '%') continue;
    auto run_of_letters = [&](std::size_t& i) {
      std::string run;
      while (i < line.size()) {
        const fuzz::Character c = fuzz::character_at(line, i, utf8);
        if (!fuzz::is_letter_byte(c.internal)) break;
        run += static_cast<char>(c.internal);
        i += c.length;
      }
      return run;
    };
    std::string key = run_of_letters(p);
    if (key.empty()) continue;
    std::string phrase = key;
    std::size_t q = p;
    while (phrases && at(q) == '~') {
      ++q;
      const std::string run = run_of_letters(q);
      if (run.empty()) break;
      phrase += "~" + run;
      if (at(q) != '~') {
        key = phrase;
        p = q;
      }
    }
    while (at(p) > 0x20) ++p;
    while (at(p) == ' ') ++p;
    const std::size_t form_start = p;
    while (at(p) > 0x20) ++p;
    entries.emplace_back(std::move(key), line.substr(form_start, p - form_start));
  }
  return entries;
}

// Reads every entry of the LW file. With a list given, also fills it as the
// commands do: an entry is added unless the list's look-up finds its key, which
// must happen exactly when the model of equality has seen the key before; `kept`
// receives the first entry of every key, by the spelling that decides equality.
std::vector<KeyAndForm> read_entries(const std::string& path, ListOfWords* list = nullptr,
                                     std::unordered_map<std::string, KeyAndForm>* kept = nullptr) {
  std::vector<KeyAndForm> entries;
  FUZZ_CHECK(input.open(path.c_str()));
  Entry entry;
  while (entry.read(input)) {
    entries.emplace_back(entry.getkey().str(), entry.getindexform().str());
    if (!list) continue;
    const bool listed = !isError(list->findMember(entry));
    const bool first = kept->emplace(fuzz::canonical(entries.back().first), entries.back()).second;
    FUZZ_CHECK(listed != first);
    if (first) list->add(make<Entry>(entry));
  }
  FUZZ_CHECK(entry.read(input) == 0);
  input.close();
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Mode mode;
  std::string payload;
  if (!fuzz::split_input(data, size, mode, payload)) return 0;
  fuzz::apply_rules(mode.czech, mode.utf8);
  const std::string bytes = mode.stretch ? fuzz::stretched(payload) : payload;
  fuzz::write_file(input_path(), bytes);
  read_phrase_keys = mode.latex;

  std::unordered_map<std::string, KeyAndForm> kept;
  std::vector<KeyAndForm> entries;
  {
    ListOfWords list(kShapes[mode.list_shape].upper, 0, kShapes[mode.list_shape].delta);
    entries = read_entries(input_path(), &list, &kept);
    FUZZ_CHECK(list.count() == kept.size());
    FUZZ_CHECK(output.open(list_path().c_str()));
    list.printContentsOn(output);
    FUZZ_CHECK(output.close());
  }

  for (const KeyAndForm& entry : entries) {
    FUZZ_CHECK(!entry.first.empty());
    std::string runs = entry.first;
    if (mode.latex) {
      FUZZ_CHECK(runs.front() != '~' && runs.back() != '~' && runs.find("~~") == std::string::npos);
      runs.erase(std::remove(runs.begin(), runs.end(), '~'), runs.end());
    }
    FUZZ_CHECK(fuzz::all_letters(runs));
    for (char c : entry.second) FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20);
  }
  const std::vector<KeyAndForm> expected =
      model_entries(fuzz::as_read(bytes), mode.utf8, mode.latex);
  for (std::size_t i = 0; i < entries.size() && i < expected.size(); ++i) {
    FUZZ_CHECK_SAME(entries[i].first, expected[i].first, "a key differs from the model's");
    FUZZ_CHECK_SAME(entries[i].second, expected[i].second, "an index form differs from the model's");
  }
  FUZZ_CHECK(entries.size() == expected.size());

  const std::vector<KeyAndForm> back = read_entries(list_path());
  FUZZ_CHECK(back.size() == kept.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    auto found = kept.find(fuzz::canonical(back[i].first));
    FUZZ_CHECK(found != kept.end());
    FUZZ_CHECK_SAME(back[i].first, found->second.first, "a key changed in the round trip");
    FUZZ_CHECK_SAME(back[i].second, found->second.second, "an index form changed in the round trip");
    if (i > 0) FUZZ_CHECK(compare(back[i - 1].first.c_str(), back[i].first.c_str()) < 0);
  }

  std::string text = "% List of words for ZORVEN\n";
  for (const KeyAndForm& entry : back)
    text += fuzz::written_word(entry.first, mode.utf8) + "   " + entry.second + "\n";
  text += "% End of the list\n";
  FUZZ_CHECK_SAME(fuzz::read_file(list_path()), fuzz::as_written(text),
                  "the written list differs from its expected lines");
  return 0;
}
