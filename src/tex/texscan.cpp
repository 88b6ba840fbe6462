#include "tex/texscan.h"

#include <algorithm>
#include <cstring>

#include "charclass.h"
#include "csort.h"
#include "messages.h"
#include "utf8.h"

// Keywords that TeX reads at some point of its syntax: each of them is followed by
// a value (a dimension, a number, a register), and after that value the keywords of
// `then` may come.
struct KeywordSyntax {
  const char* words;           // blank-separated, in lower case
  const KeywordSyntax* then;
};

namespace {

constexpr KeywordSyntax kNoKeywords{"", nullptr};
constexpr KeywordSyntax kGlueKeywords{"plus minus", &kGlueKeywords};
constexpr KeywordSyntax kRuleKeywords{"width height depth", &kRuleKeywords};
constexpr KeywordSyntax kByKeywords{"by", &kGlueKeywords};
constexpr KeywordSyntax kBoxKeywords{"to spread", &kNoKeywords};
constexpr KeywordSyntax kFontKeywords{"at scaled", &kNoKeywords};

}  // namespace

// TeX's primitives whose syntax holds keywords or a file name, known by their
// names: no rule changes TeX's own syntax, so their keywords hold whatever rule
// the command has, and their arguments are read as here when it has none. None of
// them is ever a value; \relax ends the value or the keywords that TeX is reading.
struct TexPrimitive {
  std::string_view name;
  CommandRule rule;
  const KeywordSyntax* keywords;     // may follow the arguments (\vrule width)
  const KeywordSyntax* value_after;  // a value follows the arguments, then these
                                     // keywords (\vskip\parskip plus)
  bool pdf_specification = false;    // pdfTeX's keywords, values and {...} follow
};

namespace {

CommandRule primitive_rule(ArgumentList arguments) {
  CommandRule rule;
  rule.arguments = std::move(arguments);
  return rule;
}

const ArgumentList kStreamAndFile = {{ArgumentKind::kNumber, {}}, {ArgumentKind::kFile, {}}};

const TexPrimitive kPrimitives[] = {
    {"vrule", primitive_rule({}), &kRuleKeywords, nullptr},
    {"hrule", primitive_rule({}), &kRuleKeywords, nullptr},
    {"vskip", primitive_rule({}), nullptr, &kGlueKeywords},
    {"hskip", primitive_rule({}), nullptr, &kGlueKeywords},
    {"advance", primitive_rule({}), nullptr, &kByKeywords},
    {"multiply", primitive_rule({}), nullptr, &kByKeywords},
    {"divide", primitive_rule({}), nullptr, &kByKeywords},
    {"openout", primitive_rule(kStreamAndFile), nullptr, nullptr},
    {"openin", primitive_rule(kStreamAndFile), nullptr, nullptr},
    {"relax", primitive_rule({}), nullptr, nullptr},
    {"pdfstartlink", primitive_rule({}), nullptr, nullptr, true},
    {"pdfliteral", primitive_rule({}), nullptr, nullptr, true},
    {"pdfobj", primitive_rule({}), nullptr, nullptr, true},
    {"pdfannot", primitive_rule({}), nullptr, nullptr, true},
    {"pdfdest", primitive_rule({}), nullptr, nullptr, true},
    {"pdfcatalog", primitive_rule({}), nullptr, nullptr, true},
    {"pdfinfo", primitive_rule({}), nullptr, nullptr, true},
    {"pdfoutline", primitive_rule({}), nullptr, nullptr, true},
    {"pdfnames", primitive_rule({}), nullptr, nullptr, true},
    {"pdftrailer", primitive_rule({}), nullptr, nullptr, true},
    {"pdfximage", primitive_rule({}), nullptr, nullptr, true},
    {"pdfxform", primitive_rule({}), nullptr, nullptr, true},
    {"pdfsetmatrix", primitive_rule({}), nullptr, nullptr, true},
    {"pdfpageattr", primitive_rule({}), nullptr, nullptr, true},
    {"pdfpagesattr", primitive_rule({}), nullptr, nullptr, true},
    {"pdfpageresources", primitive_rule({}), nullptr, nullptr, true},
};

// The keywords of pdfTeX's primitives that write PDF objects; each may be followed
// by a dimension, a number or a {...} of PDF code.
constexpr std::string_view kPdfKeywords[] = {
    "attr",   "user",      "goto",         "thread",     "page",    "name",   "num",
    "file",   "struct",    "width",        "height",     "depth",   "direct", "stream",
    "xyz",    "fit",       "fith",         "fitv",       "fitb",    "fitbh",  "fitbv",
    "fitr",   "zoom",      "newwindow",    "nonewwindow", "useobjnum", "reserveobjnum",
    "count",  "openaction", "uncompressed", "resources",  "colorspace", "named", "shipout",
    "raw",
};

// What an active character of the book's reads: as a command without a rule.
const ArgumentList kAnyTitles = {{ArgumentKind::kAnyTitles, {}}};


const TexPrimitive* primitive_named(std::string_view name) {
  if (name.size() < 5 || name.size() > 16) return nullptr;  // none is shorter or longer
  for (const TexPrimitive& primitive : kPrimitives)
    if (primitive.name == name) return &primitive;
  return nullptr;
}


// White space and the bytes of a number or a dimension before its unit ("-2",
// ".5", "1,5") and the '=' of an assignment: a value expected next may still come.
inline bool is_value_byte(int c) {
  return is_white(c) || is_digit(c) || c == '.' || c == ',' || c == '-' || c == '+' || c == '=';
}

// Accents, the letters that TeX makes of control sequences and the discretionary
// hyphen join the letters around them into one typeset word ("na\"{\i}ve",
// "Stra\ss e", "hy\-phen"), of which no part is a word of its own.
bool is_accent_symbol(int c) {
  return c == '\'' || c == '`' || c == '^' || c == '"' || c == '~' || c == '=' || c == '.';
}

bool is_accent_word(std::string_view name) {
  return name.size() == 1 && std::string_view("vuHcdbtrk").find(name[0]) != std::string_view::npos;
}

bool is_letter_word(std::string_view name) {
  // \i \j \o \O \l \L, and \ss \SS \ae \AE \oe \OE \aa \AA: looked at byte by byte,
  // since a book calls many short commands that are none of them.
  static constexpr char kPairs[][2] = {{'s', 's'}, {'S', 'S'}, {'a', 'e'}, {'A', 'E'},
                                       {'o', 'e'}, {'O', 'E'}, {'a', 'a'}, {'A', 'A'}};
  if (name.size() == 1) return std::string_view("ijoOlL").find(name[0]) != std::string_view::npos;
  if (name.size() != 2) return false;
  for (const char* pair : kPairs)
    if (name[0] == pair[0] && name[1] == pair[1]) return true;
  return false;
}

// True when `word` is one of the blank-separated `keywords`, in either case, as
// TeX reads its keywords.
bool is_keyword(std::string_view word, const char* keywords) {
  if (!keywords) return false;
  std::string_view all(keywords);
  while (!all.empty()) {
    std::size_t end = std::min(all.find(' '), all.size());
    std::string_view keyword = all.substr(0, end);
    if (keyword.size() == word.size() &&
        std::equal(keyword.begin(), keyword.end(), word.begin(),
                   [](char a, char b) { return a == ascii_lower(b); }))
      return true;
    all.remove_prefix(std::min(end + 1, all.size()));
  }
  return false;
}

}  // namespace

TexScanner::TexScanner(InFile& in, OutFile* out, const TexRules& rules, MarkWriter write_mark,
                       const TexScanOptions& options)
    : in_(in),
      out_(out),
      rules_(rules),
      write_mark_(write_mark),
      options_(options),
      splicer_(out),
      codes_(Catcodes::tex()),
      lexer_(in, &splicer_, set_up_codes(codes_, rules, options)) {
  frames_.reserve(32);
  word_.resize(64);
  std::memcpy(byte_flags_, base_flags(), sizeof byte_flags_);
  for (unsigned char c : rules.verbatim_characters()) short_verb_[c] = true;
  for (unsigned char c : rules.active_characters())
    if (!short_verb_[c] && !is_letter_byte(static_cast<char>(c))) active_[c] = true;
  finished_ = options.all_preamble;  // as after \end{document}: nothing is text
  preamble_ = options.starts_in_preamble;
}

// The classes that the lexer reads the text by: TeX's own, with control words of
// ASCII letters, the book's short verbatim and active characters, and the bytes
// that the interpreter looks at one by one (']' ends an option, ';' a TikZ path,
// '#' is a parameter in a macro's body). Letters of words stay letters.
const Catcodes& TexScanner::set_up_codes(Catcodes& codes, const TexRules& rules,
                                         const TexScanOptions& options) {
  codes.set_ascii_names(true);
  codes.set_at_letter(options.at_letter);
  codes.set(']', CharClass::kSingle);
  codes.set(';', CharClass::kSingle);
  if (options.parameters) codes.set('#', CharClass::kSingle);
  for (unsigned char c : rules.verbatim_characters()) codes.set(c, CharClass::kShortVerbatim);
  for (unsigned char c : rules.active_characters())
    if (codes.of(c) != CharClass::kShortVerbatim) codes.set(c, CharClass::kActive);
  return codes;
}

// The flags of every byte before the text changes any class. They depend only on
// the letters and the encoding of the run, so they are made once for each of those:
// a run scans many macro bodies.
const unsigned char* TexScanner::base_flags() {
  static unsigned char flags[256];
  static LetterTest made_for_letters = nullptr;
  static bool made_for_utf8 = false;
  if (made_for_letters == isletter && made_for_utf8 == (use_utf8 != 0)) return flags;
  for (int c = 0; c < 256; ++c) {
    flags[c] = (is_white(c) ? kWhiteByte : 0) | (is_blank(c) ? kBlankByte : 0) |
               (is_blank(c) || c == '~' ? kTieByte : 0) | (is_value_byte(c) ? kValueByte : 0) |
               (is_digit(c) || c == '^' ? kGlueByte : 0) |
               (c == '.' || c == '?' || c == '!' ? kStopByte : 0) |
               (is_word_letter(c) && !(use_utf8 && c >= 0x80) ? kLetterByte : 0);
  }
  made_for_letters = isletter;
  made_for_utf8 = use_utf8 != 0;
  return flags;
}

