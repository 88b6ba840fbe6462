#include "dictionary.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "csort.h"
#include "messages.h"
#include "utf8.h"
#include "worker.h"

#ifdef ZORVEN_HAVE_HUNSPELL
#include <hunspell.h>
#include <iconv.h>
#include <strings.h>
#endif

// ---------------------------------------------------------------------------
// Finding a dictionary

namespace {

bool is_readable_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  struct stat status;
  bool regular = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
  std::fclose(file);
  return regular;
}

bool has_dictionary(const std::string& base) {
  return is_readable_file(base + ".aff") && is_readable_file(base + ".dic");
}

// Where the system's packages put Hunspell dictionaries, and older MySpell ones.
constexpr const char* kSystemDirectories[] = {
    "/usr/share/hunspell",        "/usr/local/share/hunspell", "/usr/share/myspell",
    "/usr/share/myspell/dicts",   "/usr/local/share/myspell",
};

}  // namespace

std::string find_dictionary(const char* name) {
  const std::string given = name;
  if (given.empty()) return "";
  if (has_dictionary(given)) return given;
  if (given.find('/') != std::string::npos) return "";
  if (const char* path = std::getenv("DICPATH")) {
    const std::string directories = path;
    std::size_t start = 0;
    while (start <= directories.size()) {
      std::size_t end = directories.find(':', start);
      if (end == std::string::npos) end = directories.size();
      if (end > start) {
        std::string base = directories.substr(start, end - start) + "/" + given;
        if (has_dictionary(base)) return base;
      }
      start = end + 1;
    }
  }
  for (const char* directory : kSystemDirectories) {
    std::string base = std::string(directory) + "/" + given;
    if (has_dictionary(base)) return base;
  }
  return "";
}

// ---------------------------------------------------------------------------
// Code pages

namespace {

// The Kamenický code page from 0x80 on: Czech and Slovak letters, a few signs, then
// the box drawing and mathematical characters of the PC's first code page.
constexpr char32_t kKamenickyHigh[128] = {
    U'Č', U'ü', U'é', U'ď', U'ä', U'Ď', U'Ť', U'č', U'ě', U'Ě', U'Ĺ', U'Í', U'ľ', U'ĺ', U'Ä', U'Á',
    U'É', U'ž', U'Ž', U'ô', U'ö', U'Ó', U'ů', U'Ú', U'ý', U'Ö', U'Ü', U'Š', U'Ľ', U'Ý', U'Ř', U'ť',
    U'á', U'í', U'ó', U'ú', U'ň', U'Ň', U'Ů', U'Ô', U'š', U'ř', U'ŕ', U'Ŕ', U'¼', U'§', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

void append_utf8(std::string& text, char32_t code_point) {
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    text += static_cast<char>(0xC0 | (code_point >> 6));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    text += static_cast<char>(0xE0 | (code_point >> 12));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code_point >> 18));
    text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// The code point of the UTF-8 sequence at `at` (advanced past it), or false for an
// invalid, overlong or truncated sequence or a surrogate.
bool next_code_point(const std::string& utf8, std::size_t& at, char32_t& code_point) {
  std::size_t length;
  if (!decode_code_point(reinterpret_cast<const unsigned char*>(utf8.data()) + at,
                         utf8.size() - at, code_point, length))
    return false;
  at += length;
  return true;
}

// Blanks and control characters would end an index form in the LW file or hide in
// it; TeX's escape, group, comment and parameter characters would break its marks.
bool may_stand_in_form(char32_t c) {
  if (c <= 0x20 || (c >= 0x7F && c <= 0xA0)) return false;
  if (c == U'\\' || c == U'{' || c == U'}' || c == U'%' || c == U'#') return false;
  if (c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 ||
      c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF)
    return false;
  return true;
}

// The Kamenický byte of `c`, or 0 when the code page has none.
unsigned char kamenicky_byte(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  for (unsigned i = 0; i < 128; ++i)
    if (kKamenickyHigh[i] == c) return static_cast<unsigned char>(0x80 + i);
  return 0;
}

// A form (in the code page of the texts) as code points, its letters in small
// letters by the run's collation (the Czech letters of the Kamenický code page, or
// the ASCII ones under English rules), so that two forms that differ in letter case
// alone are equal.
std::u32string folded(const std::string& form) {
  std::u32string characters;
  for (std::size_t at = 0; at < form.size();) {
    char32_t c = static_cast<unsigned char>(form[at]);
    if (use_utf8) {
      if (!next_code_point(form, at, c)) ++at;
    } else {
      ++at;
      if (c >= 0x80) c = kKamenickyHigh[c - 0x80];
    }
    if (unsigned char byte = kamenicky_byte(c)) {
      unsigned char small = collation().lower(byte);
      c = small < 0x80 ? char32_t(small) : kKamenickyHigh[small - 0x80];
    }
    characters += c;
  }
  return characters;
}

// The first letter of a text in the internal form, case aside: a collation unit
// under Czech rules (ch is one letter), a byte under English rules.
int first_letter(const char* internal) {
  const Collation& rules = collation();
  if (!rules.czech()) return rules.lower(static_cast<unsigned char>(*internal));
  return rules.lower_unit(getcschar(&internal));
}

// The first characters of a form (in the code page of the texts) in the internal
// form, enough for first_letter().
std::string internal_start(const std::string& form) {
  if (!use_utf8) return form.substr(0, 2);
  std::string start;
  std::size_t at = 0;
  while (at < form.size() && start.size() < 2) {
    std::size_t length;
    start += static_cast<char>(decode_utf8(reinterpret_cast<const unsigned char*>(form.data()) + at,
                                           form.size() - at, length));
    at += length;
  }
  return start;
}

}  // namespace

