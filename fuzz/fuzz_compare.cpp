// Fuzz target of the word comparison (`compare`, as chosen by initcs()).
//
// The payload is split at its zero bytes into up to three pieces (without a zero
// byte: into two halves); of each piece only the letter bytes by the active letter
// test are kept, since the tool compares only words. Checks, for every pair of the
// words a, b:
//   - compare(a, a) == 0;
//   - sign(compare(a, b)) == -sign(compare(b, a));
//   - (compare(a, b) == 0) agrees with CString(a).isEqual(CString(b)), and with the
//     model of equality in fuzz_support.h (equal bytes once CH is spelled Ch under
//     Czech rules; equal bytes under English rules);
//   - under English rules the sign is that of the unsigned byte order;
// and for three words, that the order is transitive (a <= b and b <= c give
// a <= c, and a < b <= c gives a < c), which the sorted list's binary search needs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "class.h"
#include "fuzz_support.h"

namespace {

int sign(int value) { return (value > 0) - (value < 0); }

int order(const std::string& a, const std::string& b) { return sign(compare(a.c_str(), b.c_str())); }

std::string letters_of(const std::string& piece) {
  std::string word;
  for (char c : piece)
    if (fuzz::is_letter_byte(static_cast<unsigned char>(c))) word += c;
  return word;
}

void check_pair(const std::string& a, const std::string& b) {
  const int ab = order(a, b);
  FUZZ_CHECK(ab == -order(b, a));
  const CString ca(a.c_str());
  const CString cb(b.c_str());
  FUZZ_CHECK((ab == 0) == (ca.isEqual(cb) != 0));
  FUZZ_CHECK((ab == 0) == (fuzz::canonical(a) == fuzz::canonical(b)));
  FUZZ_CHECK((ab < 0) == (ca.isLessThan(cb) != 0));
  if (!use_czech) FUZZ_CHECK(ab == sign(std::strcmp(a.c_str(), b.c_str())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Mode mode;
  std::string payload;
  if (!fuzz::split_input(data, size, mode, payload)) return 0;
  fuzz::apply_rules(mode.czech, false);

  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t zero; pieces.size() < 2 && (zero = payload.find('\0', start)) != std::string::npos;
       start = zero + 1)
    pieces.push_back(payload.substr(start, zero - start));
  pieces.push_back(payload.substr(start));
  if (pieces.size() == 1) {
    const std::string whole = pieces[0];
    pieces = {whole.substr(0, whole.size() / 2), whole.substr(whole.size() / 2)};
  }

  std::vector<std::string> words;
  for (const std::string& piece : pieces) words.push_back(letters_of(piece));

  for (const std::string& word : words) FUZZ_CHECK(order(word, word) == 0);
  for (std::size_t i = 0; i < words.size(); ++i)
    for (std::size_t j = i + 1; j < words.size(); ++j) check_pair(words[i], words[j]);

  if (words.size() == 3) {
    // Every ordering of the three, so that each chain a, b, c is tried.
    const int orderings[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& o : orderings) {
      const std::string& a = words[o[0]];
      const std::string& b = words[o[1]];
      const std::string& c = words[o[2]];
      const int ab = order(a, b);
      const int bc = order(b, c);
      if (ab <= 0 && bc <= 0) FUZZ_CHECK(order(a, c) <= 0);
      if (ab < 0 && bc <= 0) FUZZ_CHECK(order(a, c) < 0);
      if (ab <= 0 && bc < 0) FUZZ_CHECK(order(a, c) < 0);
    }
  }
  return 0;
}