TexScanner::~TexScanner() {
  if (!out_) return;
  if (lexer_.here()) splicer_.pass_to(lexer_.here());
  out_->put_deferred();
}

// Changes the class of `c` from the next token on.
void TexScanner::set_catcode(unsigned char c, CharClass kind) {
  codes_.set(c, kind);
  lexer_.set_codes(codes_);
}

// ---------------------------------------------------------------------------
// Bytes read raw: by the steps that read arguments, names and verbatim text

int TexScanner::take() {
  const int c = lexer_.take_byte();
  note_on_line(c);
  return c;
}

// Appends `count` letters to the word, keeping it NUL-terminated; its storage only
// grows, to the longest word met.
void TexScanner::add_to_word(const char* letters, std::size_t count) {
  if (count == 0) return;
  if (word_length_ + count + 1 > word_.size()) word_.resize(2 * (word_length_ + count + 1));
  std::memcpy(word_.data() + word_length_, letters, count);
  word_length_ += count;
  word_[word_length_] = '\0';
}

// Takes a line feed; a line that held only blanks ends the paragraph.
void TexScanner::take_line_end() {
  bool blank = line_blank_;
  take();
  line_end_in_gap();
  if (blank) paragraph_ends();
}

// ---------------------------------------------------------------------------
// Frames

// Frames nest no deeper than kMaxFrames, so that no input can make them take
// memory without bound; braces opened beyond are only counted.
bool TexScanner::push(Frame&& frame) {
  if (frames_.size() >= kMaxFrames) return false;
  frame.depth = depth_;
  if (frame.flushes_marks) ++waiting_titles_;
  frames_.push_back(std::move(frame));
  return true;
}

// push() for a frame with a name: an environment's, or that of a command without a
// rule. The names stand apart, so that a frame is copied as a few plain fields.
bool TexScanner::push_named(Frame&& frame, std::string_view name) {
  if (frames_.size() >= kMaxFrames) return false;
  frame_names_.emplace_back(name);
  frame.name = frame_names_.size() - 1;
  return push(std::move(frame));
}

void TexScanner::pop() {
  Frame& top = frames_.back();
  if (top.kind == FrameKind::kCommand) {
    if (top.flushes_marks) {
      flush_marks();
      --waiting_titles_;
      sentence_begins_ = true;  // the text after a title or an \item begins anew
    }
    if (top.keywords_after) keywords_ = top.keywords_after;
    if (top.value_after) value_then_ = top.value_after;
  }
  if (top.kind == FrameKind::kDelimited) set_catcode(top.closer, top.closer_was);
  if (top.title_keys) --fields_open_;
  depth_ = top.depth;
  if (top.name != kUnnamed) frame_names_.pop_back();
  frames_.pop_back();
}

// {key=value, ...} whose values are no text but those of `keys`, which are read in
// `title`: a key sets the mode of what follows it in the braces.
void TexScanner::open_fields(const std::string& keys, Mode title) {
  const std::size_t below = frames_.size();
  open_group(FrameKind::kArgument, Mode::kNoText);
  if (frames_.size() == below) return;  // too deep: only counted
  frames_.back().title_keys = &keys;
  frames_.back().title_mode = title;
  ++fields_open_;
}

// A word followed by '=' at the top of {key=value, ...} is a key there.
void TexScanner::take_field_key(std::string_view key) {
  if (frames_.empty() || !frames_.back().title_keys || frames_.back().depth + 1 != depth_) return;
  Frame& fields = frames_.back();
  bool listed = false;
  for (std::size_t at = 0; at < fields.title_keys->size();) {
    std::size_t end = fields.title_keys->find(' ', at);
    if (end == std::string::npos) end = fields.title_keys->size();
    if (std::string_view(*fields.title_keys).substr(at, end - at) == key) listed = true;
    at = end + 1;
  }
  fields.mode = listed ? fields.title_mode : Mode::kNoText;
}

void TexScanner::pop_down_to(std::size_t index) {
  while (frames_.size() > index) pop();
}

// A ']' closes an option and a ';' a TikZ path, when they were opened at this brace
// depth: inside braces they are ordinary bytes.
void TexScanner::close_at_this_depth(FrameKind kind) {
  if (!frames_.empty() && frames_.back().kind == kind && frames_.back().depth == depth_) pop();
}

void TexScanner::open_group(FrameKind kind, Mode mode) {
  if (!push(Frame{kind, mode})) ++uncounted_braces_;
  ++depth_;
}

// A '}' closes the innermost group, and whatever was left open inside it.
void TexScanner::close_group() {
  if (uncounted_braces_ > 0) {
    --uncounted_braces_;
    --depth_;
    return;
  }
  const int group = innermost_frame([](const Frame& frame) {
    return frame.kind == FrameKind::kGroup || frame.kind == FrameKind::kArgument;
  });
  if (group >= 0)
    pop_down_to(static_cast<std::size_t>(group));
  else if (depth_ > 0)
    --depth_;
  if (!saved_catcodes_.empty()) restore_catcodes();
}

// Math, arguments and options end at a blank line, as TeX stops there: the
// outermost of them since the innermost environment is closed, with all inside it.
void TexScanner::paragraph_ends() {
  std::size_t lowest = frames_.size();
  for (std::size_t i = frames_.size(); i-- > 0;) {
    if (frames_[i].ends_at_paragraph)
      lowest = i;
    else if (frames_[i].kind == FrameKind::kEnvironment)
      break;
  }
  pop_down_to(lowest);
  keywords_ = value_then_ = nullptr;  // TeX reads no keyword across a paragraph's end
  sentence_begins_ = true;
}

void TexScanner::flush_marks() {
  for (const Entry* entry : deferred_) write_mark(*entry);
  deferred_.clear();
  deferred_set_.clear();
}

// A marking command that ends in \ignorespaces would eat the space after the mark:
// the mark then stands in a group of its own, which the \ignorespaces cannot leave.
// A group adds no argument where a macro reads the text around it. The mark goes
// behind the bytes read, or where take_paragraph_end() passed the text on to.
void TexScanner::write_mark(const Entry& entry) {
  if (!out_ || !write_mark_ || options_.no_marks) return;
  if (!marks_at_passed_ && lexer_.here()) splicer_.pass_to(lexer_.here());
  if (options_.group_marks) out_->put_bytes("{", 1);
  write_mark_(*out_, entry);
  if (options_.group_marks) out_->put_bytes("}", 1);
}

// ---------------------------------------------------------------------------
// The scan

bool TexScanner::next_word() {
  settle_compound_marks();
  for (;;) {
    if (in_.bad()) fail_read();
    if (out_ && out_->bad()) fail_write();
    if (!frames_.empty() && frames_.back().kind == FrameKind::kCommand) {
      follows_word_ = false;
      advance_arguments();
      continue;
    }
    if (!frames_.empty() && frames_.back().verbatim) {
      follows_word_ = false;
      take_verbatim_body(name_of(frames_.back()));
      pop();
      continue;
    }
    // After the end of the document nothing is text: the rest is only copied, unless
    // a title waits for its end there to be marked.
    if (finished_ && !options_.parameters && !in_title() && deferred_.empty() && !has_pending_)
      lexer_.take_rest();
    // Most tokens leave the frames as they are, and so the mode: they are taken here.
    const Mode here = mode();
    Token token = has_pending_ ? pending_ : lexer_.next_in_masks();
    has_pending_ = false;
    for (;; token = lexer_.next_in_masks()) {
      const Quick quick = take_quick(token, here);
      if (quick == Quick::kWord) return true;
      if (quick == Quick::kOther) break;
    }
    if (token.kind == TokenKind::kEnd) {
      if (in_.bad()) fail_read();
      write_compound_marks();
      pop_down_to(0);
      flush_marks();
      if (out_) {
        out_->put_deferred();
        if (out_->bad()) fail_write();
      }
      return false;
    }
    if (take_token(token)) return true;
  }
}

void TexScanner::place_mark(const Entry& entry) {
  marks_placed_ = true;
  if (!word_in_title_) pass_word_end();
  if (index_command_follows()) return;
  place_phrase_mark(entry);
}

void TexScanner::place_phrase_mark(const Entry& entry) {
  marks_placed_ = true;
  if (!word_in_title_) {
    pass_word_end();
    if (compound_continues() && (!compound_marks_.empty() || compound_ends_plainly())) {
      compound_marks_.push_back(&entry);
      return;
    }
    write_compound_marks();
    write_mark(entry);
    return;
  }
  if (deferred_set_.insert(&entry).second) deferred_.push_back(&entry);
}

// TeX hyphenates no word of a compound that holds an explicit hyphen, but a mark
// between its parts would make each part a word of its own, to be hyphenated: so
// the marks of a compound's words wait for its last word. True when a hyphen and a
// letter follow.
bool TexScanner::compound_continues() {
  const char* bytes;
  const std::size_t available = lexer_.look_ahead(bytes, 8);
  return hyphen_and_letter(bytes, available) != 0;
}

// The hyphen is a character of the text, as TeX has it, not made special.
bool TexScanner::hyphen_is_other() const {
  return codes_.of('-') == CharClass::kOther || codes_.of('-') == CharClass::kSingle;
}

