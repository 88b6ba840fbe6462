#include "idxentry.h"

#include "charclass.h"

namespace {

constexpr char kCommand[] = "\\indexentry";
constexpr char kQuote = '"';
constexpr char kEscape = '\\';
constexpr char kLevel = '!';
constexpr char kActual = '@';
constexpr char kEncap = '|';

std::size_t skip_blanks(std::string_view line, std::size_t at) {
  while (at < line.size() && is_blank(line[at])) ++at;
  return at;
}

// Where the brace that closes the one before `at` stands, or npos; quoted and
// escaped braces are not counted.
std::size_t closing_brace(std::string_view line, std::size_t at) {
  int depth = 1;
  for (; at < line.size(); ++at) {
    const char c = line[at];
    if (c == kQuote || c == kEscape) {
      ++at;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return at;
    }
  }
  return std::string_view::npos;
}

bool is_special(char c) { return c == kQuote || c == kEscape || c == kLevel || c == kActual || c == kEncap; }

// Splits the entry's bytes into levels and the encapsulator; false when makeindex
// would refuse them. A part runs from its first byte to the special byte that ends
// it, so it is one view of the entry.
bool split_entry(std::string_view entry, IndexEntry& result) {
  result.levels.clear();
  result.encapsulator = {};
  IndexLevel level;
  std::size_t start = 0;  // of the part under way
  std::size_t at = 0;
  for (; at < entry.size(); ++at) {
    const char c = entry[at];
    if (!is_special(c)) continue;
    if (c == kQuote || c == kEscape) {
      if (at + 1 < entry.size()) ++at;
    } else if (c == kActual) {
      if (level.has_sort) return false;
      level.has_sort = true;
      level.sort = entry.substr(start, at - start);
      start = at + 1;
    } else if (c == kLevel) {
      if (result.levels.size() + 1 == kMostLevels) return false;
      level.text = entry.substr(start, at - start);
      result.levels.push_back(level);
      level = IndexLevel();
      start = at + 1;
    } else {  // the encapsulator
      result.encapsulator = entry.substr(at);
      break;
    }
  }
  level.text = entry.substr(start, at - start);
  result.levels.push_back(level);
  return true;
}

void append_level(const IndexLevel& level, std::string& line) {
  if (level.has_sort) (line += level.sort) += kActual;
  line += level.text;
}

}  // namespace

bool braces_balance(std::string_view part) {
  long depth = 0;
  for (std::size_t at = 0; at < part.size(); ++at) {
    const char c = part[at];
    if (c == kQuote || c == kEscape)
      ++at;
    else if (c == '{')
      ++depth;
    else if (c == '}' && --depth < 0)
      return false;
  }
  return depth == 0;
}

bool parse_index_line(std::string_view line, IndexEntry& entry) {
  std::size_t at = skip_blanks(line, 0);
  if (line.substr(at, sizeof kCommand - 1) != kCommand) return false;
  at = skip_blanks(line, at + sizeof kCommand - 1);
  if (at == line.size() || line[at] != '{') return false;
  const std::size_t open = at;
  const std::size_t close = closing_brace(line, open + 1);
  if (close == std::string_view::npos) return false;
  entry.before = line.substr(0, open + 1);
  entry.after = line.substr(close);
  return split_entry(line.substr(open + 1, close - open - 1), entry);
}

void append_index_line(const IndexEntry& entry, std::string& line, const IndexLevel* first) {
  line += entry.before;
  if (first) {
    append_level(*first, line);
    line += kLevel;
  }
  for (std::size_t i = 0; i < entry.levels.size(); ++i) {
    if (i) line += kLevel;
    append_level(entry.levels[i], line);
  }
  (line += entry.encapsulator) += entry.after;
}
