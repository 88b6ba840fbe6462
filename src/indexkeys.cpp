#include "indexkeys.h"

#include <string>

#include "czechkey.h"
#include "idxentry.h"
#include "idxtext.h"
#include "low.h"
#include "messages.h"
#include "replacement.h"
#include "textstream.h"

// The style prints the group level as \zorvengroup{LETTER}, a space and the letter
// in bold unless the book defines it, and the levels below it as the items of the
// index; under plain TeX, where there is no theindex environment, it defines those
// in a group of its own. makeindex's own group skip is left out, as the headings
// give the space.
const char kGroupStyle[] =
    "% The makeindex style of ZORVEN's letter groups: the first level is the group.\n"
    "preamble\n"
    "\"\\\\ifx\\\\zorvengroup\\\\undefined\n"
    "  \\\\def\\\\zorvengroup#1{\\\\par\\\\ifx\\\\indexspace\\\\undefined\\\\bigskip\\\\else\\\\indexspace\\\\fi\n"
    "    \\\\noindent{\\\\bf #1}\\\\par\\\\nobreak}\n"
    "\\\\fi\n"
    "\\\\ifx\\\\documentclass\\\\undefined\n"
    "  \\\\begingroup\\\\parindent=0pt\n"
    "  \\\\def\\\\item{\\\\par\\\\hangindent=2em }\n"
    "  \\\\def\\\\subitem{\\\\par\\\\hangindent=3em \\\\hskip1em }\n"
    "  \\\\def\\\\subsubitem{\\\\par\\\\hangindent=4em \\\\hskip2em }\n"
    "\\\\else\n"
    "  \\\\begin{theindex}\n"
    "\\\\fi\n\"\n"
    "postamble\n"
    "\"\\n\\n\\\\ifx\\\\documentclass\\\\undefined \\\\par\\\\endgroup \\\\else \\\\end{theindex}\\\\fi\\n\"\n"
    "group_skip \"\"\n"
    "headings_flag 0\n"
    "item_0 \"\\n\\n\\\\zorvengroup\"\n"
    "item_1 \"\\n  \\\\item \"\n"
    "item_01 \"\\n  \\\\item \"\n"
    "item_x1 \"\\n  \\\\item \"\n"
    "item_2 \"\\n    \\\\subitem \"\n"
    "item_12 \"\\n    \\\\subitem \"\n"
    "item_x2 \"\\n    \\\\subitem \"\n"
    "delim_0 \"\"\n";

namespace {

// Keys the lines of one index file; its buffers keep their blocks from line to line.
class Keyer {
 public:
  explicit Keyer(const IndexKeySettings& settings) : settings_(settings) {}

  /// The keyed form of `line`, valid until the next call.
  const std::string& key_line(std::string_view line, unsigned long& ungrouped) {
    keyed_.clear();
    if (!parse_index_line(line, entry_)) return keyed_.assign(line.data(), line.size());
    const bool grouped = settings_.letter_groups && entry_.levels.size() < kMostLevels;
    if (settings_.letter_groups && !grouped) ++ungrouped;
    if (grouped) make_group(entry_.levels.front());
    for (std::size_t i = 0; i < entry_.levels.size(); ++i) key_level(entry_.levels[i], keys_[i]);
    append_index_line(entry_, keyed_, grouped ? &group_ : nullptr);
    return keyed_;
  }

 private:
  static std::string_view source_of(const IndexLevel& level) { return level.has_sort ? level.sort : level.text; }

  // Gives the level the key of its sort part or text, held in `key`.
  void key_level(IndexLevel& level, std::string& key) {
    const std::string_view source = source_of(level);
    if (source.empty() || (level.has_sort && !braces_balance(level.sort))) return;
    decode_entry_text(source, settings_.utf8, decoded_);
    make_czech_key(decoded_, key, scratch_);
    if (!level.has_sort && key == level.text) return;
    level.sort = key;
    level.has_sort = true;
  }

  // The group level of an entry whose first level is `first`, before it is keyed.
  void make_group(const IndexLevel& first) {
    decode_entry_text(source_of(first), settings_.utf8, decoded_);
    LetterGroup group = letter_group(decoded_);
    group_key_ = std::move(group.key);
    group_text_ = "{" + group.heading + "}";
    group_.has_sort = true;
    group_.sort = group_key_;
    group_.text = group_text_;
  }

  const IndexKeySettings& settings_;
  IndexEntry entry_;
  IndexLevel group_;
  std::string group_key_;
  std::string group_text_;
  std::string decoded_;
  std::string keys_[kMostLevels];
  KeyScratch scratch_;
  std::string keyed_;
};

// Reads one line, without its line feed, into `line`: false at the end of the input.
// `ended` tells whether a line feed ended it.
bool next_line(InFile& in, std::string& line, bool& ended) {
  char chunk[4096];
  line.clear();
  std::size_t got;
  while ((got = in.read_line(chunk, sizeof chunk)) == sizeof chunk) line.append(chunk, got);
  line.append(chunk, got);
  ended = in.get() == '\n';
  return ended || !line.empty();
}

void write_style(const CString& index_name) {
  CString name(index_name);
  changeext(name, kStyleExtension);
  Replacement style;
  if (!style.begin(name.str())) fail_open_output(name.str());
  say("Writing index style to file ", name.str(), "\n");
  style.out().write(kGroupStyle);
  if (!style.commit()) fail_close_output(name.str());
}

void warn_ungrouped(const char* name, unsigned long count) {
  if (count == 0) return;
  const std::string text = "Warning: " + std::string(name) + ": " + std::to_string(count) +
                           (count == 1 ? " entry has" : " entries have") +
                           " three levels already and got no letter group.\n";
  say(text.c_str());
}

}  // namespace

std::string keyed_line(std::string_view line, const IndexKeySettings& settings, unsigned long& ungrouped) {
  return Keyer(settings).key_line(line, ungrouped);
}

void add_index_keys(const char* typed, const IndexKeySettings& settings) {
  CString name(typed);
  appendext(name, "idx");
  CString keyed_name(name);
  changeext(keyed_name, settings.extension);
  InFile in;
  if (!in.open(name.str())) fail_open_read(name.str());
  Replacement keyed;
  if (!keyed.begin(keyed_name.str())) fail_open_output(keyed_name.str());
  keyed.mode_from(name.str());
  say("Processing file ", name.str(), "\n    and writing results into ");
  say(keyed_name.str(), "\n");
  std::string line;
  bool ended;
  unsigned long ungrouped = 0;
  Keyer keyer(settings);
  while (next_line(in, line, ended)) {
    const std::string& out = keyer.key_line(line, ungrouped);
    keyed.out().put_bytes(out.data(), out.size());
    if (ended) keyed.out().put('\n');
  }
  if (in.bad()) fail_read();
  warn_dropped(name.str(), in.lone_carriage_returns(), in.cut_at());
  if (!keyed.commit()) fail_close_output(keyed_name.str());
  if (settings.letter_groups) write_style(name);
  warn_ungrouped(name.str(), ungrouped);
}