// The bytes of the hyphen and the letter at `bytes` (a letter of UTF-8 under -u), or 0.
std::size_t TexScanner::hyphen_and_letter(const char* bytes, std::size_t available) const {
  if (available < 2 || bytes[0] != '-' || !hyphen_is_other()) return 0;
  const auto* next = reinterpret_cast<const unsigned char*>(bytes + 1);
  if (!use_utf8 || *next < 0x80) return codes_.is_letter(*next) ? 2 : 0;
  std::size_t length = 0;
  return codes_.is_letter(decode_utf8(next, available - 1, length)) ? 1 + length : 0;
}

// A letter of the rules, or under -u any byte of a UTF-8 sequence, which may be one.
bool TexScanner::is_compound_letter(unsigned char byte) const {
  return (use_utf8 && byte >= 0x80) || codes_.is_letter(byte);
}

// True when the rest of the compound that follows is plain letters and hyphens that
// end before a byte that ends a word: its marks may wait for its end. A command
// inside or right behind it (an accent, `\'y`) might go on with the word.
bool TexScanner::compound_ends_plainly() {
  const char* bytes;
  const std::size_t available = lexer_.look_ahead(bytes, 64);
  std::size_t at = 0;
  for (;;) {
    const std::size_t hyphen = hyphen_and_letter(bytes + at, available - at);
    if (hyphen == 0) break;
    at += hyphen;
    while (at < available && is_compound_letter(static_cast<unsigned char>(bytes[at]))) ++at;
  }
  return at > 0 && at < available && bytes[at] != '\\';
}

// Before the token after a word is read: the marks that wait go behind that word
// unless the compound goes on.
void TexScanner::settle_compound_marks() {
  if (compound_marks_.empty() || compound_continues()) return;
  pass_word_end();
  write_compound_marks();
}

void TexScanner::write_compound_marks() {
  for (const Entry* entry : compound_marks_) write_mark(*entry);
  compound_marks_.clear();
}

// A mark right behind a word's last letter would break the kern, ligature or italic
// correction between the word and what follows it. So in running text the mark's
// place moves behind the closing braces of the text commands that the word ends (of
// a command that reads nothing more), then behind the punctuation that directly
// follows, never past a line end. The bytes passed are read here once for the word,
// as the scan would read them next: a marked text gives the words of the unmarked.
void TexScanner::pass_word_end() {
  if (word_end_passed_) return;
  word_end_passed_ = true;
  pass_italic_correction();
  while (closes_text_argument()) {
    const std::size_t blanks = blanks_before_brace();
    if (blanks == 0 && peek() != '}') break;
    for (std::size_t i = 0; i < blanks; ++i) take();
    take();
    before_special('}');
    close_group();
    pop();  // the command, which reads nothing more
    pass_italic_correction();
  }
  pass_punctuation();
}

// An italic correction (\/) right behind the word or its braces belongs to the
// word's last letter: a mark between them would leave it nothing to correct.
void TexScanner::pass_italic_correction() {
  const char* bytes;
  if (lexer_.look_ahead(bytes, 2) < 2 || bytes[0] != '\\' || bytes[1] != '/' ||
      codes_.of('\\') != CharClass::kEscape)
    return;
  take();
  take();
  follows_word_ = false;
}

// The blanks of this line that stand between here and a '}' (`\emph{first }`),
// or 0. Italic text puts its correction in front of the blanks that end it, which a
// mark between the word and them would take away.
std::size_t TexScanner::blanks_before_brace() {
  const char* bytes;
  const std::size_t available = lexer_.look_ahead(bytes, 16);
  std::size_t blanks = 0;
  while (blanks < available && (bytes[blanks] == ' ' || bytes[blanks] == '\t') &&
         codes_.of(static_cast<unsigned char>(bytes[blanks])) == CharClass::kBlank)
    ++blanks;
  return blanks < available && bytes[blanks] == '}' ? blanks : 0;
}

// Passes the punctuation that directly follows (see punctuation_length()).
void TexScanner::pass_punctuation() {
  const char* bytes;
  const std::size_t available = lexer_.look_ahead(bytes, 32);
  const std::size_t dashes = dashes_length(bytes, available);
  const std::size_t length = dashes ? dashes : punctuation_length(bytes, available);
  for (std::size_t i = 0; i < length; ++i) {
    const int c = take();
    if (c >= 0x80) {
      follows_word_ = false;
      continue;
    }
    before_special(c);
    if (c == ';') close_at_this_depth(FrameKind::kTikzPath);
  }
}

// True when a '}' next closes the text argument of a command that reads no more.
bool TexScanner::closes_text_argument() const {
  if (uncounted_braces_ > 0 || frames_.size() < 2 || codes_.of('}') != CharClass::kGroupEnd)
    return false;
  const Frame& argument = frames_.back();
  const Frame& command = frames_[frames_.size() - 2];
  if (argument.kind != FrameKind::kArgument || argument.depth != depth_ - 1 ||
      command.kind != FrameKind::kCommand || command.flushes_marks || command.keywords_after ||
      command.value_after)
    return false;
  const ArgumentList& reads = *command.arguments;
  return command.next > 0 && command.next == reads.size() &&
         reads[command.next - 1].kind == ArgumentKind::kText;
}

namespace {

// The length of the UTF-8 quotation mark at `bytes`, which directly behind a word
// closes a quotation (’ ” “ » «), or 0.
std::size_t closing_quote_length(const char* bytes, std::size_t available) {
  const auto byte = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (available >= 3 && byte(0) == 0xE2 && byte(1) == 0x80 && byte(2) >= 0x98 && byte(2) <= 0x9D &&
      byte(2) != 0x9A && byte(2) != 0x9B)
    return 3;
  if (available >= 2 && byte(0) == 0xC2 && (byte(1) == 0xBB || byte(1) == 0xAB)) return 2;
  return 0;
}

}  // namespace

// The length of the punctuation at `bytes` (.,;:!?) and closing quotes) behind which
// a mark may stand: 0 when a letter, a digit, a hyphen or a '`' follows it, which the
// mark would part from it instead, or when the bytes looked at do not tell.
// The hyphens that directly follow, as one run ("--", "---", "-1"), but for a
// hyphen that a letter follows (a compound, whose marks wait for its end): TeX
// hyphenates no word that a hyphen follows, and a mark between them would let it.
std::size_t TexScanner::dashes_length(const char* bytes, std::size_t available) const {
  std::size_t length = 0;
  while (length < available && bytes[length] == '-' && hyphen_is_other()) ++length;
  if (length == 0 || length == available) return 0;
  return length == 1 && hyphen_and_letter(bytes, available) != 0 ? 0 : length;
}

std::size_t TexScanner::punctuation_length(const char* bytes, std::size_t available) const {
  static constexpr std::string_view kPunctuation = ".,;:!?)'";
  std::size_t length = 0;
  while (length < available) {
    const unsigned char c = static_cast<unsigned char>(bytes[length]);
    if (c < 0x80 && kPunctuation.find(static_cast<char>(c)) != std::string_view::npos &&
        (codes_.of(c) == CharClass::kOther || codes_.of(c) == CharClass::kSingle)) {
      ++length;
    } else if (const std::size_t quote = use_utf8 ? closing_quote_length(bytes + length, available - length) : 0) {
      length += quote;
    } else {
      break;
    }
  }
  if (length == 0 || length == available) return length == available && available < 32 ? length : 0;
  const unsigned char next = static_cast<unsigned char>(bytes[length]);
  if (is_letter_byte(static_cast<char>(next)) || is_ascii_letter(next) || is_digit(next) ||
      next == '-' || next == '`' || (use_utf8 && next >= 0x80))
    return 0;
  return length;
}

// True when the bytes after the word are an index command of the author: its entry
// for the word stands there already. A name longer than any with a rule is none.
bool TexScanner::index_command_follows() {
  const char* bytes;
  const std::size_t available = lexer_.look_ahead(bytes, sizeof name_ + 2);
  if (available < 2 || bytes[0] != '\\') return false;
  std::size_t end = 1;
  while (end < available && is_name_byte(static_cast<unsigned char>(bytes[end]))) ++end;
  if (end == available && available == sizeof name_ + 2) return false;
  return is_index_command(std::string_view(bytes + 1, end - 1));
}

// \index, the command of the marks, and a command without a rule whose name holds
// "index" (\indexdef), which the rules read as an index entry.
bool TexScanner::is_index_command(std::string_view name) const {
  if (name.empty()) return false;
  return name == "index" || name == options_.mark_command ||
         (!rules_.knows_command(name) && name.find("index") != std::string_view::npos);
}

// One token of the text that take_quick() leaves: one that may change the frames.
// True when it is a word of the text, left at found_.
bool TexScanner::take_token(const Token& token) {
  switch (token.kind) {
    case TokenKind::kOther:  // a single byte
      take_single(static_cast<unsigned char>(token.bytes[0]));
      return false;
    case TokenKind::kWord:  // a key of {key=value, ...}; every other by take_quick()
      take_word(token, mode());
      take_field_key(lexer_.letters(token));
      return false;
    case TokenKind::kBlanks:
    case TokenKind::kLineEnd:
      return false;  // taken by take_quick()
    case TokenKind::kParagraphEnd:
      take_paragraph_end(token);
      return false;
    case TokenKind::kComment:
      before_special('%');
      take_comment_token(token);
      return false;
    case TokenKind::kControlWord:
    case TokenKind::kControlSymbol:
      before_special('\\');
      take_control_sequence(token);
      return false;
    case TokenKind::kGroupBegin:
      before_special('{');
      if (group_sets_catcodes())
        take_raw_braced();  // code that changes how its own bytes are read
      else
        open_group(FrameKind::kGroup, mode());
      return false;
    case TokenKind::kGroupEnd:
      before_special('}');
      close_group();
      return false;
    case TokenKind::kMathShift:
      before_special('$');
      take_dollar();
      return false;
    case TokenKind::kActive:
      before_special(static_cast<unsigned char>(token.bytes[0]));
      take_active_character(static_cast<unsigned char>(token.bytes[0]));
      return false;
    case TokenKind::kShortVerbatim:
      before_special(static_cast<unsigned char>(token.bytes[0]));
      take_delimited(static_cast<unsigned char>(token.bytes[0]));
      return false;
    case TokenKind::kEnd:
    case TokenKind::kRaw:
      return false;
  }
  return false;
}

