#include "markcheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "buildtree.h"
#include "class.h"
#include "messages.h"
#include "replacement.h"
#include "tex/bookroot.h"
#include "texbuild.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kMostRounds = 8;

// Defines the identity of the marks on the engine's command line: \protected where
// the engine knows it, so that it is written to auxiliary files as it stands, and
// writing its number to the log alone (stream -1) when TeX executes it.
const char kIdentityDefinition[] =
    "\\begingroup\\expandafter\\endgroup\\expandafter\\ifx\\csname protected\\endcsname\\relax"
    "\\let\\ZORVENprefix\\relax\\else\\let\\ZORVENprefix\\protected\\fi"
    "\\ZORVENprefix\\def\\ZORVENseen#1{\\immediate\\write-1{ZORVEN-seen:#1}}";

// One mark in a marked file with identities: the bytes of the whole mark (with its
// group's braces when marks are grouped), and of its identity within it.
struct Mark {
  unsigned long id = 0;
  std::size_t begin = 0, identity_begin = 0, identity_end = 0, end = 0;
  unsigned long line = 0;
  std::string form;
  bool kept = true;
};

struct CheckedText {
  MarkRecord::File file;
  std::string relative;  // its path in the book's directory, as TeX's errors name it
  std::string bytes;     // as m wrote it, with the identities
  std::vector<Mark> marks;
};

struct TakenBack {
  std::string source;
  unsigned long line;
  std::string form;
  std::string reason;
};

std::string read_bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names are compared as they stand, links not followed: TeX names a file by the
// path it opened it with.
std::string absolute_of(const std::string& name) {
  std::error_code error;
  return fs::absolute(name, error).lexically_normal().string();
}

// The path of `file` in the directory `book`, or "" when it lies outside.
std::string relative_in(const std::string& file, const std::string& book) {
  const fs::path relative = fs::path(absolute_of(file)).lexically_relative(absolute_of(book));
  if (relative.empty() || *relative.begin() == "..") return {};
  return relative.string();
}

// The end of the brace group that opens at `open`, every brace counted (the forms
// of the marks balance so: readfrom refuses others), or npos.
std::size_t group_end(const std::string& bytes, std::size_t open) {
  long depth = 0;
  for (std::size_t i = open; i < bytes.size(); ++i) {
    if (bytes[i] == '{') ++depth;
    else if (bytes[i] == '}' && --depth == 0) return i + 1;
  }
  return std::string::npos;
}

// Finds the marks of a text as m wrote it under -v: identities numbered from the
// file's first on, each directly before its mark `\CMD{FORM}`.
bool find_marks(CheckedText& text, bool grouped) {
  const std::string& bytes = text.bytes;
  std::size_t from = 0;
  unsigned long line = 1;
  std::size_t counted_to = 0;
  for (unsigned long n = 0; n < text.file.marks; ++n) {
    Mark mark;
    mark.id = text.file.first_mark + n;
    const std::string identity = std::string(kMarkIdentity) + "{" + std::to_string(mark.id) + "}";
    mark.identity_begin = bytes.find(identity, from);
    if (mark.identity_begin == std::string::npos) return false;
    mark.identity_end = mark.identity_begin + identity.size();
    const std::size_t open = bytes.find('{', mark.identity_end);
    const std::size_t close = open == std::string::npos ? open : group_end(bytes, open);
    if (close == std::string::npos) return false;
    mark.form = bytes.substr(open + 1, close - open - 2);
    mark.begin = mark.identity_begin;
    mark.end = close;
    if (grouped && mark.begin > 0 && bytes[mark.begin - 1] == '{' && close < bytes.size() &&
        bytes[close] == '}') {
      --mark.begin;
      ++mark.end;
    }
    line += static_cast<unsigned long>(std::count(bytes.begin() + static_cast<long>(counted_to),
                                                  bytes.begin() + static_cast<long>(mark.begin), '\n'));
    counted_to = mark.begin;
    mark.line = line;
    from = mark.end;
    text.marks.push_back(std::move(mark));
  }
  return true;
}

