// Fuzz target of the command i's keying of one index line (keyed_line).
//
// The first byte chooses UTF-8 or 8-bit letters and letter groups; the rest is the
// line. Checks that a line that is no entry comes back unchanged; that an entry
// comes back as an entry with the same texts and encapsulator, one more level when
// it got a group, and at every level a key of small letters, digits, '.' and '/'
// (or its own text); and that keying the line again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "idxentry.h"
#include "indexkeys.h"

namespace {

bool is_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '/')) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  IndexKeySettings settings;
  settings.utf8 = data[0] & 1;
  settings.letter_groups = data[0] & 2;
  std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (line.find('\n') != std::string::npos) line.resize(line.find('\n'));
  unsigned long ungrouped = 0;
  const std::string keyed = keyed_line(line, settings, ungrouped);
  FUZZ_CHECK(keyed == keyed_line(line, settings, ungrouped));
  IndexEntry before;
  if (!parse_index_line(line, before)) {
    FUZZ_CHECK(keyed == line);
    return 0;
  }
  IndexEntry after;
  FUZZ_CHECK(parse_index_line(keyed, after));
  const std::size_t added = settings.letter_groups && before.levels.size() < kMostLevels ? 1 : 0;
  FUZZ_CHECK(after.levels.size() == before.levels.size() + added);
  FUZZ_CHECK(after.encapsulator == before.encapsulator);
  for (std::size_t i = 0; i < before.levels.size(); ++i) {
    const IndexLevel& level = after.levels[i + added];
    FUZZ_CHECK(level.text == before.levels[i].text);
    FUZZ_CHECK(!level.has_sort || is_key(level.sort) || level.sort == before.levels[i].sort);
  }
  return 0;
}