// What any byte that is no letter, no blank and no plain byte of a run does, `c`
// just taken: it ends a phrase unless it is a control space, a comment or a line
// end; it ends the keywords that TeX may read unless it is white space, and the
// value that TeX expects unless it begins a control sequence (which may be the value).
void TexScanner::before_special(int c) {
  joined_ = false;
  if (c != '\\' && c != '%' && c != '\n') follows_word_ = false;
  if (!is_white(c)) keywords_ = nullptr;
  if (!is_white(c) && c != '\\') value_then_ = nullptr;
  note_on_line(c);
}

// A byte that the interpreter looks at on its own: ']' closes an option and ';' a
// TikZ path opened at this brace depth; '#' is a parameter of a macro's body.
void TexScanner::take_single(int c) {
  before_special(c);
  if (c == ']') close_at_this_depth(FrameKind::kOption);
  if (c == ';') close_at_this_depth(FrameKind::kTikzPath);
  if (!frames_.empty() && frames_.back().kind == FrameKind::kDelimited &&
      frames_.back().closer == c)
    close_at_this_depth(FrameKind::kDelimited);
  if (c == '#') take_parameter_after_sign(use_in(mode()));
}

// One or more blank lines: each of their line feeds ends the paragraph. Marks that
// wait for the end of a title the paragraph closes go behind the first line feed.
void TexScanner::take_paragraph_end(const Token& token) {
  bool first = true;
  for (std::size_t i = 0; i < token.length; ++i) {
    if (token.bytes[i] != '\n') continue;
    joined_ = false;
    line_blank_ = true;
    line_end_in_gap();
    if (first) {
      splicer_.pass_to(token.bytes + i + 1);
      marks_at_passed_ = true;
    }
    paragraph_ends();
    marks_at_passed_ = false;
    first = false;
  }
}

// A run of blanks or of plain bytes, which leaves the frames as they are; it sets
// what it tells of the phrase, the keywords and the line. Under -u a byte from 0x80
// that is no letter only ends the phrase.
void TexScanner::take_plain(const Token& token) {
  unsigned all = ~0u;  // the flags that every plain byte has
  bool plain = false;
  for (std::size_t i = 0; i < token.length; ++i) {
    const unsigned char c = static_cast<unsigned char>(token.bytes[i]);
    if (use_utf8 && c >= 0x80) {
      follows_word_ = false;
      line_blank_ = false;
      continue;
    }
    all &= flags_of(static_cast<char>(c));
    plain = true;
  }
  if (!plain) return;
  // A sentence ends in its run's first or last byte: "x." "x.)" "x?'' ".
  if ((flags_of(token.bytes[0]) | flags_of(token.bytes[token.length - 1])) & kStopByte)
    sentence_begins_ = true;
  joined_ = false;
  if (!(all & kWhiteByte)) keywords_ = nullptr;
  if (!(all & kValueByte)) value_then_ = nullptr;
  if (!(all & kBlankByte)) line_blank_ = false;
  if (!(all & kTieByte)) follows_word_ = false;
}

// Letters just read, with `next` the byte after them, are a word of the text unless
// they stand where there is no text, are glued to a digit ("2pt", "1fil") or joined
// to an accent ("na\"{\i}ve"), are a key ("width=") or a keyword that TeX's syntax
// allows here ("plus" after a dimension). Sets what the next letters are judged by.
bool TexScanner::is_text_word(std::string_view letters, bool after_digit, int next) {
  const bool keyword =
      (after_digit || keywords_ || value_then_) && take_as_keyword(letters, after_digit);
  line_blank_ = false;
  const Mode here = mode();
  if (here == Mode::kNoText || after_digit || keyword || joined_ || next == '=' ||
      (next == '\\' && joins_next())) {
    follows_word_ = false;
    return false;
  }
  word_in_title_ = here == Mode::kTitle;
  if (word_in_title_ && options_.guessed) note_guessed_command();
  return true;
}

// Letters as TeX's syntax may read them: the unit that ends a dimension (after a
// digit), after which the keywords of the value go on, or a keyword that may come
// here, after which its value is expected. True for a keyword.
bool TexScanner::take_as_keyword(std::string_view letters, bool after_digit) {
  const KeywordSyntax* allowed = keywords_;
  const KeywordSyntax* value = value_then_;
  keywords_ = value_then_ = nullptr;
  if (after_digit) {
    keywords_ = value ? value : &kGlueKeywords;
    return false;
  }
  if (!allowed || !is_keyword(letters, allowed->words)) return false;
  value_then_ = allowed->then;
  return true;
}

// True when the next bytes are an accent, a letter or a discretionary hyphen made
// by a control sequence, which joins the word before it to what follows.
bool TexScanner::joins_next() {
  const char* bytes;
  std::size_t available = lexer_.look_ahead(bytes, 4);
  if (available < 2 || bytes[0] != '\\') return false;
  const int first = static_cast<unsigned char>(bytes[1]);
  if (is_accent_symbol(first) || first == '-') return true;
  std::size_t length = 1;
  while (1 + length < available && is_ascii_letter(static_cast<unsigned char>(bytes[1 + length])))
    ++length;
  std::string_view name(bytes + 1, length);
  return is_ascii_letter(first) && (is_accent_word(name) || is_letter_word(name));
}

// The letter an accent stands on: a {...} group, a control sequence (\i) or one
// character.
void TexScanner::take_accent_argument() {
  while (is_blank(peek())) take();
  int c = peek();
  if (c == '{') {
    take();
    take_raw_braced();
  } else if (c == '\\') {
    take_control_sequence_token();
    while (is_blank(peek())) take();  // TeX drops them after a control word: "\"\i ve"
  } else if (is_ascii_letter(c) || is_word_letter(c)) {
    take();
  } else if (use_utf8 && c >= 0x80) {
    const char* bytes;
    std::size_t length = 1;
    std::size_t available = lexer_.look_ahead(bytes, 4);
    if (available) decode_utf8(reinterpret_cast<const unsigned char*>(bytes), available, length);
    for (std::size_t i = 0; i < length; ++i) take();
  }
}

// A comment token, from the '%' up to and including the line feed.
void TexScanner::take_comment_token(const Token& token) {
  comment_ends(token.bytes[token.length - 1] == '\n');
}

// A comment read raw, from the '%' at the input up to and including the line feed.
void TexScanner::take_comment() {
  comment_ends(!(lexer_.take_until("\n").flags & Token::kUnterminated));
}

// A comment leaves its line blank behind its line feed; the input may end in it.
void TexScanner::comment_ends(bool with_line_feed) {
  line_blank_ = with_line_feed;
  if (with_line_feed) line_end_in_gap();
}

// The letters of a control word's name read raw, behind its backslash.
void TexScanner::take_control_word_name() {
  name_length_ = 0;
  for (int c = peek(); c >= 0 && is_name_byte(c); c = peek()) {
    take();
    if (name_length_ < sizeof name_) name_[name_length_] = static_cast<char>(c);
    ++name_length_;
  }
}

// A control word: the backslash and a run of letters, the byte after it left
// unread; a control symbol: the backslash and one byte. Where a value is expected,
// the control sequence is that value.
void TexScanner::take_control_sequence(const Token& token) {
  const KeywordSyntax* value = value_then_;
  value_then_ = nullptr;
  if (token.length < 2) return;  // a backslash at the end of the input
  const int c = static_cast<unsigned char>(token.bytes[1]);
  if (c == '\n')
    line_end_in_gap();  // a control space, at the end of its line
  else if (c != ' ')
    follows_word_ = false;
  std::string_view name;
  if (token.kind == TokenKind::kControlWord) {
    name_length_ = token.length - 1;
    std::memcpy(name_, token.bytes + 1, std::min(name_length_, sizeof name_));
    if (name_length_ > sizeof name_) {
      run_command("", value);  // longer than any name with a rule
      return;
    }
    name = std::string_view(name_, name_length_);
    if (is_accent_word(name) || is_letter_word(name)) {
      if (is_accent_word(name))
        take_accent_argument();
      else
        while (is_blank(peek())) take();
      joined_ = true;
      return;
    }
    if (name == "endcsname") {
      int open = find_frame(FrameKind::kCsName);
      if (open >= 0) pop_down_to(static_cast<std::size_t>(open));
      return;
    }
    if (name_length_ == 10 && name == "begingroup") ++semi_groups_;
    if (name_length_ == 8 && name == "endgroup") {
      if (semi_groups_ > 0) --semi_groups_;
      if (!saved_catcodes_.empty()) restore_catcodes();
    }
  } else {
    note_on_line(c);
    if (is_accent_symbol(c) || c == '-') {
      if (c != '-') take_accent_argument();
      joined_ = true;
      return;
    }
    name_[0] = static_cast<char>(c);
    name_length_ = 1;
    name = std::string_view(name_, 1);
    // Other control symbols do nothing to the text, unless the book defines one (\|).
    if (c != '\\' && c != '(' && c != ')' && c != '[' && c != ']' && !known_command(name).rule)
      return;
  }
  run_command(name, value);
}

