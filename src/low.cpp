#include "low.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <memory>
#include <type_traits>
#include <vector>

#include "bsortarr.h"
#include "candidates.h"
#include "markdraft.h"
#include "occurrences.h"
#include "phrases.h"
#include "replacement.h"
#include "samefile.h"
#include "tex/texdefs.h"
#include "tex/texscan.h"
#include "tex/wordsink.h"
#include "wordsteps.h"

CString* output_extension = nullptr;
CString* index_command = nullptr;
std::set<std::string> guessed_commands;

namespace {
MarkRecord* recording = nullptr;  // the record of the file being marked under -v
}  // namespace

// ---------------------------------------------------------------------------
// File names

namespace {

constexpr std::size_t kNoExtension = SIZE_MAX;

std::size_t checked_length(const CString& name) {
  std::size_t length = std::strlen(name.str());
  if (length >= kNameLimit) fail_name_too_long();
  return length;
}

// The position of the dot that begins the name's extension, or kNoExtension.
// At most the last four characters are looked at, never the first one; the
// nearest dot or directory separator decides. A backslash and a slash separate
// directories, so a dot in a directory's name is never taken for an extension; a
// colon is an ordinary character.
std::size_t extension_dot(const char* name, std::size_t length) {
  std::size_t lowest = length > 4 ? length - 4 : 1;
  for (std::size_t i = length; i-- > lowest;) {
    if (name[i] == '.') return i;
    if (name[i] == '\\' || name[i] == '/') return kNoExtension;
  }
  return kNoExtension;
}

// name := its first `stem` characters, a dot and the whole extension.
void set_name(CString& name, std::size_t stem, const char* extension) {
  std::size_t extension_length = std::strlen(extension);
  char* built = static_cast<char*>(allocate(stem + extension_length + 2));
  if (!built) fail_memory();
  std::memcpy(built, name.str(), stem);
  built[stem] = '.';
  std::memcpy(built + stem + 1, extension, extension_length + 1);
  name = built;
  release(built);
}

}  // namespace

void appendext(CString& name, const char* extension) {
  std::size_t length = checked_length(name);
  if (extension_dot(name.str(), length) == kNoExtension) set_name(name, length, extension);
}

void changeext(CString& name, const char* extension) {
  std::size_t length = checked_length(name);
  std::size_t dot = extension_dot(name.str(), length);
  set_name(name, dot == kNoExtension ? length : dot, extension);
}

// ---------------------------------------------------------------------------
// Reading and writing the LW file

namespace {

// Warns of what the text-mode rules dropped from a file read to its end.
void report_dropped(const InFile& file, const CString& name) {
  warn_dropped(name.str(), file.lone_carriage_returns(), file.cut_at());
}

// True when the braces of `form` balance; with `escapes`, a backslash hides the byte
// after it.
bool braces_balance(const char* form, bool escapes) {
  long open = 0;
  for (const char* p = form; *p; ++p) {
    if (escapes && *p == '\\' && p[1])
      ++p;
    else if (*p == '{')
      ++open;
    else if (*p == '}' && --open < 0)
      return false;
  }
  return open == 0;
}

// True when `form` holds no '%' or '#' that a backslash does not escape, and does
// not end in a backslash that would escape the mark's closing brace: a comment or a
// parameter character in a mark breaks it wherever TeX has read its argument already.
bool specials_escaped(const char* form) {
  for (const char* p = form; *p; ++p) {
    if (*p == '\\') {
      if (!*++p) return false;
    } else if (*p == '%' || *p == '#') {
      return false;
    }
  }
  return true;
}

// True when the marks of `form` cannot break the text: its braces balance both as
// TeX reads an argument (a backslash escapes the next byte) and as it reads an index
// entry written directly (every brace counts), and its specials are escaped.
bool form_cannot_break(const char* form) {
  return braces_balance(form, true) && braces_balance(form, false) && specials_escaped(form);
}

// Ends the run, naming the line, for a form that form_cannot_break() refuses.
void refuse_breaking_form(const char* form, const CString& name, unsigned long line) {
  if (!braces_balance(form, true) || !braces_balance(form, false))
    fail_breaking_form(name.str(), line);
  if (!specials_escaped(form)) fail_form_breaks_text(name.str(), line);
}

}  // namespace