// The text with the marks kept: with their identities for a checking build, or
// without them as m writes it.
std::string text_with_kept_marks(const CheckedText& text, bool identities) {
  std::string result;
  result.reserve(text.bytes.size());
  std::size_t at = 0;
  for (const Mark& mark : text.marks) {
    result.append(text.bytes, at, mark.begin - at);
    if (mark.kept && identities) {
      result.append(text.bytes, mark.begin, mark.end - mark.begin);
    } else if (mark.kept) {
      result.append(text.bytes, mark.begin, mark.identity_begin - mark.begin);
      result.append(text.bytes, mark.identity_end, mark.end - mark.identity_end);
    }
    at = mark.end;
  }
  result.append(text.bytes, at, std::string::npos);
  return result;
}

std::string described(const TexError& error) {
  if (error.file.empty()) return error.message;
  return error.file + ":" + std::to_string(error.line) + ": " + error.message;
}

std::vector<std::string> words_of(const std::string& command) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < command.size()) {
    const std::size_t begin = command.find_first_not_of(" \t", at);
    if (begin == std::string::npos) break;
    const std::size_t end = std::min(command.find_first_of(" \t", begin), command.size());
    words.push_back(command.substr(begin, end - begin));
    at = end;
  }
  return words;
}

}  // namespace

struct MarkCheck::State {
  BuildTree tree;
  TexBuild build;
  std::string root;
  std::string book_directory;
  std::set<TexError> baseline;
  std::set<std::pair<std::string, unsigned long>> baseline_lines;
  std::vector<CheckedText> texts;
  std::vector<TakenBack> taken_back;

  const char* engine_name() const { return build.engine.front().c_str(); }
  bool on_baseline_line(const std::string& file, unsigned long line) const {
    return baseline_lines.count({file, line}) != 0;
  }
  BuildReport run_checked();
  bool holds_kept_marks() const {
    for (const CheckedText& text : texts)
      for (const Mark& mark : text.marks)
        if (mark.kept) return true;
    return false;
  }
  unsigned long line_to_take_back(const CheckedText& text, unsigned long line) const;
  unsigned long take_back_at(const std::vector<TexError>& fresh);
  unsigned long take_back_unseen(const std::set<unsigned long>& seen);
  unsigned long take_back_identity(unsigned long id, const std::string& reason);
  void take_back(CheckedText& text, Mark& mark, const std::string& reason);
};

MarkCheck::MarkCheck(std::string lw_name, const std::vector<std::string>& tex_files, std::string engine,
                     bool grouped_marks)
    : lw_name_(std::move(lw_name)), engine_(std::move(engine)), grouped_marks_(grouped_marks),
      state_(std::make_unique<State>()) {
  for (const std::string& file : tex_files) {
    CString name(file.c_str());
    appendext(name, "TEX");
    tex_files_.push_back(name.str());
  }
}

MarkCheck::~MarkCheck() = default;

// Builds once and reads what TeX said; a build that cannot run, that runs too long or
// that the user interrupts ends the run.
BuildReport MarkCheck::State::run_checked() {
  switch (run_build(build)) {
    case BuildOutcome::kCannotRun:
      fail_engine(engine_name());
    case BuildOutcome::kTimedOut:
      fail_time_limit(engine_name(), build.time_limit);
    case BuildOutcome::kInterrupted:
      tree.remove();
      say(kInterruptedMessage);
      end_run(kExitError);
    case BuildOutcome::kFinished:
      break;
  }
  return read_build(build);
}