// Runs the control sequence `name` by its rule. When it is the `value` that TeX's
// syntax expects here, the keywords of `value` may follow it: behind its arguments,
// or, for a register (a control word without a rule), behind its number ("\count0").
void TexScanner::run_command(std::string_view name, const KeywordSyntax* value) {
  const KnownCommand& known = known_command(name);
  const TexPrimitive* primitive = known.primitive;
  const CommandRule* own_rule = known.rule;
  if (primitive) value = nullptr;
  if (primitive && primitive->pdf_specification) {
    take_pdf_specification();
    return;
  }
  if (value && !own_rule) {
    take_register_number();
    keywords_ = value;
    return;
  }
  const CommandRule& rule = *known.resolved;
  switch (rule.action) {
    case CommandAction::kBegin:
      take_begin();
      return;
    case CommandAction::kEnd:
      take_end();
      return;
    case CommandAction::kEndOfDocument:
      finished_ = true;
      return;
    case CommandAction::kMakeAtLetter:
      set_at_letter(true);
      return;
    case CommandAction::kMakeAtOther:
      set_at_letter(false);
      return;
    case CommandAction::kMakeShortVerb:
    case CommandAction::kDeleteShortVerb:
      take_short_verb_setting(rule.action == CommandAction::kMakeShortVerb);
      return;
    case CommandAction::kCsName:
      if (!take_named_call(value)) push(Frame{FrameKind::kCsName, Mode::kNoText});
      return;
    case CommandAction::kMathOpen: {
      Frame frame{FrameKind::kMath, Mode::kNoText};
      frame.math_end = name_[0] == '(' ? MathEnd::kParen : MathEnd::kBracket;
      push(std::move(frame));
      return;
    }
    case CommandAction::kMathClose:
      close_math(name_[0] == ')' ? MathEnd::kParen : MathEnd::kBracket);
      return;
    case CommandAction::kVerbatimTo:
      if (!rule.arguments.empty()) take_until(rule.arguments.front().bytes);
      return;
    case CommandAction::kFalseConditional:
      take_false_conditional();
      return;
    case CommandAction::kCatcode:
      take_catcode();
      return;
    case CommandAction::kDocumentClass:
      // Inside a group, an argument or a definition it is only named, not run.
      if (frames_.empty() && depth_ == 0 && !options_.parameters) preamble_ = true;
      break;
    case CommandAction::kBox:
    case CommandAction::kFont:
    case CommandAction::kTitle:
    case CommandAction::kArguments:
      break;
  }
  take_overlay();
  if (rule.properties & kSectioningProperty) ++section_;
  Frame frame{FrameKind::kCommand, mode()};
  frame.arguments = &rule.arguments;
  frame.properties = rule.properties;
  frame.flushes_marks = rule.titles && !in_title();
  frame.one_token_arguments = !rule.built_in;
  if (!rule.arguments.empty() && rule.arguments.back().kind == ArgumentKind::kAnyTitles)
    frame.guessed = true;
  if (rule.action == CommandAction::kBox) frame.keywords_after = &kBoxKeywords;
  if (rule.action == CommandAction::kFont) frame.keywords_after = &kFontKeywords;
  // "\parskip=\baselineskip plus 1pt": a register, which takes no arguments
  if ((rule.arguments.empty() || reads_only(rule.arguments, ArgumentKind::kAnyTitles)) &&
      assignment_follows())
    frame.value_after = &kGlueKeywords;
  if (primitive && primitive->keywords) frame.keywords_after = primitive->keywords;
  if (primitive && primitive->value_after) frame.value_after = primitive->value_after;
  if (value) frame.keywords_after = value;
  // A command that reads nothing and leaves nothing behind ends here, as its frame
  // would at once: it only breaks a phrase.
  if (frame.arguments->empty() && !frame.keywords_after && !frame.value_after &&
      !frame.flushes_marks) {
    follows_word_ = false;
    // A declaration ({\em ...}) holds to the end of its group.
    if (rule.properties && !frames_.empty()) frames_.back().properties |= rule.properties;
    return;
  }
  if (frame.guessed && options_.guessed)
    push_named(std::move(frame), std::string_view(name_, std::min(name_length_, sizeof name_)));
  else
    push(std::move(frame));
}

// \csname my@key\endcsname names a command that has a rule: it is run as \my@key
// would be. False, with nothing taken, for a name without a rule, or one that holds
// a control sequence, a brace, a parameter, a comment or a line end.
bool TexScanner::take_named_call(const KeywordSyntax* value) {
  constexpr std::string_view kEnd = "\\endcsname";
  const char* bytes;
  const std::size_t available = lexer_.look_ahead(bytes, sizeof name_ + kEnd.size() + 8);
  std::size_t start = 0;
  while (start < available && is_blank(bytes[start])) ++start;
  std::size_t end = start;
  while (end < available && std::memchr("\\{}#%\n", bytes[end], 6) == nullptr) ++end;
  if (end == start || end - start > sizeof name_ ||
      std::string_view(bytes + end, available - end).substr(0, kEnd.size()) != kEnd)
    return false;
  std::size_t name_end = end;
  while (name_end > start && is_blank(bytes[name_end - 1])) --name_end;
  const std::string_view name(bytes + start, name_end - start);
  if (!known_command(name).rule) return false;
  std::memcpy(name_, name.data(), name.size());
  name_length_ = name.size();
  for (std::size_t i = 0; i < end + kEnd.size(); ++i) take();
  run_command(std::string_view(name_, name_length_), value);
  return true;
}

// The first eight bytes of `name` as one number, the first in the lowest byte, with
// zeros for the bytes that a shorter name lacks: with the length it tells most names
// apart at one comparison.
std::uint64_t TexScanner::name_head(std::string_view name) {
  std::uint64_t head = 0;
  for (std::size_t k = 0; k < name.size() && k < 8; ++k)
    head |= std::uint64_t{static_cast<unsigned char>(name[k])} << (8 * k);
  return head;
}

// What the rules and TeX's primitives say of the control sequence `name`, whose
// name_head() is `head`: known_command() looks it up once per name for the scan (the
// rules do not change while it runs), as a book calls some hundreds of commands, each
// of them often; here it is looked up and kept in its slot.
const TexScanner::KnownCommand& TexScanner::learn_command(std::string_view name,
                                                          std::uint64_t head) {
  auto look_up = [this, name](KnownCommand& known) {
    known.primitive = primitive_named(name);
    known.rule = rules_.find_command(name);
    known.resolved = known.rule        ? known.rule
                     : known.primitive ? &known.primitive->rule
                                       : &rules_.command(name);
  };
  if (name.size() > sizeof(KnownCommand::name)) {
    look_up(uncached_);
    return uncached_;
  }
  static_assert((kKnownCommands & (kKnownCommands - 1)) == 0, "a power of two");
  if (known_.empty()) known_.resize(kKnownCommands);
  KnownCommand& known = known_[known_slot(name.size(), head)];
  std::memcpy(known.name, name.data(), name.size());
  known.length = static_cast<unsigned char>(name.size());
  known.head = head;
  look_up(known);
  return known;
}

// True when a {...} or [...] may come next, after blanks, comments and at most one
// line end, as TeX reads arguments; also when the bytes looked at do not tell.
bool TexScanner::argument_follows() {
  constexpr std::size_t kLookedAt = 256;
  const char* bytes;
  const std::size_t available = lexer_.look_ahead(bytes, kLookedAt);
  bool line_end = false;
  for (std::size_t i = 0; i < available; ++i) {
    if (bytes[i] == '%') {
      while (i < available && bytes[i] != '\n') ++i;  // its line end is the comment's
    } else if (bytes[i] == '\n') {
      if (line_end) return false;  // a blank line
      line_end = true;
    } else if (!is_blank(bytes[i])) {
      return bytes[i] == '{' || bytes[i] == '[';
    }
  }
  return available == kLookedAt;
}

// True when blanks and an '=' come next: the command just read is a register that
// is assigned a value.
bool TexScanner::assignment_follows() {
  const char* bytes;
  const std::size_t available = lexer_.look_ahead(bytes, 16);
  std::size_t i = 0;
  while (i < available && is_blank(bytes[i])) ++i;
  return i < available && bytes[i] == '=';
}

// The number of a register that TeX's syntax reads as a value: digits after blanks
// ("\count 0"); nothing when none follow.
void TexScanner::take_register_number() {
  while (is_blank(peek())) take();
  while (is_digit(peek())) take();
}

