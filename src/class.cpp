#include "class.h"

#include <algorithm>
#include <cstring>

namespace {

// The one work area in which the LW reader holds a line and the scanner assembles
// a word; the two never use it at the same time. It grows to the longest line or
// word met, so neither is ever cut.
class WorkArea {
 public:
  char* bytes() { return bytes_; }
  /// Makes room for at least `size` bytes, keeping the first `used`.
  void reserve(std::size_t size) {
    if (size <= capacity_) return;
    std::size_t grown = capacity_ ? capacity_ : 128;
    while (grown < size) grown *= 2;
    char* moved = static_cast<char*>(reallocate(bytes_, grown));
    if (!moved) fail_memory();
    bytes_ = moved;
    capacity_ = grown;
  }
  std::size_t capacity() const { return capacity_; }

 private:
  char* bytes_ = nullptr;
  std::size_t capacity_ = 0;
};

WorkArea work;

inline unsigned char byte_at(const char* p) { return static_cast<unsigned char>(*p); }

}  // namespace

// ---------------------------------------------------------------------------
// CString

CString::CString(const char* text) {
  if (text && *text) hold_copy(text, std::strlen(text) + 1);
}

CString::CString(const CString& other) : String() {
  if (other.length) hold_copy(other.text, other.length);
}

CString::~CString() { release(text); }

void CString::hold_copy(const char* source, std::size_t size) {
  text = static_cast<char*>(allocate(size));
  if (!text) fail_memory();
  length = size;
  std::memcpy(text, source, size);
}

CString& CString::operator=(const char* source) {
  if (source == text) return *this;
  std::size_t size = std::strlen(source) + 1;
  if (size != length) {
    release(text);
    text = nullptr;
    length = 0;
    text = static_cast<char*>(allocate(size));
    if (!text) fail_memory();
    length = size;
  }
  std::memcpy(text, source, size);
  return *this;
}

int CString::isEqual(const Object& other) const {
  return compare(str(), static_cast<const String&>(other).str()) == 0;
}

int CString::isLessThan(const Object& other) const {
  return compare(str(), static_cast<const String&>(other).str()) < 0;
}

// ---------------------------------------------------------------------------
// Entry

namespace {

const CString no_index_form;

}  // namespace

// Most entries have no index form; they share one empty string instead of holding
// one each, which saves a string object and its text's block for every such word.
Entry::Entry() : key(&make<CString>("")), indexform(nullptr) {}

Entry::Entry(const Entry& other)
    : Sortable(other),
      key(&make<CString>(*other.key)),
      indexform(other.indexform ? &make<CString>(*other.indexform) : nullptr) {}

Entry::~Entry() {
  delete key;
  delete indexform;
}

const CString& Entry::getindexform() const { return indexform ? *indexform : no_index_form; }

void Entry::set_index_form(const char* form) {
  if (!*form) {
    delete indexform;
    indexform = nullptr;
  } else if (indexform) {
    *indexform = form;
  } else {
    indexform = &make<CString>(form);
  }
}

int Entry::isEqual(const Object& other) const {
  return key->isEqual(*static_cast<const Entry&>(other).key);
}

int Entry::isLessThan(const Object& other) const {
  return key->isLessThan(*static_cast<const Entry&>(other).key);
}

void Entry::setkey(const char* word) {
  *key = word;
  set_index_form("");
}

// An LW file line as written: the key, three blanks, the index form (nothing when
// the entry has none), a line feed. The file is this header line, one such line per
// entry in the list's order, and the trailer line.
void Entry::printOn(OutFile& out) const {
  printKeyOn(out);
  out.write("   ");
  getindexform().printOn(out);
  out.put('\n');
}

void Entry::printKeyOn(OutFile& out) const {
  if (use_utf8)
    write_utf8(out, key->str());
  else
    key->printOn(out);
}

namespace {

// The character at `p` of a NUL-terminated line: its internal byte (0 at the end)
// and its length in bytes.
unsigned char character_at(const char* p, std::size_t& length) {
  if (!use_utf8) {
    length = 1;
    return byte_at(p);
  }
  return decode_utf8(reinterpret_cast<const unsigned char*>(p), 4, length);
}

// Reads one line, however long, into the work area, NUL-terminated; the line feed
// is consumed. False at the end of the file when no byte of a line was left; a last
// line without a line feed is a line like any other.
bool read_line(InFile& in) {
  std::size_t used = 0;
  for (;;) {
    work.reserve(used + 1);
    std::size_t room = work.capacity() - used - 1;
    std::size_t got = in.read_line(work.bytes() + used, room);
    used += got;
    if (got < room) break;
    work.reserve(used + 2);
  }
  if (in.bad()) fail_read();
  work.bytes()[used] = '\0';
  if (used == 0 && !in.good()) return false;
  in.skip();
  return true;
}

}  // namespace