// The entries are taken in the file's order, a list out of order sorted once at the
// end, so any order reads in n log n. Repeated keys are told of once, before what the
// reader passed over; a form that ends the run first tells of the repeats before it.
void ListOfWords::readfrom(CString& name, bool refuse_breaking_forms) {
  Entry scratch;
  appendext(name, "LW");
  InFile file;
  if (!file.open(name.str())) fail_open_lw_read(name.str());
  say("Reading list of words from file ", name.str(), "\n");
  unsigned long line = 0;
  Entry::Unread unread;
  auto tell_repeats = [this] {
    if (mergePending() > 0) say("Ignoring duplicated entries in LW file.\n");
  };
  while (scratch.read(file, &line, &unread)) {
    if (refuse_breaking_forms && !form_cannot_break(scratch.getindexform().str())) {
      tell_repeats();
      refuse_breaking_form(scratch.getindexform().str(), name, line);
    }
    addCopy(scratch);
  }
  tell_repeats();
  report_dropped(file, name);
  warn_lines_without_entry(name.str(), unread.without_entry, unread.first_without_entry);
  warn_forms_after_tab(name.str(), unread.forms_after_tab, unread.first_form_after_tab);
}

// The list goes to a new file that replaces the LW file only once it is whole and
// on disk, with the old list kept as NAME~ in the same step: neither a failed run
// nor a mistaken command loses the author's list.
void ListOfWords::writeto(CString& name) {
  Replacement file;
  writeto(name, file);
  if (!file.commit()) fail_close_lw(name.str());
}

void ListOfWords::writeto(CString& name, Replacement& file) {
  appendext(name, "LW");
  if (!file.begin(name.str())) fail_open_lw_write(name.str());
  say("Writing list of words to file ", name.str(), "\n");
  printContentsOn(file.out());
  if (!file.finish()) fail_close_lw(name.str());
  const std::string backup = std::string(name.str()) + "~";
  if (!file.keep_old_as(backup.c_str())) fail_backup(backup.c_str());
}

// ---------------------------------------------------------------------------
// Building the list and marking

namespace {

class PlainScanner;

// The plain scanner's words under -u, for a sink that knows words by their UTF-8
// bytes: a function of its own, so that the 8-bit loop is compiled as if alone.
template <class Scanner, class Sink>
__attribute__((noinline)) void read_raw_words(Scanner& scanner, Sink& sink) {
  typename Sink::RawWords raw{sink};
  auto take = [&](const char* word, std::size_t length) {
    sink.word(word, length, scanner.follows_previous_word());
  };
  if (!sink.reads_follows()) scanner.read_words_alone();
  if constexpr (Sink::kChoosesWords)
    scanner.each_word(take, [&](const char* bytes, std::size_t length) { return sink.wants(bytes, length); },
                      raw);
  else
    scanner.each_word(take, Lexer::AnyWord(), raw);
}

// The words of a text that `scanner` reads, for `sink`. Under -u the plain scanner
// shows a sink that knows words by their UTF-8 bytes (with a RawWords view, as
// TString::each_word() asks of it) each word as the text holds it first, so that a
// word the sink knows by those bytes is never converted.
template <class Scanner, class Sink>
void read_words_of(Scanner& scanner, Sink& sink) {
  if constexpr (std::is_same_v<Scanner, PlainScanner>) {
    if (use_utf8 && sink.knows_raw_words()) {
      read_raw_words(scanner, sink);
      return;
    }
  }
  read_words(scanner, sink);
}

// The words of a text for the list: each word that the list lacks is added, and
// `phrases`, when set, counts the phrases they make.
class ListedWords final : public WordSink {
 public:
  ListedWords(ListOfWords& list, PhraseCounter* phrases) : collector_(list), phrases_(phrases) {}
  /// Words may be passed over by their UTF-8 bytes when collected before, but not
  /// while phrases are counted, which takes every word.
  bool knows_raw_words() const { return !phrases_; }
  struct RawWords {
    ListedWords& words;
    bool known(const char* bytes, std::size_t length) const {
      return words.collector_.collected_raw(bytes, length);
    }
    bool unwanted(const char*, std::size_t) const { return false; }
    bool settled(const char*, std::size_t) const { return false; }
    void met(const char* bytes, std::size_t length) { words.collector_.note_raw(bytes, length); }
    void settled_word() const {}
  };
  bool reads_follows() const override { return phrases_ != nullptr; }
  void word(const char* word, std::size_t length, bool follows) override {
    collector_.collect(word, length);
    if (phrases_) phrases_->word(word, length, follows);
  }
  void finish() {
    collector_.finish();
    if (phrases_) phrases_->end_of_text();
  }