// Reads the next argument of the command on top of the frames: opens its frame, or
// takes it at once when it holds no words; a mandatory argument that is missing
// ends the command.
void TexScanner::advance_arguments() {
  const std::size_t self = frames_.size() - 1;
  const ArgumentList& arguments = *frames_[self].arguments;
  if (frames_[self].next >= arguments.size()) {
    pop();
    return;
  }
  const Argument& argument = arguments[frames_[self].next];
  const ArgumentKind kind = argument.kind;
  // A command without a rule reads a star, a ( ... ) and a < ... > that directly
  // follow it or its arguments too, as its own syntax may (\eIf{c}{a}(note){b},
  // \cmditem{name}{arg}<arg>{arg}): a mark between them would stop its reading.
  // In math, ( and < are the formula's own, and one that closes on no later byte
  // of the line is text.
  const int direct = peek();
  const std::size_t enclosed =
      kind == ArgumentKind::kAnyTitles && (direct == '(' || direct == '<') && !in_math()
          ? enclosed_length(direct, direct == '(' ? ')' : '>')
          : 0;
  const bool joined = kind == ArgumentKind::kAnyTitles && (direct == '*' || enclosed > 0);
  // Marks of what a command without a rule took go right behind its last argument
  // and the punctuation that directly follows it, not behind the blanks before
  // whatever follows.
  if (kind == ArgumentKind::kAnyTitles && frames_[self].flushes_marks && !joined &&
      !argument_follows()) {
    if (!deferred_.empty()) pass_punctuation();  // as marks of running text do
    flush_marks();
  }
  if (joined) {
    if (enclosed == 0) take();  // the star
    for (std::size_t i = 0; i < enclosed; ++i) take_raw(peek());
    return;
  }
  const std::size_t at = frames_[self].next;
  const bool verbatim = kind == ArgumentKind::kVerbatim ||
                        (kind == ArgumentKind::kStar && at + 1 < arguments.size() &&
                         arguments[at + 1].kind == ArgumentKind::kVerbatim);
  if (verbatim) {  // \verb%...%: any byte but a blank is a delimiter
    while (is_blank(peek())) take();
  } else if (!skip_space_between_arguments(frames_[self].same_line)) {
    return;
  }
  const int c = peek();
  const Mode title = mode() == Mode::kText ? Mode::kTitle : mode();
  std::size_t& next = frames_[self].next;
  auto open_option = [&](Mode mode) {
    take();
    push(Frame{FrameKind::kOption, mode});
  };
  using K = ArgumentKind;
  switch (kind) {
    case K::kStar:
      if (c == '*') take();
      ++next;
      return;
    case K::kParenthesisName:
      ++next;
      if (c == '(') {
        take();
        take_delimited(')');
      }
      return;
    case K::kOptionalName:
    case K::kOptionalText:
    case K::kOptionalTitle:
      ++next;
      if (c == '[')
        open_option(kind == K::kOptionalName ? Mode::kNoText : kind == K::kOptionalTitle ? title : mode());
      return;
    case K::kAnyNames:  // as many options and arguments as follow, none of them text
      if (c == '[') {
        open_option(Mode::kNoText);
      } else if (c == '{') {
        take();
        open_group(FrameKind::kArgument, Mode::kNoText);
      } else {
        ++next;
      }
      return;
    case K::kAnyTitles:  // as many options and titles as follow
      if (c == '[') {
        open_option(Mode::kNoText);
      } else if (c == '{') {
        take();
        open_group(FrameKind::kArgument, title);
      } else {
        if (c == '#' && options_.parameters) take_parameter(ParameterUse::kOther);
        ++next;
      }
      return;
    case K::kLiteral:
      ++next;
      if (!take_literal(argument.bytes)) pop();
      return;
    case K::kUntil:
      ++next;
      take_delimited_argument(argument.bytes);
      return;
    case K::kTitleUntil:
      ++next;
      open_delimited(argument.bytes, title);
      return;
    case K::kVerbatimUntil:
      ++next;
      take_delimited(static_cast<unsigned char>(argument.bytes[0]));
      return;
    case K::kMaybe:
      ++next;
      if (c == static_cast<unsigned char>(argument.bytes[0])) take_literal(argument.bytes);
      return;
    case K::kOptionalUntil:
    case K::kOptionalTitleUntil:
      ++next;
      if (c != static_cast<unsigned char>(argument.bytes[0])) return;
      take();
      if (kind == K::kOptionalTitleUntil)
        open_delimited(std::string_view(argument.bytes).substr(1), title);
      else
        take_delimited_argument(std::string_view(argument.bytes).substr(1));
      return;
    case K::kFields:
      ++next;
      if (c == '{') {
        take();
        open_fields(argument.bytes, title);
      }
      return;
    case K::kEmbellishments:  // as many of them as follow
      if (c > 0 && argument.bytes.find(static_cast<char>(c)) != std::string::npos)
        take_embellishment();
      else
        ++next;
      return;
    default:
      break;
  }
  const bool braced = kind == K::kName || kind == K::kTitle || kind == K::kRaw ||
                      kind == K::kText || kind == K::kMathText;
  if (c == '[' && braced) {
    open_option(kind == K::kTitle ? title : Mode::kNoText);  // an option before the argument
    return;
  }
  ++next;
  const Mode argument_mode = kind == K::kTitle      ? title
                             : kind == K::kText     ? mode()
                             : kind == K::kMathText ? mode_outside_math()
                                                    : Mode::kNoText;
  if (c == '#' && options_.parameters) {  // a parameter of a macro's body as the argument
    take_parameter(use_in(argument_mode));
    return;
  }
  switch (kind) {
    case K::kName:
    case K::kTitle:
    case K::kText:
    case K::kMathText:
      if (c == '\\' && frames_[self].one_token_arguments) {  // one token without braces
        take_control_sequence_token();
        return;
      }
      if (is_digit(c) && braced_argument_after_digit()) {  // \multicolumn5{c}: one token
        take();
        return;
      }
      if (c != '{') break;
      take();
      open_group(FrameKind::kArgument, argument_mode);
      return;
    case K::kRaw:
      if (c != '{') break;
      take();
      if (options_.index_entries && (frames_[self].properties & kIndexEntryProperty)) {
        options_.index_entries->emplace_back();
        take_raw_braced(&options_.index_entries->back());
      } else {
        take_raw_braced();
      }
      return;
    case K::kTikz:
      if (c == '{') {
        take();
        open_group(FrameKind::kArgument, Mode::kNoText);
      } else {
        push(Frame{FrameKind::kTikzPath, Mode::kNoText});
      }
      return;
    case K::kCommand:
      if (c == '{') {
        take();
        open_group(FrameKind::kArgument, Mode::kNoText);
      } else if (c == '\\') {
        take_control_sequence_token();
      }
      return;
    case K::kVerbatim:
      take_verbatim_argument();
      return;
    case K::kParameters:
      take_parameter_text();
      return;
    case K::kLet:
      take_let();
      return;
    case K::kFile:
      take_file_name();
      return;
    case K::kNumber:
      take_number();
      return;
    default:
      return;
  }
  pop();  // a mandatory argument is missing: the command ends here
}

// A title delimited by a byte (\def\pkg|#1|): its frame ends at that byte outside
// braces, which the lexer hands on alone while it is open. A delimiter of more
// bytes, or one that TeX reads otherwise than as an other byte or an active
// character (\def/#1/ where '/' is active), is read raw.
void TexScanner::open_delimited(std::string_view delimiter, Mode mode) {
  const unsigned char closer = static_cast<unsigned char>(delimiter[0]);
  const CharClass was = codes_.of(closer);
  if (delimiter.size() != 1 || is_letter_byte(delimiter[0]) ||
      (was != CharClass::kOther && was != CharClass::kSingle && was != CharClass::kActive)) {
    take_delimited_argument(delimiter);
    return;
  }
  Frame frame{FrameKind::kDelimited, mode};
  frame.closer = closer;
  frame.closer_was = was;
  if (push(std::move(frame))) set_catcode(closer, CharClass::kSingle);
}

// True when the digit that comes next is followed directly by a {...} argument: the
// digit is an argument of one token (\multicolumn5{c}{...}), not a dimension.
bool TexScanner::braced_argument_after_digit() {
  const char* bytes;
  return lexer_.look_ahead(bytes, 2) == 2 && bytes[1] == '{';
}

// One embellishment of an xparse command (the '_' of \foo_{x}) and its argument,
// which is no text: a {...} group or one token.
void TexScanner::take_embellishment() {
  take();
  while (is_blank(peek())) take();
  const int c = peek();
  if (c == '{') {
    take();
    open_group(FrameKind::kArgument, Mode::kNoText);
  } else if (c == '\\') {
    take_control_sequence_token();
  } else if (c >= 0 && !is_white(c)) {
    take_raw(c);
  }
}

// Blanks, one line end and comments between arguments; false when a blank line
// ended the paragraph (and with it the command).
bool TexScanner::skip_space_between_arguments(bool same_line) {
  for (;;) {
    int c = peek();
    if (is_blank(c)) {
      take();
    } else if (c == '%') {
      take_comment();
    } else if (c == '\n' && !same_line) {
      if (line_blank_) {
        take_line_end();
        return false;
      }
      take();
    } else {
      return true;
    }
  }
}

// ---------------------------------------------------------------------------
// Environments and math

// The name in braces after \begin or \end, up to the closing brace on its line.
bool TexScanner::take_braced_name(std::string& name) {
  while (is_blank(peek())) take();
  if (peek() != '{') return false;
  take();
  name.clear();
  for (int c = peek(); c >= 0 && c != '\n'; c = peek()) {
    take();
    if (c == '}') return true;
    if (name.size() < kMaxName) name += static_cast<char>(c);
  }
  return false;
}

void TexScanner::take_begin() {
  std::string name;
  if (!take_braced_name(name)) return;
  sentence_begins_ = true;
  if (name == "document") {
    preamble_ = false;
    pop_down_to(0);
    return;
  }
  take_overlay();
  const EnvironmentRule& rule = rules_.environment(name);
  const bool verbatim = rule.body == EnvironmentBody::kVerbatim;
  const Mode body = rule.body == EnvironmentBody::kText ? mode() : Mode::kNoText;
  Frame environment{FrameKind::kEnvironment, body};
  environment.properties = rule.properties;
  environment.ends_at_paragraph = rule.body == EnvironmentBody::kMath;
  environment.verbatim = verbatim;
  if (!push_named(std::move(environment), name) || rule.arguments.empty()) return;
  // A verbatim environment's arguments stand on the \begin line; its body is read
  // once they are.
  Frame arguments{FrameKind::kCommand, body};
  arguments.arguments = &rule.arguments;
  arguments.same_line = verbatim;
  arguments.flushes_marks = !verbatim && has_title(rule.arguments) && !in_title();
  push(std::move(arguments));
}