void MarkCheck::build_unmarked() {
  State& state = *state_;
  state.root = find_book_root(tex_files_.front());
  if (state.root.empty()) fail_no_book_root(tex_files_.front().c_str());
  const fs::path root_directory = fs::path(state.root).parent_path();
  state.book_directory = root_directory.empty() ? "." : root_directory.string();
  for (const std::string& file : tex_files_)
    if (relative_in(file, state.book_directory).empty())
      fail_outside_book(file.c_str(), state.root.c_str());
  state.build.engine = words_of(engine_.empty() ? engine_for_root(state.root) : engine_);
  if (state.build.engine.empty()) state.build.engine = words_of(engine_for_root(state.root));
  watch_signals();  // before the tree is made, so that a signal never leaves it behind
  if (!state.tree.create(state.book_directory)) fail_build_tree();
  state.build.directory = state.tree.book();
  state.build.output_directory = state.tree.out();
  state.build.root = fs::path(state.root).filename().string();
  state.build.jobname = fs::path(state.root).stem().string();
  state.build.before_root = kIdentityDefinition;
  state.build.time_limit = build_time_limit();
  const BuildReport report = state.run_checked();
  if (!report.output_made)
    fail_unmarked_build(state.root.c_str(), state.engine_name(),
                        report.errors.empty() ? "no output was written."
                                              : described(report.errors.front()).c_str());
  for (const TexError& error : report.errors) {
    state.baseline.insert(error);
    state.baseline_lines.insert({error.file, error.line});
  }
  if (!state.tree.keep_output()) fail_build_tree();
  unsigned long written = 0;
  record_.destination = [this, written](const std::string&) mutable {
    return state_->tree.scratch("marked-" + std::to_string(++written));
  };
}

void MarkCheck::State::take_back(CheckedText& text, Mark& mark, const std::string& reason) {
  mark.kept = false;
  taken_back.push_back({text.file.source, mark.line, mark.form, reason});
}

// The line of `text` whose kept marks a new error on `line` takes back: its own
// when it holds any, else the nearest above that does; 0 for none.
unsigned long MarkCheck::State::line_to_take_back(const CheckedText& text, unsigned long line) const {
  unsigned long found = 0;
  for (const Mark& mark : text.marks)
    if (mark.kept && mark.line <= line && !on_baseline_line(text.relative, mark.line))
      found = std::max(found, mark.line);
  return found;
}

// Takes back the kept marks on the lines that the new errors `fresh` point to (all
// chosen before any is taken back); how many.
unsigned long MarkCheck::State::take_back_at(const std::vector<TexError>& fresh) {
  std::map<std::pair<CheckedText*, unsigned long>, std::string> lines;  // -> the first error there
  std::vector<const TexError*> unplaced;  // in no marked file, or above all its marks
  for (const TexError& error : fresh) {
    bool placed = false;
    for (CheckedText& text : texts)
      if (text.relative == error.file)
        if (unsigned long line = line_to_take_back(text, error.line)) {
          lines.insert({{&text, line}, error.message});
          placed = true;
        }
    if (!placed) unplaced.push_back(&error);
  }
  unsigned long taken = 0;
  for (auto& [where, message] : lines)
    for (Mark& mark : where.first->marks)
      if (mark.kept && mark.line == where.second) {
        take_back(*where.first, mark, message);
        ++taken;
      }
  // An error in a file of TeX's own (the contents, the index) or above every mark
  // has no line of marks: the mark that TeX executed last before it is the likeliest
  // cause, as when a title breaks where the contents read it.
  for (const TexError* error : unplaced)
    if (error->last_seen != 0) taken += take_back_identity(error->last_seen, error->message);
  return taken;
}

// Takes back the kept mark with identity `id`, off the baseline's lines; how many (0 or 1).
unsigned long MarkCheck::State::take_back_identity(unsigned long id, const std::string& reason) {
  for (CheckedText& text : texts)
    for (Mark& mark : text.marks)
      if (mark.id == id && mark.kept && !on_baseline_line(text.relative, mark.line)) {
        take_back(text, mark, reason);
        return 1;
      }
  return 0;
}