 private:
  WordCollector collector_;
  PhraseCounter* phrases_;
};

// The same under -t: only the candidate terms that the list lacks are added, while
// `phrases` counts the phrases of every word.
class CandidateWords final : public WordSink {
 public:
  CandidateWords(ListOfWords& list, PhraseCounter* phrases) : collector_(list), phrases_(phrases) {}
  void placed_word(const char* word, std::size_t length, bool follows,
                   const WordPlace& place) override {
    candidates_.word(word, length, follows, place,
                     [this](const char* term, std::size_t size) { collector_.collect(term, size); });
    if (phrases_) phrases_->word(word, length, follows);
  }
  /// Ends the text, whose index commands held `index_entries`.
  void finish(const std::vector<std::string>& index_entries) {
    auto collect = [this](const char* term, std::size_t size) { collector_.collect(term, size); };
    candidates_.end_of_text(collect);
    for (const std::string& entry : index_entries) candidates_.index_entry(entry, collect);
    collector_.finish();
    if (phrases_) phrases_->end_of_text();
  }

 private:
  CandidateTerms candidates_;
  WordCollector collector_;
  PhraseCounter* phrases_;
};

// `index_entries` gets the entries of the author's index commands while the text is
// read, under -t.
template <class Scanner>
void add_words(ListOfWords& list, Scanner& scanner, const RunContext& context,
               const std::vector<std::string>& index_entries) {
  if (context.candidates_only) {
    CandidateWords words(list, context.phrases);
    read_placed_words(scanner, words);
    words.finish(index_entries);
    return;
  }
  ListedWords words(list, context.phrases);
  read_words_of(scanner, words);
  words.finish();
}

void write_mark(OutFile& out, const Entry& found);

// The plain scanner, placing each mark directly behind its word as the TeX-aware
// one does outside titles.
class PlainScanner : public TString {
 public:
  PlainScanner(InFile& input, OutFile* output) : TString("") {
    in = &input;
    out = output;
  }
  void place_mark(const Entry& entry) { write_mark(*out, entry); }
  void place_phrase_mark(const Entry& entry) { write_mark(*out, entry); }
  /// Phrases are found only by the TeX-aware scanner.
  bool follows_previous_word() const { return false; }
  /// It finds nothing but words all the same.
  void read_words_alone() {}
  /// So are emphases, titles and sections.
  WordPlace place() const { return {}; }
};

// Runs `work` with the scanner of this run on the TeX file `name`, open as `input`:
// the TeX-aware one under -l, the plain one otherwise.
template <class Work>
void with_scanner(InFile& input, OutFile* output, const CString& name, const RunContext& context,
                  Work work, TexScanner::MarkWriter writer = write_mark,
                  std::vector<std::string>* index_entries = nullptr) {
  if (!tex_rules) {
    PlainScanner scanner(input, output);
    work(scanner);
    return;
  }
  TexScanOptions options;
  const TexDefinitions::Preamble preamble =
      tex_definitions ? tex_definitions->preamble_of(name.str()) : TexDefinitions::Preamble::kNone;
  options.all_preamble = preamble == TexDefinitions::Preamble::kWhole;
  options.starts_in_preamble = preamble == TexDefinitions::Preamble::kUpToDocument;
  options.guessed = &guessed_commands;
  options.mark_command = index_command->str();
  options.group_marks = context.group_marks;
  options.no_marks = tex_definitions && tex_definitions->listed_verbatim(name.str());
  options.index_entries = index_entries;
  TexScanner scanner(input, output, *tex_rules, writer, options);
  work(scanner);
}

}  // namespace

void ListOfWords::makelist(CString& name, const RunContext& context) {
  InFile file;
  appendext(name, "TEX");
  if (!file.open(name.str())) fail_open_tex(name.str());
  say("Adding words from file ", name.str(), " to the list.\n");
  std::vector<std::string> index_entries;
  with_scanner(
      file, nullptr, name, context,
      [&](auto& scanner) { add_words(*this, scanner, context, index_entries); }, write_mark,
      context.candidates_only ? &index_entries : nullptr);
  report_dropped(file, name);
}