// What follows a pdfTeX primitive that writes PDF code: its keywords ("attr",
// "goto name"), their values ("width 2pt", "num 3") and the {...} of PDF code, up
// to the first thing that is none of them; a line end may stand between them.
void TexScanner::take_pdf_specification() {
  for (;;) {
    if (!skip_space_between_arguments(false)) return;
    const int c = peek();
    if (c == '{') {
      take();
      take_raw_braced();
      continue;
    }
    const char* bytes;
    const std::size_t available = lexer_.look_ahead(bytes, 24);
    std::size_t length = 0;
    while (length < available && is_ascii_letter(static_cast<unsigned char>(bytes[length]))) ++length;
    if (length > 0) {
      const std::string_view letters(bytes, length);
      if (std::find(std::begin(kPdfKeywords), std::end(kPdfKeywords), letters) == std::end(kPdfKeywords))
        return;
      for (std::size_t i = 0; i < length; ++i) take();
      continue;
    }
    if (!is_digit(c) && c != '-' && c != '.') return;
    while (is_digit(peek()) || peek() == '-' || peek() == '.') take();
    // The unit of a dimension: two letters ("2pt"), or none ("num 3").
    const std::size_t after = lexer_.look_ahead(bytes, 3);
    if (after >= 2 && is_ascii_letter(static_cast<unsigned char>(bytes[0])) &&
        is_ascii_letter(static_cast<unsigned char>(bytes[1])) &&
        (after == 2 || !is_ascii_letter(static_cast<unsigned char>(bytes[2])))) {
      take();
      take();
    }
  }
}

// A beamer overlay specification right behind a command or \begin{NAME} ("<2->",
// "<article>", "<1-| alert@2>") says on which slides it holds: no text. Outside math
// only, where '<' is a relation, and only bytes that such a specification holds.
void TexScanner::take_overlay() {
  if (peek() != '<' || find_frame(FrameKind::kMath) >= 0) return;
  constexpr std::size_t kLongest = 64;
  const char* bytes;
  const std::size_t available = lexer_.look_ahead(bytes, kLongest);
  static constexpr std::string_view kInside = "+-|,.:@*() ";
  for (std::size_t i = 1; i < available; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '>') {
      if (i == 1) return;
      for (std::size_t k = 0; k <= i; ++k) take();
      return;
    }
    if (!is_ascii_letter(c) && !is_digit(c) && kInside.find(static_cast<char>(c)) == std::string_view::npos)
      return;
  }
}

void TexScanner::take_end() {
  std::string name;
  if (!take_braced_name(name)) return;
  if (name == "document") {
    finished_ = true;
    pop_down_to(0);
    return;
  }
  const int open = innermost_frame([this, &name](const Frame& frame) {
    return frame.kind == FrameKind::kEnvironment && name_of(frame) == name;
  });
  if (open >= 0) pop_down_to(static_cast<std::size_t>(open));
}

// '$' opens inline math, "$$" display math; at the brace depth of the math it
// opened, it closes it. Deeper, as in \text{... $x$ ...}, it opens math again.
void TexScanner::take_dollar() {
  int open = find_frame(FrameKind::kMath);
  if (open >= 0 && frames_[open].depth == depth_ &&
      (frames_[open].math_end == MathEnd::kDollar ||
       frames_[open].math_end == MathEnd::kDoubleDollar)) {
    if (frames_[open].math_end == MathEnd::kDoubleDollar && peek() == '$') take();
    pop_down_to(static_cast<std::size_t>(open));
    return;
  }
  Frame frame{FrameKind::kMath, Mode::kNoText};
  if (peek() == '$') {
    take();
    frame.math_end = MathEnd::kDoubleDollar;
  }
  push(std::move(frame));
}

void TexScanner::close_math(MathEnd end) {
  const int open = innermost_frame([end](const Frame& frame) {
    return frame.kind == FrameKind::kMath && frame.math_end == end;
  });
  if (open >= 0) pop_down_to(static_cast<std::size_t>(open));
}

// ---------------------------------------------------------------------------
// Arguments that hold no words, taken at once

// The rest of a {...} whose opening brace was taken, braces counted and nothing
// else looked at; a blank line ends it.
void TexScanner::take_raw_braced(std::string* into) {
  int open = 1;
  for (int c = peek(); c >= 0; c = peek()) {
    if (c == '\n') {
      if (line_blank_) {
        take_line_end();
        return;
      }
      take();
      if (into) *into += ' ';
      continue;
    }
    take_raw(c);
    if (c == '{') ++open;
    if (c == '}' && --open == 0) return;
    if (into && into->size() < kMaxName) *into += static_cast<char>(c);
  }
}

// The bytes from the `open` that comes next up to and including the `close` that
// closes it later on its line, outside braces and other such pairs (a control
// symbol, \( or \{, neither opens nor closes), within a look at the next bytes; 0
// when the line does not close it.
std::size_t TexScanner::enclosed_length(int open, int close) {
  const char* bytes;
  const std::size_t available = lexer_.look_ahead(bytes, 512);
  long pairs = 0;
  long braces = 0;
  for (std::size_t i = 0; i < available && bytes[i] != '\n'; ++i) {
    const int c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\') {
      if (i + 1 < available && bytes[i + 1] != '\n') ++i;
      continue;
    }
    if (c == '{') ++braces;
    if (c == '}' && braces > 0) --braces;
    if (braces > 0) continue;
    if (c == open) ++pairs;
    if (c == close && --pairs == 0) return i + 1;
  }
  return 0;
}

// Math, or an environment whose body is math (which a blank line ends).
bool TexScanner::is_math(const Frame& frame) {
  return frame.kind == FrameKind::kMath ||
         (frame.kind == FrameKind::kEnvironment && frame.ends_at_paragraph);
}

bool TexScanner::in_math() const { return innermost_frame(is_math) >= 0; }

// Up to and including the next `delimiter`, or up to the end of the line.
void TexScanner::take_delimited(int delimiter) {
  for (int c = peek(); c >= 0 && c != '\n'; c = peek()) {
    take_raw(c);
    if (c == delimiter) return;
  }
}

// Inside an argument that is code (the body of \def), TeX has read the bytes as
// tokens already: a verbatim command there reads no delimited text.
void TexScanner::take_verbatim_argument() {
  int c = peek();
  if (c < 0 || is_white(c)) return;
  if (c != '{' && in_code_argument()) return;
  take();
  if (c == '{')
    take_raw_braced();
  else
    take_delimited(c);
}

// True when the innermost group is an argument of no text.
bool TexScanner::in_code_argument() const {
  const int group = innermost_frame([](const Frame& frame) {
    return frame.kind == FrameKind::kGroup || frame.kind == FrameKind::kArgument;
  });
  return group >= 0 && frames_[static_cast<std::size_t>(group)].kind == FrameKind::kArgument &&
         frames_[static_cast<std::size_t>(group)].mode == Mode::kNoText;
}

// Everything up to and including \end{name}, or to the end of the input.
void TexScanner::take_verbatim_body(const std::string& environment) {
  take_until("\\end{" + environment + "}");
}

// Everything up to and including `end`, which begins with a backslash and holds no
// other, or to the end of the input.
void TexScanner::take_until(std::string_view end) {
  if (end.empty()) return;
  std::size_t matched = 0;
  for (int c = peek(); c >= 0; c = peek()) {
    take_raw(c);
    if (c == static_cast<unsigned char>(end[matched])) {
      if (++matched == end.size()) break;
    } else {
      matched = c == static_cast<unsigned char>(end[0]) ? 1 : 0;
    }
  }
}

// The bytes of `bytes`, which must come next; false, with what matched taken, when
// they do not.
bool TexScanner::take_literal(std::string_view bytes) {
  for (char b : bytes) {
    if (peek() != static_cast<unsigned char>(b)) return false;
    take();
  }
  return true;
}

// An argument that ends with `delimiter` outside braces, taken raw; a blank line
// ends it too, and so does a '}' that closes a group around it, which is left.
void TexScanner::take_delimited_argument(std::string_view delimiter) {
  if (delimiter.empty()) return;
  long open = 0;
  std::size_t matched = 0;
  for (int c = peek(); c >= 0; c = peek()) {
    if (c == '\n' && line_blank_) {
      take_line_end();
      return;
    }
    if (c == '}' && open == 0) return;
    take_raw(c);
    const int read_as = c == '\n' ? ' ' : c;  // TeX reads a line end as a blank
    if (open == 0 && read_as == static_cast<unsigned char>(delimiter[matched])) {
      if (++matched == delimiter.size()) return;
      continue;
    }
    matched = open == 0 && read_as == static_cast<unsigned char>(delimiter[0]) ? 1 : 0;
    if (c == '{') ++open;
    if (c == '}' && open > 0) --open;
  }
}

// \iffalse ... \fi: nothing between is text. Conditionals inside it nest; the names
// of control words are all that is looked at.
void TexScanner::take_false_conditional() {
  long open = 1;
  for (int c = peek(); c >= 0; c = peek()) {
    if (c != '\\') {
      take();
      continue;
    }
    take();
    if (!is_name_byte(peek())) {
      if (peek() >= 0) take();
      continue;
    }
    take_control_word_name();
    const std::string_view name(name_, std::min(name_length_, sizeof name_));
    if (name == "fi" && --open == 0) return;
    if (name.size() > 2 && name.substr(0, 2) == "if") ++open;
  }
}

// \catcode`\c=n, \catcode`c=n or \catcode NUMBER=n. The classes that the text
// is read by follow three of TeX's: 0 makes c an escape (!textbf{bold} after
// \catcode`\!=0); 12 makes an escape an other byte again, and '@' no letter of
// control words, which 11 makes it. Like TeX's, the change holds up to the end of
// the group it is made in, a brace group or \begingroup...\endgroup. Any other
// class leaves the reading as it is.
void TexScanner::take_catcode() {
  while (is_blank(peek())) take();
  const int byte = take_character_code();
  while (is_blank(peek())) take();
  if (peek() == '=') take();
  while (is_blank(peek())) take();
  const int value = take_class_number();
  if (byte < 0 || value < 0) return;
  const unsigned char c = static_cast<unsigned char>(byte);
  const bool at = c == '@' && (value == 11 || value == 12);
  const bool escape =
      value == 0 && !is_name_byte(c) && c != '{' && c != '}' && c != '%' && !is_white(c);
  const bool unescape = value == 12 && codes_.of(c) == CharClass::kEscape;
  if (!at && !escape && !unescape) return;
  saved_catcodes_.push_back({depth_, semi_groups_, c, codes_.of(c), codes_.at_letter()});
  if (at)
    set_at_letter(value == 11);
  else
    set_catcode(c, escape ? CharClass::kEscape : CharClass::kOther);
}

