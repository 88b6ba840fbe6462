// Czech texts in the ISO-8859-2 code page, for the tests of -2.
#ifndef ZORVEN_TESTS_LATIN2_TEXTS_H_
#define ZORVEN_TESTS_LATIN2_TEXTS_H_

#include <map>
#include <string>

/// A UTF-8 text with its Czech letters in ISO-8859-2 bytes; every other byte as it is.
inline std::string to_latin2(const std::string& utf8) {
  static const std::map<std::string, char> kLatin2 = {
      {"á", '\xE1'}, {"č", '\xE8'}, {"ď", '\xEF'}, {"é", '\xE9'}, {"ě", '\xEC'}, {"í", '\xED'},
      {"ň", '\xF2'}, {"ó", '\xF3'}, {"ř", '\xF8'}, {"š", '\xB9'}, {"ť", '\xBB'}, {"ú", '\xFA'},
      {"ů", '\xF9'}, {"ý", '\xFD'}, {"ž", '\xBE'}, {"Á", '\xC1'}, {"Č", '\xC8'}, {"Ď", '\xCF'},
      {"É", '\xC9'}, {"Ě", '\xCC'}, {"Í", '\xCD'}, {"Ň", '\xD2'}, {"Ó", '\xD3'}, {"Ř", '\xD8'},
      {"Š", '\xA9'}, {"Ť", '\xAB'}, {"Ú", '\xDA'}, {"Ů", '\xD9'}, {"Ž", '\xAE'}};
  std::string converted;
  for (std::size_t i = 0; i < utf8.size();) {
    auto letter = kLatin2.find(utf8.substr(i, 2));
    if (static_cast<unsigned char>(utf8[i]) < 0x80 || letter == kLatin2.end()) {
      converted += utf8[i++];
    } else {
      converted += letter->second;
      i += 2;
    }
  }
  return converted;
}

#endif  // ZORVEN_TESTS_LATIN2_TEXTS_H_