std::string internal_to_utf8(const char* text) {
  std::string utf8;
  for (; *text; ++text) {
    unsigned char byte = static_cast<unsigned char>(*text);
    append_utf8(utf8, byte < 0x80 ? char32_t{byte} : kKamenickyHigh[byte - 0x80]);
  }
  return utf8;
}

bool utf8_to_form(const std::string& utf8, std::string& text) {
  text.clear();
  if (utf8.empty()) return false;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c;
    if (!next_code_point(utf8, at, c) || !may_stand_in_form(c)) return false;
    if (use_utf8) {
      append_utf8(text, c);
    } else {
      unsigned char byte = kamenicky_byte(c);
      if (!byte) return false;
      text += static_cast<char>(byte);
    }
  }
  return true;
}

std::string choose_forms(const char* word, const std::vector<std::string>& stems) {
  const std::string as_written = use_utf8 ? internal_to_utf8(word) : std::string(word);
  const int letter = first_letter(word);
  std::vector<std::u32string> chosen;  // folded
  std::string forms;
  for (const std::string& stem : stems) {
    if (stem.empty() || stem == as_written) continue;
    if (first_letter(internal_start(stem).c_str()) != letter) continue;
    std::u32string folded_stem = folded(stem);
    bool repeated = false;
    for (const std::u32string& earlier : chosen) repeated = repeated || earlier == folded_stem;
    if (repeated) continue;
    chosen.push_back(std::move(folded_stem));
    if (!forms.empty()) forms += ' ';
    forms += stem;
  }
  return forms;
}

std::string index_forms(const char* word, const std::vector<std::string>& stems) {
  std::vector<std::string> written;
  std::string form;
  for (const std::string& stem : stems)
    if (utf8_to_form(stem, form)) written.push_back(form);
  return choose_forms(word, written);
}

// ---------------------------------------------------------------------------
// Asking many words

std::vector<std::vector<std::string>> Dictionary::stems_of(const std::vector<const char*>& words,
                                                           std::size_t) {
  std::vector<std::vector<std::string>> found;
  found.reserve(words.size());
  for (const char* word : words) found.push_back(stems(word));
  return found;
}

namespace {

// A further copy of a dictionary is worth its load when it has at least this many
// words to ask: a word the Czech dictionary does not know takes some 20 µs, and
// loading it some 0.3 s; the English one is smaller in both.
constexpr std::size_t kWordsPerHandle = 20000;
constexpr std::size_t kMostHandles = 4;

}  // namespace

std::size_t handles_for(std::size_t words) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  return std::max<std::size_t>(1, std::min({words / kWordsPerHandle, processors, kMostHandles}));
}

// ---------------------------------------------------------------------------
// The dictionary

#ifdef ZORVEN_HAVE_HUNSPELL