unsigned long MarkCheck::State::take_back_unseen(const std::set<unsigned long>& seen) {
  unsigned long taken = 0;
  for (CheckedText& text : texts)
    for (Mark& mark : text.marks)
      if (mark.kept && !seen.count(mark.id) && !on_baseline_line(text.relative, mark.line)) {
        take_back(text, mark, "not read by TeX");
        ++taken;
      }
  return taken;
}

void MarkCheck::check_and_write() {
  State& state = *state_;
  for (const MarkRecord::File& file : record_.files) {
    CheckedText text{file, relative_in(file.source, state.book_directory), read_bytes(file.written), {}};
    if (!find_marks(text, grouped_marks_)) fail_build_tree();
    state.texts.push_back(std::move(text));
  }
  const std::string book_prefix = state.tree.book() + "/";
  // Without a mark the marked book is the unmarked one, built already.
  for (unsigned round = 1; record_.marks > 0; ++round) {
    for (const CheckedText& text : state.texts)
      if (!state.tree.place(text.relative, text_with_kept_marks(text, true))) fail_build_tree();
    if (!state.tree.restore_output()) fail_build_tree();
    BuildReport report = state.run_checked();
    std::vector<TexError> fresh;
    for (TexError& error : report.errors) {
      if (error.file.compare(0, book_prefix.size(), book_prefix) == 0)
        error.file.erase(0, book_prefix.size());
      if (!state.baseline.count(error) && !state.on_baseline_line(error.file, error.line))
        fresh.push_back(error);
    }
    unsigned long taken = state.take_back_at(fresh);
    if (fresh.empty() && report.fatal) fail_marked_build("no output was written.");
    if (!fresh.empty() && taken == 0) fail_marked_build(described(fresh.front()).c_str());
    if (fresh.empty() && report.seen.empty() && state.holds_kept_marks())
      fail_no_mark_read(state.engine_name());
    if (fresh.empty()) taken = state.take_back_unseen(report.seen);
    note_check_round(state.engine_name(), round, taken);
    if (taken == 0) break;
    if (round == kMostRounds)
      fail_marked_build(fresh.empty() ? "marks not read by TeX are left."
                                      : described(fresh.front()).c_str());
  }
  state.tree.remove();
  release_signals();
  write_results();
}

namespace {

// Replaces `name` whole with `bytes`, written as they stand (the marked files hold
// their line ends already), with the permission bits of `mode_of` when given.
void replace_file(const std::string& name, const std::string& bytes, const char* mode_of) {
  Replacement file;
  if (!file.begin(name.c_str())) fail_open_output(name.c_str());
  if (mode_of) file.mode_from(mode_of);
  file.out().write_bytes(bytes.data(), bytes.size());
  if (!file.commit()) fail_close_output(name.c_str());
}

// The report: one line `FILE:LINE: FORM: REASON` per mark taken back, by file and
// line, in text mode as every file the tool writes.
std::string report_of(std::vector<TakenBack> taken_back) {
  std::stable_sort(taken_back.begin(), taken_back.end(), [](const TakenBack& a, const TakenBack& b) {
    return std::tie(a.source, a.line) < std::tie(b.source, b.line);
  });
  std::string report;
  for (const TakenBack& mark : taken_back)
    report += mark.source + ":" + std::to_string(mark.line) + ": " + mark.form + ": " + mark.reason +
              "\r\n";
  return report;
}

}  // namespace

void MarkCheck::write_results() {
  State& state = *state_;
  for (const CheckedText& text : state.texts)
    replace_file(text.file.output, text_with_kept_marks(text, false), text.file.source.c_str());
  CString list(lw_name_.c_str());
  appendext(list, "LW");
  const std::string report = std::string(list.str()) + ".check";
  replace_file(report, report_of(state.taken_back), nullptr);
  note_checked(state.taken_back.size(), record_.marks, report.c_str());
}