// The character code of \catcode: `\c, `c (^^M and its kin for one byte) or a
// decimal number; -1 for none.
int TexScanner::take_character_code() {
  if (peek() == '`') {
    take();
    if (peek() >= 0 && codes_.of(static_cast<unsigned char>(peek())) == CharClass::kEscape) take();
    int c = peek();
    if (c < 0) return -1;
    take();
    if (c == '^' && peek() == '^') {
      take();
      const int d = peek();
      if (d < 0 || d >= 128) return -1;
      take();
      c = d < 64 ? d + 64 : d - 64;
    }
    return c;
  }
  int value = -1;
  while (is_digit(peek()) && value < 256) value = (value < 0 ? 0 : value * 10) + (take() - '0');
  return value < 256 ? value : -1;
}

// The class that \catcode assigns: a decimal number, or \active, \other, \letter
// (with or without '@'); -1 for anything else.
int TexScanner::take_class_number() {
  if (peek() >= 0 && codes_.of(static_cast<unsigned char>(peek())) == CharClass::kEscape) {
    take();
    if (!is_name_byte(peek())) return -1;
    take_control_word_name();
    std::string_view name(name_, std::min(name_length_, sizeof name_));
    if (name.substr(0, 1) == "@") name.remove_prefix(1);
    return name == "active" ? 13 : name == "other" ? 12 : name == "letter" ? 11 : -1;
  }
  int value = -1;
  while (is_digit(peek()) && value < 16) value = (value < 0 ? 0 : value * 10) + (take() - '0');
  return value < 16 ? value : -1;
}

// The classes that \catcode changed inside the group just closed (by a brace or by
// \endgroup) are as before it.
void TexScanner::restore_catcodes() {
  while (!saved_catcodes_.empty() && (saved_catcodes_.back().depth > depth_ ||
                                      saved_catcodes_.back().semi_groups > semi_groups_)) {
    const SavedCatcode& saved = saved_catcodes_.back();
    if (saved.byte == '@') set_at_letter(saved.at_letter);
    set_catcode(saved.byte, saved.was);
    saved_catcodes_.pop_back();
  }
}

// True when the group just opened begins with \catcode: code, not text.
bool TexScanner::group_sets_catcodes() {
  const char* bytes;
  const std::size_t available = lexer_.look_ahead(bytes, 8);
  return available == 8 && std::memcmp(bytes, "\\catcode", 8) == 0;
}

// Takes the byte `c`, just peeked, of text read raw; in a macro's body a parameter
// there is used otherwise than as text.
void TexScanner::take_raw(int c) {
  take();
  if (c != '#' || !options_.parameters) return;
  const int digit = peek();
  if (digit >= '1' && digit <= '9') options_.parameters->parameter(digit - '0', ParameterUse::kOther);
}

ParameterUse TexScanner::use_in(Mode mode) {
  return mode == Mode::kText    ? ParameterUse::kText
         : mode == Mode::kTitle ? ParameterUse::kTitle
                                : ParameterUse::kOther;
}

// '#' in a macro's body: a parameter, used as `use`; "##" is the body's own.
void TexScanner::take_parameter(ParameterUse use) {
  take();
  take_parameter_after_sign(use);
}

// The rest of a parameter whose '#' was taken.
void TexScanner::take_parameter_after_sign(ParameterUse use) {
  const int c = peek();
  if (c == '#') {
    take();
  } else if (c >= '1' && c <= '9') {
    take();
    if (!options_.parameters) return;
    options_.parameters->parameter(c - '0', use);
    const unsigned char properties = properties_here();
    if (use != ParameterUse::kOther && properties)
      options_.parameters->parameter_properties(c - '0', properties);
  }
}

// The mode that text inside math has (\intertext): that of the innermost math's
// surroundings.
TexScanner::Mode TexScanner::mode_outside_math() const {
  const int math = innermost_frame(is_math);
  if (math < 0) return mode();
  if (preamble_ || finished_) return Mode::kNoText;
  return math == 0 ? Mode::kText : frames_[static_cast<std::size_t>(math) - 1].mode;
}

// The word just found stands in a title; when the command it belongs to has no rule,
// its name goes into the note for the author.
void TexScanner::note_guessed_command() {
  const int command = find_frame(FrameKind::kCommand);
  if (command >= 0 && frames_[static_cast<std::size_t>(command)].guessed)
    options_.guessed->insert(name_of(frames_[static_cast<std::size_t>(command)]));
}

// An active character of the book's, and any more of them that follow ("^^{x}"),
// read as a command without a rule: the words of its brace arguments are text,
// marked behind them, never inside; it is named in no note, having no name.
// One that a definition gives a meaning reads the arguments of its rule.
void TexScanner::take_active_character(unsigned char c) {
  if (const CommandRule* rule = rules_.active_rule(c)) {
    Frame frame{FrameKind::kCommand, mode()};
    frame.arguments = &rule->arguments;
    frame.flushes_marks = rule->titles && !in_title();
    frame.one_token_arguments = true;
    push(std::move(frame));
    return;
  }
  while (peek() >= 0 && active_[static_cast<unsigned char>(peek())]) take();
  Frame frame{FrameKind::kCommand, mode()};
  frame.arguments = &kAnyTitles;
  frame.flushes_marks = !in_title();
  push(std::move(frame));
}

// The class that `c` has when no short verbatim makes it one.
CharClass TexScanner::base_catcode(int c) const {
  if (c == ']' || c == ';' || (c == '#' && options_.parameters)) return CharClass::kSingle;
  return Catcodes::tex().of(static_cast<unsigned char>(c));
}

// '@' becomes a letter of control words, or no longer is one.
void TexScanner::set_at_letter(bool letter) {
  codes_.set_at_letter(letter);
  lexer_.set_codes(codes_);
}

// One token, uninterpreted: a control sequence's name is not looked up.
void TexScanner::take_control_sequence_token() {
  take();
  int c = peek();
  if (is_name_byte(c)) {
    take_control_word_name();
  } else if (c >= 0) {
    take();
    if (c == '^' && peek() == '^') {  // ^^M and its kin name one byte
      take();
      take();
    }
  }
}

// The parameter text of \def: everything before the body's opening brace.
void TexScanner::take_parameter_text() {
  // A '}' cannot stand in a parameter text: one there closes a group around the
  // definition (whose own braces another category code made).
  for (int c = peek(); c >= 0 && c != '{' && c != '}'; c = peek()) {
    if (c == '\\') {
      take_control_sequence_token();
    } else if (c == '%') {
      take_comment();
    } else if (c == '\n' && line_blank_) {
      take_line_end();
      return;
    } else {
      take();
    }
  }
}

void TexScanner::take_let() {
  while (is_blank(peek())) take();
  if (peek() == '\\')
    take_control_sequence_token();
  else if (peek() >= 0)
    take();
  while (is_blank(peek())) take();
  if (peek() == '=') {
    take();
    if (peek() == ' ') take();
  }
  if (peek() == '\\')
    take_control_sequence_token();
  else if (peek() >= 0 && peek() != '\n')
    take();
}

void TexScanner::take_number() {
  while (is_blank(peek())) take();
  if (peek() == '=') take();
  while (is_blank(peek()) || peek() == '-' || peek() == '+') take();
  const int c = peek();
  if (c == '\\') {
    take_control_sequence_token();
    return;
  }
  if (c == '`') {
    take();
    if (peek() == '\\')
      take_control_sequence_token();
    else if (peek() >= 0)
      take();
    return;
  }
  auto digits = [&](auto is_one) {
    while (is_one(peek())) take();
  };
  if (c == '"') {
    take();
    digits([](int d) { return is_digit(d) || (d >= 'A' && d <= 'F'); });
  } else if (c == '\'') {
    take();
    digits([](int d) { return d >= '0' && d <= '7'; });
  } else {
    digits([](int d) { return is_digit(d); });
  }
}

// A file name: {...}, or the bytes up to white space or a control sequence. The
// optional '=' of \openout\x=name goes before it; control sequences at its start
// give the first part of the name ("\jobname.idx").
void TexScanner::take_file_name() {
  if (peek() == '=') {
    take();
    while (is_blank(peek())) take();
  }
  if (peek() == '{') {
    take();
    take_raw_braced();
    return;
  }
  while (peek() == '\\') take_control_sequence_token();
  for (int c = peek(); c >= 0 && !is_white(c) && c != '}' && c != '%' && c != '\\'; c = peek())
    take_raw(c);
}

// \MakeShortVerb{\c}, \MakeShortVerb*{\c} or \MakeShortVerb\c, and the same for
// \DeleteShortVerb; options in [...] are passed over. \activettchar c names the byte
// without a backslash.
void TexScanner::take_short_verb_setting(bool make) {
  while (is_blank(peek())) take();
  if (peek() == '*') take();
  while (is_blank(peek())) take();
  if (peek() == '[') take_delimited(']');
  while (is_blank(peek())) take();
  const bool braced = peek() == '{';
  if (braced) take();
  while (is_blank(peek())) take();
  if (peek() == '\\') {
    take();
  } else if (braced || peek() == '{' || peek() == '}' || peek() == '%') {
    return;  // \activettchar" names the byte itself; \MakeShortVerb{\"} with a backslash
  }
  int c = peek();
  if (c < 0 || c == '\n') return;
  take();
  short_verb_[static_cast<unsigned char>(c)] = make;
  if (!is_letter_byte(static_cast<char>(c)))
    set_catcode(static_cast<unsigned char>(c), make ? CharClass::kShortVerbatim : base_catcode(c));
  if (braced) {
    while (is_blank(peek())) take();
    if (peek() == '}') take();
  }
}