namespace {

// The mark goes directly behind the word: '\', the command, and in braces the
// stored entry's index form as it stands in the LW file, or its key when it has none.
// A mark is put in one piece when it fits a small buffer, as nearly all do, since a
// book gets one for each occurrence of a listed word.
void write_mark(OutFile& out, const Entry& found) {
  if (recording) {
    out.write(kMarkIdentity);
    out.write(("{" + std::to_string(++recording->marks) + "}").c_str());
  }
  const char* form = found.getindexform().str();
  const char* command = index_command->str();
  const bool as_stored = *form || !use_utf8;  // under -u a key is written in UTF-8
  const char* inside = *form ? form : found.getkey().str();
  char mark[256];
  const std::size_t command_length = std::strlen(command);
  auto put_mark = [&](std::size_t inside_length) {
    mark[0] = '\\';
    std::memcpy(mark + 1, command, command_length);
    mark[1 + command_length] = '{';
    mark[2 + command_length + inside_length] = '}';
    out.put_bytes(mark, command_length + inside_length + 3);
  };
  if (as_stored) {
    const std::size_t inside_length = std::strlen(inside);
    if (command_length + inside_length + 3 <= sizeof mark) {
      std::memcpy(mark + 2 + command_length, inside, inside_length);
      put_mark(inside_length);
      return;
    }
  } else if (command_length + 3 < sizeof mark) {
    // The key in UTF-8, when it fits.
    const std::size_t inside_length =
        utf8_into(mark + 2 + command_length, sizeof mark - 3 - command_length, inside);
    if (inside_length) {
      put_mark(inside_length);
      return;
    }
  }
  out.write("\\");
  out.write(command);
  out.write("{");
  if (*form)
    out.write(form);
  else
    found.printKeyOn(out);
  out.write("}");
}

// The words of a text to mark: a mark for every word that the list holds, then for
// each listed phrase that the word ends, placed by the scanner. Most words are
// neither listed nor begin a phrase: one sketch of both turns them away before they
// are copied.
template <class Scanner>
class MarkedWords final : public WordSink {
 public:
  MarkedWords(ListOfWords& list, Scanner& scanner)
      : finder_(list), phrases_(list), wanted_(finder_.sketch()), scanner_(scanner) {
    phrases_.add_first_words(wanted_);
  }
  static constexpr bool kChoosesWords = true;
  bool wants(const char* bytes, std::size_t length) override {
    return wanted_.may_hold(bytes, length) || phrases_.under_way();
  }
  /// Words may be known by their UTF-8 bytes when no key is a phrase, whose first
  /// words the finder's sketch of UTF-8 keys lacks and whose finder needs every
  /// word's letters.
  bool knows_raw_words() const { return !read_phrase_keys; }
  struct RawWords {
    MarkedWords& words;
    const Entry* settled_entry = nullptr;
    bool known(const char*, std::size_t) const { return false; }
    bool unwanted(const char* bytes, std::size_t length) const {
      return !words.finder_.may_be_listed_raw(bytes, length) && !words.phrases_.under_way();
    }
    bool settled(const char* bytes, std::size_t length) {
      return words.finder_.found_raw(bytes, length, settled_entry);
    }
    void settled_word() const {
      if (settled_entry) words.scanner_.place_mark(*settled_entry);
    }
    void met(const char* bytes, std::size_t length) { words.finder_.note_raw(bytes, length, words.found_); }
  };
  void word(const char* word, std::size_t length, bool follows) override {
    found_ = finder_.find(word, length);
    if (found_) scanner_.place_mark(*found_);
    phrases_.word(word, length, follows,
                  [this](const Entry& phrase) { scanner_.place_phrase_mark(phrase); });
  }

 private:
  const Entry* found_ = nullptr;  // what the last word gave
  WordFinder finder_;
  PhraseFinder phrases_;
  KeySketch wanted_;
  Scanner& scanner_;
};

template <class Scanner>
void mark_words(ListOfWords& list, Scanner& scanner) {
  MarkedWords<Scanner> words(list, scanner);
  read_words_of(scanner, words);
}

// Under -d the marks go through `marks`, which stands in for the scanner's own.
template <class Scanner, class Marks>
void mark_words_through(ListOfWords& list, Scanner& scanner, Marks& marks) {
  MarkedWords<Marks> words(list, marks);
  read_words(scanner, words);
}

// The draft that the scanner of a -d reading writes its marks to.
MarkDraft* drafting = nullptr;
void write_draft_mark(OutFile& out, const Entry& entry) { drafting->write(out, entry); }

// A scanner's stand-in for the marks of a -d reading: each mark is noted with the
// place of its word and placed into the draft, tagged.
template <class Scanner>
class DraftedMarks {
 public:
  DraftedMarks(Scanner& scanner, OccurrenceChoice& choice, MarkDraft& draft)
      : scanner_(scanner), choice_(choice), draft_(draft) {}
  void place_mark(const Entry& entry) { place(entry, false); }
  void place_phrase_mark(const Entry& entry) { place(entry, true); }

