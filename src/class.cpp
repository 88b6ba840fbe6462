#include "class.h"

#include <algorithm>
#include <cstring>
#include <new>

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

TString::~TString() { delete reading_; }

TString::Reading& TString::reading() {
  if (!reading_) {
    reading_ = new (std::nothrow) Reading(*in, out);
    if (!reading_) fail_memory();
  }
  return *reading_;
}

int TString::getword() {
  if (!in) return 0;
  Reading& current = reading();
  const Token word = current.lexer.next_word();
  if (word.kind == TokenKind::kEnd) {
    if (in->bad()) fail_read();
    return 0;
  }
  hold(word, current.lexer.letters(word), current.lexer);
  current.splicer.pass_to(current.lexer.here());
  return 1;
}

// Words of any length follow each other, so the block is kept while they fit; it is
// replaced only by a larger one.
void TString::make_room(std::size_t size) {
  if (size <= room_ && room_ >= kSmallestBlock) return;
  release(text);
  text = nullptr;
  length = room_ = 0;
  size = std::max(size, kSmallestBlock);
  text = static_cast<char*>(allocate(size));
  if (!text) fail_memory();
  room_ = size;
}
