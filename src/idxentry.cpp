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

// Splits the entry's bytes into levels and the encapsulator; false when makeindex
// would refuse them.
bool split_entry(std::string_view entry, IndexEntry& result) {
  IndexLevel level;
  std::string* part = &level.text;
  for (std::size_t at = 0; at < entry.size(); ++at) {
    const char c = entry[at];
    if ((c == kQuote || c == kEscape) && at + 1 < entry.size()) {
      *part += c;
      *part += entry[++at];
    } else if (c == kActual) {
      if (level.has_sort) return false;
      level.has_sort = true;
      level.sort = std::move(level.text);
      level.text.clear();
    } else if (c == kLevel) {
      if (result.levels.size() + 1 == kMostLevels) return false;
      result.levels.push_back(std::move(level));
      level = IndexLevel();
    } else if (c == kEncap) {
      result.encapsulator = std::string(entry.substr(at));
      break;
    } else {
      *part += c;
    }
  }
  result.levels.push_back(std::move(level));
  return true;
}

}  // namespace

std::optional<IndexEntry> parse_index_line(std::string_view line) {
  std::size_t at = skip_blanks(line, 0);
  if (line.substr(at, sizeof kCommand - 1) != kCommand) return std::nullopt;
  at = skip_blanks(line, at + sizeof kCommand - 1);
  if (at == line.size() || line[at] != '{') return std::nullopt;
  const std::size_t open = at;
  const std::size_t close = closing_brace(line, open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  IndexEntry entry;
  entry.before = std::string(line.substr(0, open + 1));
  entry.after = std::string(line.substr(close));
  if (!split_entry(line.substr(open + 1, close - open - 1), entry)) return std::nullopt;
  return entry;
}

std::string index_line(const IndexEntry& entry) {
  std::string line = entry.before;
  for (std::size_t i = 0; i < entry.levels.size(); ++i) {
    if (i) line += kLevel;
    const IndexLevel& level = entry.levels[i];
    if (level.has_sort) line += level.sort + kActual;
    line += level.text;
  }
  return line + entry.encapsulator + entry.after;
}