 private:
  void place(const Entry& entry, bool phrase) {
    const WordPlace place = scanner_.place();
    draft_.placing(choice_.note(entry, place), entry, place.in_title);
    if (phrase)
      scanner_.place_phrase_mark(entry);
    else
      scanner_.place_mark(entry);
    draft_.placed();
  }
  Scanner& scanner_;
  OccurrenceChoice& choice_;
  MarkDraft& draft_;
};

// Reads a file into `draft`.
void read_into_draft(ListOfWords& list, const CString& name, const RunContext& context,
                     MarkDraft& draft) {
  InFile input;
  if (!input.open(name.str())) fail_open_tex(name.str());
  drafting = &draft;
  with_scanner(
      input, &draft.out(), name, context,
      [&](auto& scanner) {
        DraftedMarks<std::remove_reference_t<decltype(scanner)>> marks(scanner, *context.occurrences,
                                                                       draft);
        mark_words_through(list, scanner, marks);
        context.occurrences->end_file(scanner.place().section);
      },
      write_draft_mark);
  drafting = nullptr;
  draft.finish();
  report_dropped(input, name);
}

// Marks a text read again: every occurrence, or under -d the chosen ones.
template <class Scanner>
void mark_again(ListOfWords& list, Scanner& scanner, const RunContext& context) {
  if (!context.occurrences) {
    mark_words(list, scanner);
    return;
  }
  ChosenMarks<Scanner> marks(scanner, *context.occurrences);
  mark_words_through(list, scanner, marks);
}

// Under -v: the marked file goes to where the record says, each mark with its
// identity, and the record learns which marks it holds.
void mark_for_check(ListOfWords& list, InFile& input, const CString& name, const CString& output_name,
                    const RunContext& context) {
  MarkRecord& record = *context.mark_record;
  const std::string written = record.destination(name.str());
  OutFile checked;
  if (!checked.open(written.c_str())) fail_open_output(written.c_str());
  say("Processing file ", name.str(), "\n    and writing results into ");
  say(output_name.str(), "\n");
  const unsigned long first_mark = record.marks + 1;
  recording = &record;
  with_scanner(input, &checked, name, context,
               [&](auto& scanner) { mark_again(list, scanner, context); });
  recording = nullptr;
  if (!context.drafts) report_dropped(input, name);  // a -d reading reported it
  if (!checked.close()) fail_close_output(written.c_str());
  record.files.push_back({name.str(), output_name.str(), written, first_mark, record.marks + 1 - first_mark});
}

}  // namespace

void draft_marks(ListOfWords& list, CString& name, const RunContext& context) {
  appendext(name, "TEX");
  context.occurrences->begin_file();
  MarkDrafts::OfFile file{std::make_unique<MarkDraft>(write_mark, context.drafts->scratch),
                          context.occurrences->noted()};
  read_into_draft(list, name, context, *file.draft);
  context.drafts->files.push_back(std::move(file));
}

// The marked file is written beside its old version and replaces it whole, with the
// TeX file's permission bits (under -v it is written for the checker first).
void ListOfWords::mark(CString& name, const RunContext& context) {
  InFile input;
  Replacement output;
  CString output_name(name);
  appendext(name, "TEX");
  changeext(output_name, output_extension->str());
  if (same_file(name.str(), output_name.str())) fail_same_file();
  if (!input.open(name.str())) fail_open_tex(name.str());
  MarkDraft* draft = nullptr;
  if (context.drafts) {
    const MarkDrafts::OfFile& file = context.drafts->files[context.drafts->next++];
    draft = file.draft.get();
    context.occurrences->replay_from(file.first_mark);
  }
  if (context.mark_record) {
    mark_for_check(*this, input, name, output_name, context);
    return;
  }
  if (!output.begin(output_name.str())) fail_open_output(output_name.str());
  output.mode_from(name.str());
  say("Processing file ", name.str(), "\n    and writing results into ");
  say(output_name.str(), "\n");
  // A draft that cannot be used (its text holds the sentinel) is read again.
  if (!draft || !draft->copy_chosen(output.out(), *context.occurrences, context.group_marks)) {
    with_scanner(input, &output.out(), name, context,
                 [&](auto& scanner) { mark_again(*this, scanner, context); });
    if (!draft) report_dropped(input, name);
  }
  if (!output.commit()) fail_close_output(output_name.str());
}