bool read_phrase_keys = false;

namespace {

// Copies the run of letters at `p` to `to` (never ahead of `p`), in the internal
// form; both move past it. The number of letters.
std::size_t take_letters(const char*& p, char*& to) {
  std::size_t letters = 0;
  std::size_t length;
  for (unsigned char c; (c = character_at(p, length)) && isletter(c); p += length, ++letters)
    *to++ = static_cast<char>(c);
  return letters;
}

// The number of letters in the run at `p`, which moves past it.
std::size_t skip_letters(const char*& p) {
  std::size_t letters = 0;
  std::size_t length;
  for (unsigned char c; (c = character_at(p, length)) && isletter(c); p += length) ++letters;
  return letters;
}

// The key at `p` has its first run of letters up to `key_end` already; a phrase key
// goes on with further runs, each after a single tie. When every tie of the token
// stands between two runs, the phrase is copied on and `p` and `key_end` move past
// it; a token with a tie at its end or two in a row keeps only its first run.
void take_phrase_key(const char*& p, char*& key_end) {
  for (const char* end = p; *end == kTie;) {
    ++end;
    if (skip_letters(end) == 0) return;  // a tie at the token's end, or two in a row
  }
  while (*p == kTie) {
    *key_end++ = *p++;
    take_letters(p, key_end);
  }
}

// True when the line at `p`, which gives no key, holds a letter anywhere and does
// not read as a comment behind tabs and blanks: the author meant an entry there.
bool holds_letters_not_commented(const char* p) {
  const char* first = p;
  while (*first == ' ' || *first == '\t') ++first;
  if (*first == '%') return false;
  for (std::size_t length; *p; p += length)
    if (isletter(character_at(p, length))) return true;
  return false;
}

// True when bytes above 0x20 follow the blanks and tabs at `p`.
bool has_form_after_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return byte_at(p) > 0x20;
}

void count_unread(unsigned long& count, unsigned long& first, const unsigned long* lines) {
  if (count++ == 0) first = lines ? *lines : 0;
}

}  // namespace

