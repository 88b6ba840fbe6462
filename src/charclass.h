// Classes of ASCII bytes, as TeX's syntax, the rules file and the command line are
// read by them; shared by every reader of those. Which bytes are letters of words is
// the collation's to say (csort.h: isletter, is_word_letter).
#ifndef ZORVEN_CHARCLASS_H_
#define ZORVEN_CHARCLASS_H_

inline bool is_ascii_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
/// A blank or a tab.
inline bool is_blank(int c) { return c == ' ' || c == '\t'; }
/// TeX's white space: blanks, tabs, line feeds, vertical tabs and form feeds.
inline bool is_white(int c) { return is_blank(c) || c == '\n' || c == '\v' || c == '\f'; }
/// The lower-case form of an ASCII capital; any other byte unchanged.
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

#endif  // ZORVEN_CHARCLASS_H_