namespace {

bool is_utf8_name(const char* encoding) {
  return strcasecmp(encoding, "UTF-8") == 0 || strcasecmp(encoding, "UTF8") == 0;
}

// The name iconv knows for the encoding that a .aff file names.
std::string iconv_name(const std::string& encoding) {
  const std::string microsoft = "microsoft-";
  if (strncasecmp(encoding.c_str(), microsoft.c_str(), microsoft.size()) == 0)
    return encoding.substr(microsoft.size());
  return encoding;
}

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// Converts `text` with `conversion`; false when a character has no counterpart or
// the text is not valid in its encoding.
bool convert(iconv_t conversion, const std::string& text, std::string& converted) {
  iconv(conversion, nullptr, nullptr, nullptr, nullptr);
  converted.assign(text.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out = converted.data();
  std::size_t out_left = converted.size();
  if (iconv(conversion, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) ||
      iconv(conversion, nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1))
    return false;
  converted.resize(converted.size() - out_left);
  return true;
}

// libhunspell's copies share one table, which the library counts them for in a
// global without a lock and frees with the last one; and freeing a big dictionary
// takes a tenth of a second. So no copy is ever freed: each one made is held here
// until the process ends, which gives back its memory at once.
struct KeptCopy {
  Hunhandle* handle;
  KeptCopy* next;
};
KeptCopy* kept_copies = nullptr;
std::mutex kept_copies_mutex;

// A new copy of the dictionary at `base`, held until the process ends; null when the
// library gives none.
Hunhandle* create_kept(const std::string& base) {
  auto copy = std::make_unique<KeptCopy>();
  copy->handle = Hunspell_create((base + ".aff").c_str(), (base + ".dic").c_str());
  if (!copy->handle) return nullptr;
  std::lock_guard<std::mutex> lock(kept_copies_mutex);
  copy->next = kept_copies;
  kept_copies = copy.release();
  return kept_copies->handle;
}

// One loaded copy of a dictionary with its conversions; it may be used by one thread
// at a time only.
class HunspellHandle {
 public:
  // The copy of the dictionary at `base` (its path without extension); null when
  // it cannot be loaded or its encoding cannot be converted.
  static std::unique_ptr<HunspellHandle> load(const std::string& base) {
    std::unique_ptr<HunspellHandle> loaded(new HunspellHandle());
    loaded->handle_ = create_kept(base);
    if (!loaded->handle_) return nullptr;
    const char* encoding = Hunspell_get_dic_encoding(loaded->handle_);
    if (!encoding || !is_utf8_name(encoding)) {
      const std::string own = iconv_name(encoding ? encoding : "ISO8859-1");
      loaded->to_dictionary_ = iconv_open(own.c_str(), "UTF-8");
      loaded->from_dictionary_ = iconv_open("UTF-8", own.c_str());
      if (loaded->to_dictionary_ == kNoConversion || loaded->from_dictionary_ == kNoConversion)
        return nullptr;
    }
    return loaded;
  }

  ~HunspellHandle() {
    if (to_dictionary_ != kNoConversion) iconv_close(to_dictionary_);
    if (from_dictionary_ != kNoConversion) iconv_close(from_dictionary_);
  }
  HunspellHandle(const HunspellHandle&) = delete;
  HunspellHandle& operator=(const HunspellHandle&) = delete;

  // A word is asked for its stems only once the dictionary knows it, which is far
  // quicker to tell for the many words it does not know.
  std::vector<std::string> stems(const char* word) {
    std::vector<std::string> found;
    std::string asked = internal_to_utf8(word);
    if (to_dictionary_ != kNoConversion) {
      std::string converted;
      if (!convert(to_dictionary_, asked, converted)) return found;
      asked.swap(converted);
    }
    if (asked.find('\0') != std::string::npos || !Hunspell_spell(handle_, asked.c_str()))
      return found;
    char** list = nullptr;
    int count = Hunspell_stem(handle_, &list, asked.c_str());
    for (int i = 0; i < count; ++i) {
      std::string stem = list[i];
      if (from_dictionary_ != kNoConversion) {
        std::string converted;
        if (!convert(from_dictionary_, stem, converted)) continue;
        stem.swap(converted);
      }
      found.push_back(stem);
    }
    if (list) Hunspell_free_list(handle_, &list, count);
    return found;
  }

 private:
  HunspellHandle() = default;

  Hunhandle* handle_ = nullptr;
  iconv_t to_dictionary_ = kNoConversion;    // from UTF-8; none for a UTF-8 dictionary
  iconv_t from_dictionary_ = kNoConversion;  // to UTF-8
};

// Words taken from a list by several threads, a few at a time, each taking the next
// ones left; each thread writes the stems of the words it took into their slots.
class SharedWords {
 public:
  SharedWords(const std::vector<const char*>& words, std::vector<std::vector<std::string>>& found)
      : words_(words), found_(found) {}

  // Asks `handle` for the words left until none is.
  void ask_all_left(HunspellHandle& handle) {
    for (std::size_t start; (start = next_.fetch_add(kTaken)) < words_.size();) {
      const std::size_t end = std::min(start + kTaken, words_.size());
      for (std::size_t i = start; i < end; ++i) found_[i] = handle.stems(words_[i]);
    }
  }
  // Leaves the words not yet taken untaken, for a run that is failing.
  void stop() { next_ = words_.size(); }

 private:
  static constexpr std::size_t kTaken = 64;
  const std::vector<const char*>& words_;
  std::vector<std::vector<std::string>>& found_;
  std::atomic<std::size_t> next_{0};
};

// The dictionary asked through its first copy, which loads on a thread of its own
// from the start; a big book is asked through further copies too, each loaded and
// asked on a thread of its own while the first is asked on the calling thread. The
// further copies are made only once the first is loaded: the first makes the table
// that the library's copies share.
class HunspellDictionary : public Dictionary {
 public:
  HunspellDictionary(std::string name, std::string base)
      : name_(std::move(name)), base_(std::move(base)) {
    loading_.emplace([this] { first_ = HunspellHandle::load(base_); });
  }

  std::vector<std::string> stems(const char* word) override { return first().stems(word); }

  std::vector<std::vector<std::string>> stems_of(const std::vector<const char*>& words,
                                                 std::size_t handles) override {
    HunspellHandle& first_handle = first();
    std::vector<std::vector<std::string>> found(words.size());
    SharedWords shared(words, found);
    std::vector<std::unique_ptr<Worker>> further;
    try {
      while (further.size() + 1 < handles)
        further.push_back(std::make_unique<Worker>([&] { ask_further(shared); }));
      shared.ask_all_left(first_handle);
      for (auto& worker : further) worker->finish();
    } catch (...) {
      shared.stop();
      throw;
    }
    return found;
  }

 private:
  // The first copy, once loaded; a copy that could not be loaded ends the run.
  HunspellHandle& first() {
    if (loading_) {
      loading_->finish();
      loading_.reset();
    }
    if (!first_) fail_open_dictionary(name_.c_str());
    return *first_;
  }

  // A further copy asks words while any is left. One that cannot be loaded (no
  // memory for it) leaves them to the others.
  void ask_further(SharedWords& shared) {
    std::unique_ptr<HunspellHandle> handle;
    try {
      handle = HunspellHandle::load(base_);
    } catch (const std::bad_alloc&) {
    }
    if (handle) shared.ask_all_left(*handle);
  }

  std::string name_;
  std::string base_;
  std::unique_ptr<HunspellHandle> first_;
  std::optional<Worker> loading_;  // the load of first_, until it is waited for
};

}  // namespace

std::unique_ptr<Dictionary> Dictionary::open(const char* name) {
  const std::string base = find_dictionary(name);
  if (base.empty()) fail_open_dictionary(name);
  say("Reading dictionary ", (base + ".dic").c_str(), "\n");
  return std::make_unique<HunspellDictionary>(name, base);
}

#else

std::unique_ptr<Dictionary> Dictionary::open(const char*) { fail_no_dictionaries(); }

#endif

// ---------------------------------------------------------------------------
// The new entries of the list

std::vector<const Entry*> listed_entries(ListOfWords& list) {
  list.mergePending();
  std::vector<const Entry*> entries;
  entries.reserve(list.count());
  for (std::size_t position = 0; position < list.count(); ++position)
    entries.push_back(&list.entry(position));
  return entries;
}

// Entries are never removed or moved to another object, so the entries listed before
// are the same objects, in the same order, among all of the list's.
void fill_forms(ListOfWords& list, const std::vector<const Entry*>& listed_before,
                Dictionary& dictionary) {
  list.mergePending();
  std::vector<Entry*> asked;
  std::vector<const char*> words;
  std::size_t next_old = 0;
  for (std::size_t position = 0; position < list.count(); ++position) {
    Entry& entry = list.entry(position);
    if (next_old < listed_before.size() && listed_before[next_old] == &entry) {
      ++next_old;
      continue;
    }
    const char* key = entry.getkey().str();
    if (*entry.getindexform().str() || std::strchr(key, kTie)) continue;
    asked.push_back(&entry);
    words.push_back(key);
  }
  const std::vector<std::vector<std::string>> stems = dictionary.stems_of(words, handles_for(words.size()));
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const std::string forms = index_forms(words[i], stems[i]);
    if (!forms.empty()) asked[i]->setindexform(forms.c_str());
  }
}