// The reader is lenient, since authors edit the file by hand. On each line:
// leading blanks (0x20 only) are skipped; a '%' then makes the line a comment; else
// the key is the longest run of letters (by the active letter test) starting there,
// with read_phrase_keys a phrase of such runs joined by single ties,
// and a line without one gives no entry; the rest of that token (bytes above 0x20)
// is skipped, then blanks; the index form is the next run of bytes above 0x20,
// possibly empty; the rest of the line is ignored. Under -u the letters of the key
// are UTF-8 characters, turned into the internal form in place (never longer),
// while the index form keeps its bytes.
int Entry::read(InFile& in, unsigned long* lines, Unread* unread) {
  while (read_line(in)) {
    if (lines) ++*lines;
    char* p = work.bytes();
    while (*p == ' ') ++p;
    if (*p == '%') continue;
    char* key_start = p;
    char* key_end = p;
    const char* at = p;
    if (take_letters(at, key_end) == 0) {
      if (unread && holds_letters_not_commented(p))
        count_unread(unread->without_entry, unread->first_without_entry, lines);
      continue;
    }
    if (read_phrase_keys) take_phrase_key(at, key_end);
    p += at - p;
    while (byte_at(p) > 0x20) ++p;
    while (*p == ' ') ++p;
    if (unread && *p == '\t' && has_form_after_blanks(p))
      count_unread(unread->forms_after_tab, unread->first_form_after_tab, lines);
    char* form_start = p;
    while (byte_at(p) > 0x20) ++p;
    *p = '\0';
    *key_end = '\0';
    *key = key_start;
    set_index_form(form_start);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// TString

namespace {

inline bool is_white_space(int c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int TString::getch_utf8() {
  std::size_t length;
  int next = peekch(length);
  if (next < 0) return getcpy();  // the end of the input or an error, as getcpy sees it
  for (std::size_t i = 0; i < length; ++i) getcpy();
  return next;
}

int TString::peekch(std::size_t& length) {
  length = 1;
  int next = in->peek();
  if (next < 0x80 || !use_utf8) return next;
  const unsigned char* bytes;
  std::size_t available = in->peek_bytes(bytes, 4);
  return available ? decode_utf8(bytes, available, length) : -1;
}

namespace {

enum ByteClass : unsigned char { kPassedOver, kLetter, kCommentMark, kEscape };

// The class of every byte under the active letter test, made again when the test
// changes (the tests switch between the rules).
const ByteClass* byte_classes() {
  static ByteClass classes[256];
  static LetterTest made_for = nullptr;
  if (made_for != isletter) {
    for (int c = 0; c < 256; ++c) {
      if (is_white_space(c))
        classes[c] = kPassedOver;
      else if (c == '%')
        classes[c] = kCommentMark;
      else if (c == '\\')
        classes[c] = kEscape;
      else
        classes[c] = is_word_letter(c) ? kLetter : kPassedOver;
    }
    made_for = isletter;
  }
  return classes;
}

}  // namespace

void TString::Cursor::skip_letters_in_block() {
  const ByteClass* classes = byte_classes();
  while (at < end && classes[byte_at(at)] == kLetter) ++at;
}

void TString::Cursor::skip_letters() {
  do skip_letters_in_block(); while (at == end && more());
}

// Reading more moves the input's buffer, so what was put later is put first.
bool TString::Cursor::read_more() {
  pass_on();
  if (out_ && in_.used_up()) {
    out_->put_deferred();
    if (out_->bad()) fail_write();
  }
  std::size_t count = in_.buffered(from);
  at = from;
  end = from + count;
  return count != 0;
}

// Which of the next (up to) 64 bytes are letters, and which open a comment or a
// control sequence: one bit per byte, so that the start and the end of a word are
// found with one count of zero bits each, not with a test per byte. They hold for the
// bytes of one fill of the input's buffer.
void TString::ByteMasks::make(const char* from, const char* end, std::uint64_t fill) {
  // Per byte: bit 0 for a letter, bit 32 for '%' or '\', so that one sum of shifted
  // values takes 32 bytes into both masks at once; shifted[k] holds them shifted up
  // by k, so that four bytes at a time cost no shift of their own.
  static std::uint64_t shifted[4][256];
  static LetterTest made_for = nullptr;
  if (made_for != isletter) {
    const ByteClass* classes = byte_classes();
    for (int c = 0; c < 256; ++c) {
      std::uint64_t bits =
          classes[c] == kLetter ? 1 : classes[c] == kPassedOver ? 0 : std::uint64_t{1} << 32;
      for (int k = 0; k < 4; ++k) shifted[k][c] = bits << k;
    }
    made_for = isletter;
  }
  // From the last byte to the first, each shifting the later ones up.
  auto masks_of = [](const char* bytes, std::size_t n) {
    const std::uint64_t* bits = shifted[0];
    std::uint64_t both = 0;
    if (n == 32) {
      for (std::size_t j = 32; j > 0; j -= 4)
        both = both << 4 | shifted[3][byte_at(bytes + j - 1)] | shifted[2][byte_at(bytes + j - 2)] |
               shifted[1][byte_at(bytes + j - 3)] | bits[byte_at(bytes + j - 4)];
    } else {
      for (std::size_t j = n; j-- > 0;) both = both << 1 | bits[byte_at(bytes + j)];
    }
    return both;
  };
  base = from;
  count = std::min<std::size_t>(64, static_cast<std::size_t>(end - from));
  filled = fill;
  std::uint64_t low = masks_of(from, std::min<std::size_t>(32, count));
  std::uint64_t high = count > 32 ? masks_of(from + 32, count - 32) : 0;
  letters = (low & 0xFFFFFFFFu) | high << 32;
  specials = low >> 32 | (high >> 32) << 32;
}

// The byte classes of a TeX text: white space (9 to 13 and the blank) is passed
// over; '%' met first in a scan step opens a comment to the end of the line; '\'
// met first opens a control sequence, whose name is passed over; a run of letters
// is a word; every other byte, the zero byte included, is passed over. Every byte
// read goes to `out`; the byte after a word is only peeked at, so that when a word
// is returned the output, as any later write to it sees it, ends with its last letter.
int TString::getword_in_blocks() {
  Cursor cursor(*in, out, scanned_);
  return next_word(cursor);
}

int TString::next_word(Cursor& cursor) {
  for (;;) {
    if (!cursor.more()) {
      if (in->bad()) fail_read();
      return 0;
    }
    const char* at = cursor.at;
    if (!masks_.cover(at, in->fill_mark())) masks_.make(at, cursor.end, in->fill_mark());
    std::size_t offset = static_cast<std::size_t>(at - masks_.base);
    std::uint64_t ahead = (masks_.letters | masks_.specials) >> offset;
    if (!ahead) {  // nothing but bytes passed over up to the masks' end
      cursor.at = masks_.base + masks_.count;
      continue;
    }
    offset += static_cast<std::size_t>(__builtin_ctzll(ahead));
    cursor.at = at = masks_.base + offset;
    if (masks_.specials >> offset & 1) {
      pass_special(cursor);
      continue;
    }
    // A word: it ends at the first byte that is no letter, within the masks or after.
    // One that runs to the masks' end gets masks of its own when more bytes are in
    // the buffer, so that it and the words behind it are found within them.
    std::uint64_t after = ~(masks_.letters >> offset);
    std::size_t length = after ? static_cast<std::size_t>(__builtin_ctzll(after)) : 64;
    if (offset + length >= masks_.count && offset > 0 && masks_.base + masks_.count < cursor.end) {
      masks_.make(at, cursor.end, in->fill_mark());
      continue;
    }
    if (offset + length < masks_.count) {
      if (length < kSmallestBlock && room_ >= kSmallestBlock && at + kSmallestBlock <= cursor.end) {
        std::memcpy(text, at, kSmallestBlock);  // a fixed size copies fastest
        text[length] = '\0';
        this->length = length + 1;
      } else {
        hold_word(at, length);
      }
      cursor.at = at + length;
    } else {
      take_word(cursor);
    }
    cursor.pass_on();
    return 1;
  }
}

// A comment runs up to and including the line feed; a control symbol is the '\'
// and the next byte, a control word the '\', its letters and the byte that ends them.
void TString::pass_special(Cursor& cursor) {
  const ByteClass* classes = byte_classes();
  if (classes[byte_at(cursor.at)] == kCommentMark) {
    for (++cursor.at;;) {
      const void* line_feed =
          std::memchr(cursor.at, '\n', static_cast<std::size_t>(cursor.end - cursor.at));
      if (line_feed) {
        cursor.at = static_cast<const char*>(line_feed) + 1;
        return;
      }
      cursor.at = cursor.end;
      if (!cursor.more()) return;
    }
  }
  ++cursor.at;
  if (!cursor.more()) return;
  if (classes[byte_at(cursor.at++)] != kLetter) return;
  cursor.skip_letters();
  if (cursor.more()) ++cursor.at;
}

// The word is taken from the input's buffer, or gathered in the work area when it
// runs on into the next block.
void TString::take_word(Cursor& cursor) {
  const char* start = cursor.at;
  cursor.skip_letters_in_block();
  if (cursor.at < cursor.end) {
    hold_word(start, static_cast<std::size_t>(cursor.at - start));
    return;
  }
  std::size_t used = 0;
  for (;;) {
    std::size_t count = static_cast<std::size_t>(cursor.at - start);
    work.reserve(used + count + 1);
    std::memcpy(work.bytes() + used, start, count);
    used += count;
    if (cursor.at < cursor.end || !cursor.more()) break;
    start = cursor.at;
    cursor.skip_letters_in_block();
  }
  hold_word(work.bytes(), used);
}

// Words of any length follow each other, so the block is kept while they fit; it is
// replaced only by a larger one.
void TString::hold_word(const char* bytes, std::size_t count) {
  if (count + 1 > room_) {
    release(text);
    text = nullptr;
    length = room_ = 0;
    std::size_t size = std::max(count + 1, kSmallestBlock);
    text = static_cast<char*>(allocate(size));
    if (!text) fail_memory();
    room_ = size;
  }
  std::memmove(text, bytes, count);
  text[count] = '\0';
  length = count + 1;
}

int TString::getword_by_characters() {
  if (out) out->put_deferred();  // reading on may move the bytes put later
  scanned_ = Scanned{};
  int current = 0;
  for (;;) {
    if (in->bad()) fail_read();
    if (current == -1) return 0;
    do current = getch(); while (is_white_space(current));
    if (current == '%') {
      skip_comment();
    } else if (current == '\\') {
      current = skip_control_sequence();
    } else if (is_word_letter(current)) {
      take_word_by_characters(current);
      return 1;
    }
  }
}

// Everything up to and including the line feed belongs to the comment.
void TString::skip_comment() {
  int c;
  do c = getcpy(); while (c != '\n' && in->good());
}

// A control symbol is the '\' and one character of any kind; a control word is the '\'
// and a run of letters, and the byte that ends it is consumed unexamined, so that a
// '%' or '\' there opens nothing. Returns the last byte read (-1 at the end).
int TString::skip_control_sequence() {
  int c = getch();
  if (!is_word_letter(c)) return c;
  do c = getch(); while (is_word_letter(c));
  return c;
}

void TString::take_word_by_characters(int first_letter) {
  std::size_t used = 0;
  work.reserve(2);
  char* buffer = work.bytes();
  buffer[used++] = static_cast<char>(first_letter);
  std::size_t length;
  for (int next = peekch(length); is_word_letter(next); next = peekch(length)) {
    if (used + 1 == work.capacity()) {
      work.reserve(used + 2);
      buffer = work.bytes();
    }
    buffer[used++] = static_cast<char>(next);
    for (std::size_t i = 0; i < length; ++i) getcpy();
  }
  buffer[used] = '\0';
  *this = buffer;
}
