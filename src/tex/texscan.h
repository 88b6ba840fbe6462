// The TeX-aware scanner (switch -l): the words of typeset text only.
//
// It reads a TeX text as TeX does: control words end at the first byte that is no
// ASCII letter (or '@' after \makeatletter), which is not consumed; a control
// symbol is the backslash and one byte. A \catcode that makes a byte an escape, or
// '@' a letter, is followed up to the end of its group. The words of comments, control sequence
// names, the preamble (from \documentclass to \begin{document}), everything after
// \end{document} or \bye, math, verbatim text, and the arguments that the rules
// (texrules.h) call no text are passed over; so are letters glued to a digit (the
// unit of a dimension, "2pt"), a word directly followed by '=' (a key), the
// keywords of TeX's own syntax where TeX reads them ("plus" after a glue, "to"
// after \hbox, "width" after \vrule, "by" after \advance and its register), the PDF
// code of pdfTeX's primitives ("\pdfstartlink attr{...}"), beamer's overlay
// specifications ("\item<2->"), file names, and the parts of a word that accents or
// letters made by control sequences join ("na\"{\i}ve", "Stra\ss e"). A command
// without a rule reads as many [...], {...}, stars and directly following ( ... ) as
// follow it; its ( ... ) hold no text.
//
// It is the one interpreter of -l over the tokens of the lexer (lexer.h): the
// frames of groups, arguments, environments and math, what each argument kind reads
// (advance_arguments(), the one place that says it), and, once per word, whether the
// word may go on a phrase. Verbatim text, names and other arguments that hold no
// words are read raw through the lexer. The splicer (splicer.h) copies every byte,
// unchanged, to the attached output, and the words go to the caller, as a loop over
// getword() or through each_word() (see wordsink.h). The caller places a mark for a
// word with place_mark(): in running text behind the closing braces of the text
// commands that the word ends and the punctuation that directly follows
// ("\emph{leaf}.\index{leaf}"), so that kerns, ligatures and italic corrections
// stay, else directly behind its last letter; for a word of a title (\section,
// \caption), behind the title command's last argument. A word that an index command
// of the author follows there ("forest\index{forest|textbf}") has its mark already
// and gets none, while a phrase that the word ends gets its own (place_phrase_mark()).
//
// Unbalanced input never loses text: math, arguments and [...] options end at a
// blank line, as in TeX; \verb and short verbatim end at the end of their line; an
// environment that is never ended runs to the end of the file; deferred marks of an
// unclosed title are written at the end of the file.
#ifndef ZORVEN_TEXSCAN_H_
#define ZORVEN_TEXSCAN_H_

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "charclass.h"
#include "textstream.h"
#include "utf8.h"
#include "tex/lexer.h"
#include "tex/splicer.h"
#include "tex/texrules.h"
#include "tex/wordsink.h"

class Entry;  // what a mark stands for: the scanner only hands it on


// Keywords of TeX's syntax and what may follow them, and TeX's primitives whose
// syntax holds keywords; defined in texscan.cpp.
struct KeywordSyntax;
struct TexPrimitive;

struct TexScanOptions {
  bool all_preamble = false;   // a file loaded from a preamble: nothing in it is text
  bool starts_in_preamble = false;  // a file loaded from a preamble that begins the
                                    // document: text from its \begin{document} on
  bool group_marks = false;    // each mark stands in a group of its own: "{\\index{x}}"
  bool no_marks = false;       // a file that the book prints verbatim: a mark would be
                               // printed, so it gets none
  std::string_view mark_command = "index";  // the command of the marks (without its
                                            // backslash), an index command like \index
  bool at_letter = false;      // '@' is a letter of control words from the start
  WordSink* parameters = nullptr;  // scanning a macro's body: told of its parameters
  std::set<std::string>* guessed = nullptr;     // gets the names of commands without a
                                                // rule whose arguments held words
  std::vector<std::string>* index_entries = nullptr;  // gets the raw arguments of the
                                                      // author's index commands
};

class TexScanner {
 public:
  /// Writes the mark of `entry` to `out`.
  using MarkWriter = void (*)(OutFile& out, const Entry& entry);

  /// Scans `in` by `rules`, copying every byte to `out` when it is given.
  TexScanner(InFile& in, OutFile* out, const TexRules& rules, MarkWriter write_mark = nullptr,
             const TexScanOptions& options = {});
  /// Puts the text passed on but not yet copied to the output.
  ~TexScanner();
  TexScanner(const TexScanner&) = delete;
  TexScanner& operator=(const TexScanner&) = delete;

  /// Advances to the next word of typeset text: 1 with the word as str(), 0 at the
  /// end of the input (deferred marks are written then). Ends the run with "Can't
  /// read from input file." or "Can't write to output file.".
  int getword() {
    if (!next_word()) return 0;
    hold_word();
    return 1;
  }
  /// Hands each further word to `take(word, length)`, as a loop over getword()
  /// would. `take` is called from within the scan: of the scanner it may use only
  /// place_mark(), place_phrase_mark(), follows_previous_word(), str() and wordLength().
  template <class Take>
  void each_word(Take take) {
    each_word(take, [](const char*, std::size_t) { return true; });
  }
  /// The same for the words of which `wanted(word, length)` is true; `wanted` gets
  /// the word's bytes where they lie in the input, and only a wanted word is copied.
  /// `wanted` uses nothing of the scanner.
  template <class Take, class Wanted>
  void each_word(Take take, Wanted wanted);

  /// The word found last, NUL-terminated; valid until the next getword().
  const char* str() const { return word_.data(); }
  /// The length in bytes of that word.
  std::size_t wordLength() const { return word_length_; }

  /// True when only blanks, ties, control spaces, comments and at most one line end
  /// stand between the word just found and the word of the text before it: the two
  /// may be words of one phrase.
  bool follows_previous_word() const { return found_follows_; }
  /// Tells the scanner that its caller reads neither follows_previous_word() nor
  /// place() from here on: words of running text are then found without what only
  /// those need.
  void read_words_alone() { words_alone_ = true; }

  /// Where the word just found stands: in an emphasis, a title or a definition (by
  /// the properties of the rules around it), at a sentence's start, in which section.
  WordPlace place() const {
    WordPlace place;
    const unsigned properties = properties_here();
    place.emphasised = properties & kEmphasisProperty;
    place.in_definition = properties & kDefinitionProperty;
    place.in_title = word_in_title_;
    place.begins_sentence = found_begins_sentence_;
    place.section = section_;
    return place;
  }

  /// Places the mark of `entry`, the word just returned: directly behind it, or
  /// behind the title it stands in, or behind the hyphenated compound it begins
  /// (`well-known`); none when an index command of the author directly follows the
  /// word. An entry is marked once per title.
  void place_mark(const Entry& entry);
  /// The same for a phrase that the word just returned ends: the author's index
  /// command behind the word is the word's entry, so the phrase is marked all the same.
  void place_phrase_mark(const Entry& entry);

 private:
  enum class Mode { kText, kTitle, kNoText };
  enum class FrameKind {
    kGroup,      // {...} that is no argument
    kArgument,   // {...} of a command's argument
    kOption,     // [...] of a command's argument
    kCommand,    // a command whose arguments are being read
    kMath,       // $...$, $$...$$, \(...\), \[...\]
    kEnvironment,
    kCsName,     // \csname ... \endcsname
    kTikzPath,   // \tikz ... ;
    kDelimited,  // an argument up to the byte `closer`
  };
  enum class MathEnd { kDollar, kDoubleDollar, kParen, kBracket };

  struct Frame {
    Frame(FrameKind kind, Mode mode)
        : kind(kind),
          mode(mode),
          ends_at_paragraph(kind != FrameKind::kGroup && kind != FrameKind::kEnvironment) {}
    FrameKind kind;
    Mode mode;
    long depth = 0;                   // braces open around the frame
    const ArgumentList* arguments = nullptr;  // kCommand: what it reads
    std::size_t next = 0;             // kCommand: the next argument letter
    bool flushes_marks = false;       // kCommand: an outermost title
    bool guessed = false;             // kCommand: one without a rule; `environment`
                                      // holds its name
    bool same_line = false;           // kCommand: arguments on this line only
    bool one_token_arguments = false; // kCommand: one of the book's, whose mandatory
                                      // arguments may be one control sequence each
    const KeywordSyntax* keywords_after = nullptr;  // kCommand: keywords that may follow it
    const KeywordSyntax* value_after = nullptr;     // kCommand: a value follows it, then
                                                    // these keywords
    bool ends_at_paragraph;           // a blank line closes it: every frame but groups
                                      // and environments other than math
    bool verbatim = false;            // kEnvironment: its body is read raw
    MathEnd math_end = MathEnd::kDollar;
    unsigned char closer = 0;         // kDelimited: the byte that ends it
    CharClass closer_was = CharClass::kOther;  // and its class outside it
    const std::string* title_keys = nullptr;  // kArgument of {key=value, ...}: the keys
                                              // whose values are a title
    Mode title_mode = Mode::kTitle;   // and the mode of those values
    std::size_t name = kUnnamed;      // in frame_names_: a kEnvironment's name, a guessed
                                      // kCommand's name
    unsigned char properties = 0;     // RuleProperty bits that hold inside it (and
                                      // inside the frames it holds)
  };
  // The RuleProperty bits that hold where the scan stands: those of every frame open.
  unsigned char properties_here() const {
    unsigned char properties = 0;
    for (const Frame& frame : frames_) properties |= frame.properties;
    return properties;
  }
  static constexpr std::size_t kUnnamed = static_cast<std::size_t>(-1);

  // What the interpreter knows of a byte in one lookup: whether it is a letter of
  // words (outside UTF-8 sequences), and for the plain runs between words, what it
  // is to the rules of phrases and keywords (a run's bits ANDed tell them for the
  // run).
  enum ByteFlag : unsigned char {
    kLetterByte = 1,
    kWhiteByte = 4,   // blank, tab, line feed, vertical tab, form feed
    kBlankByte = 8,   // blank or tab
    kTieByte = 16,    // blank, tab or '~'
    kValueByte = 32,  // white or a byte of a number: a value may still come
    kGlueByte = 64,   // a digit or '^', to which letters after it may be glued
    kStopByte = 2,    // '.', '?' or '!': a sentence may end (tested of any byte of a run)
  };
  static const unsigned char* base_flags();
  static const Catcodes& set_up_codes(Catcodes& codes, const TexRules& rules,
                                      const TexScanOptions& options);
  void set_catcode(unsigned char c, CharClass kind);
  CharClass base_catcode(int c) const;
  void set_at_letter(bool letter);

  // Bytes read raw, between tokens: peek without consuming, or take one.
  int peek() { return lexer_.peek_byte(); }
  int take();
  void take_line_end();
  unsigned flags_of(char c) const { return byte_flags_[static_cast<unsigned char>(c)]; }
  bool is_letter_byte(char c) const { return flags_of(c) & kLetterByte; }
  // A byte of a control word's name: an ASCII letter, or '@' after \makeatletter.
  bool is_name_byte(int c) const { return is_ascii_letter(c) || (c == '@' && codes_.at_letter()); }

  // The mode where the scan stands: no text in the preamble and after the document's
  // end, else the innermost frame's.
  Mode mode() const {
    if (preamble_ || finished_) return Mode::kNoText;
    return frames_.empty() ? Mode::kText : frames_.back().mode;
  }
  // True inside the arguments of a command whose marks wait for its end, whatever the
  // mode is there (math inside a title is no text, but its marks are the title's).
  bool in_title() const { return waiting_titles_ > 0; }
  bool push(Frame&& frame);
  bool push_named(Frame&& frame, std::string_view name);
  const std::string& name_of(const Frame& frame) const { return frame_names_[frame.name]; }
  void pop();
  void pop_down_to(std::size_t index);  // removes the frame at `index` and all above
  // The index of the innermost frame for which `holds(frame)` is true, or -1.
  template <class Test>
  int innermost_frame(Test holds) const {
    for (std::size_t i = frames_.size(); i-- > 0;)
      if (holds(frames_[i])) return static_cast<int>(i);
    return -1;
  }
  int find_frame(FrameKind kind) const {
    return innermost_frame([kind](const Frame& frame) { return frame.kind == kind; });
  }
  void close_at_this_depth(FrameKind kind);

  // Advances to the next word, leaving it at found_: true, or false at the end.
  bool next_word();
  // Copies the word found into word_, where str() gives it NUL-terminated.
  void hold_word() {
    if (found_ == word_.data()) return;
    // A short word that lies in the input's buffer (or the lexer's letters) with
    // room behind it is copied as one block of a fixed size: word_ holds more.
    constexpr std::size_t kBlock = 16;
    if (found_length_ < kBlock && found_readable_ >= kBlock) {
      std::memcpy(word_.data(), found_, kBlock);
      word_length_ = found_length_;
      word_[word_length_] = '\0';
      return;
    }
    word_length_ = 0;
    add_to_word(found_, found_length_);
  }

  // The tokens of the text; take_token() is true when it found a word.
  bool take_token(const Token& token);
  void before_special(int c);
  void take_single(int c);
  void take_paragraph_end(const Token& token);
  void take_plain(const Token& token);
  // take_plain() of a run of one ASCII byte, with its ByteFlag bits `flags`.
  void take_plain_byte(unsigned flags) {
    if (flags & kStopByte) sentence_begins_ = true;
    joined_ = false;
    if (!(flags & kWhiteByte)) keywords_ = nullptr;
    if (!(flags & kValueByte)) value_then_ = nullptr;
    if (!(flags & kBlankByte)) line_blank_ = false;
    if (!(flags & kTieByte)) follows_word_ = false;
  }
  bool take_word(const Token& token, Mode here);
  enum class Quick { kWord, kTaken, kOther };
  Quick take_quick(const Token& token, Mode here);
  template <class Wanted>
  bool next_plain_word(Wanted wanted, Mode here);
  bool take_running_word(const Token& token);
  void take_quiet_word(const Token& word);
  void words_passed_over();
  void open_fields(const std::string& keys, Mode title);
  void take_field_key(std::string_view key);
  // What a byte taken does to whether its line holds only blanks so far.
  void note_on_line(int c) {
    if (c == '\n')
      line_blank_ = true;
    else if (c >= 0 && !is_blank(c))
      line_blank_ = false;
  }
  void comment_ends(bool with_line_feed);
  // What separates one word from the next: blanks, ties, control spaces, comments and
  // at most one line end keep the next word in the same phrase; anything else ends it.
  void word_found() {
    word_end_passed_ = false;
    found_follows_ = follows_word_;
    follows_word_ = true;
    found_begins_sentence_ = sentence_begins_;
    sentence_begins_ = false;
    line_ends_since_word_ = 0;
  }
  void line_end_in_gap() {
    if (++line_ends_since_word_ > 1) follows_word_ = false;
  }
  bool is_plainly_text(bool after_digit, int next);
  bool is_text_word(std::string_view letters, bool after_digit, int next);
  bool take_as_keyword(std::string_view letters, bool after_digit);
  void add_to_word(const char* letters, std::size_t count);
  std::string_view word() const { return std::string_view(word_.data(), word_length_); }
  bool joins_next();
  void take_accent_argument();
  void take_comment_token(const Token& token);
  void take_comment();
  void take_control_sequence(const Token& token);
  void take_control_word_name();
  void run_command(std::string_view name, const KeywordSyntax* value);
  bool take_named_call(const KeywordSyntax* value);
  struct KnownCommand {
    char name[24];
    unsigned char length = 255;  // of the name; 255 for a slot still empty
    std::uint64_t head = 0;      // the name's first eight bytes (see name_head())
    const TexPrimitive* primitive = nullptr;
    const CommandRule* rule = nullptr;  // the rule of its own, or null
    const CommandRule* resolved = nullptr;  // the rule it is read by: its own, its
                                            // primitive's, or the rules' default
  };
  static std::uint64_t name_head(std::string_view name);
  const KnownCommand& known_command(std::string_view name) {
    return known_command(name, name_head(name));
  }
  const KnownCommand& known_command(std::string_view name, std::uint64_t head) {
    if (name.size() <= sizeof(KnownCommand::name) && !known_.empty()) {
      const KnownCommand& known = known_[known_slot(name.size(), head)];
      if (known.length == name.size() && known.head == head &&
          (name.size() <= 8 || std::memcmp(known.name + 8, name.data() + 8, name.size() - 8) == 0))
        return known;
    }
    return learn_command(name, head);
  }
  static std::size_t known_slot(std::size_t length, std::uint64_t head) {
    return static_cast<std::size_t>(((head ^ length) * 0x9E3779B97F4A7C15u) >> 32) &
           (kKnownCommands - 1);
  }
  const KnownCommand& learn_command(std::string_view name, std::uint64_t head);
  void take_register_number();
  bool assignment_follows();
  bool index_command_follows();
  bool is_index_command(std::string_view name) const;
  void advance_arguments();
  bool skip_space_between_arguments(bool same_line);
  void open_delimited(std::string_view delimiter, Mode mode);
  void take_embellishment();
  bool braced_argument_after_digit();
  void take_begin();
  void take_overlay();
  void take_pdf_specification();
  void take_end();
  bool take_braced_name(std::string& name);
  void open_group(FrameKind kind, Mode mode);
  void close_group();
  void take_dollar();
  void close_math(MathEnd end);
  void paragraph_ends();

  // Arguments and regions that hold no words, read at once.
  void take_raw_braced(std::string* into = nullptr);
  void take_delimited(int delimiter);
  std::size_t enclosed_length(int open, int close);
  static bool is_math(const Frame& frame);
  bool in_math() const;
  void take_verbatim_argument();
  bool in_code_argument() const;
  void take_verbatim_body(const std::string& environment);
  void take_control_sequence_token();
  void take_parameter_text();
  void take_let();
  void take_active_character(unsigned char c);
  void take_number();
  void take_file_name();
  void take_short_verb_setting(bool make);
  void take_until(std::string_view end);
  void take_delimited_argument(std::string_view delimiter);
  bool take_literal(std::string_view bytes);
  void take_false_conditional();
  void take_catcode();
  int take_character_code();
  int take_class_number();
  void restore_catcodes();
  bool group_sets_catcodes();
  void take_parameter(ParameterUse use);
  void take_parameter_after_sign(ParameterUse use);
  bool argument_follows();
  static ParameterUse use_in(Mode mode);
  void take_raw(int c);
  Mode mode_outside_math() const;
  void note_guessed_command();

  void flush_marks();
  void write_mark(const Entry& entry);
  bool compound_continues();
  bool hyphen_is_other() const;
  std::size_t hyphen_and_letter(const char* bytes, std::size_t available) const;
  bool is_compound_letter(unsigned char byte) const;
  bool compound_ends_plainly();
  void settle_compound_marks();
  void write_compound_marks();
  void pass_word_end();
  std::size_t blanks_before_brace();
  void pass_italic_correction();
  void pass_punctuation();
  bool closes_text_argument() const;
  std::size_t dashes_length(const char* bytes, std::size_t available) const;
  std::size_t punctuation_length(const char* bytes, std::size_t available) const;

  static constexpr std::size_t kMaxFrames = 4096;
  static constexpr std::size_t kMaxName = 255;  // longer environment names are cut

  InFile& in_;
  OutFile* out_;
  const TexRules& rules_;
  MarkWriter write_mark_;
  TexScanOptions options_;
  Splicer splicer_;   // copies the input to out_, with the marks between its bytes
  Catcodes codes_;    // the byte classes the lexer reads by
  Lexer lexer_;
  bool marks_at_passed_ = false;  // marks go where the splicer stands, not at the lexer
  bool marks_placed_ = false;     // place_mark() or place_phrase_mark() ran
  bool words_alone_ = false;      // the caller reads only the words (read_words_alone())
  Token pending_;                 // read by next_plain_word(), for next_word() to take
  bool has_pending_ = false;

  std::vector<Frame> frames_;
  std::vector<std::string> frame_names_;  // the names of the named frames, in their order
  long depth_ = 0;                 // braces open
  long uncounted_braces_ = 0;      // braces open beyond the deepest frame
  bool preamble_ = false;          // between \documentclass and \begin{document}
  long waiting_titles_ = 0;        // frames whose marks wait for their end
  bool finished_ = false;          // after \end{document} or \bye
  bool line_blank_ = true;         // nothing but blanks so far on this line
  const KeywordSyntax* keywords_ = nullptr;   // keywords of TeX's syntax that may come next
  const KeywordSyntax* value_then_ = nullptr; // a value comes next (a dimension, a number,
                                              // a register); these keywords may follow it
  bool word_in_title_ = false;
  bool word_end_passed_ = false;   // pass_word_end() has run for the word found
  int fields_open_ = 0;            // frames of {key=value, ...} open
  bool follows_word_ = false;      // only phrase separators since the last word
  int line_ends_since_word_ = 0;
  bool found_follows_ = false;     // follows_word_ when the word found was found
  bool sentence_begins_ = true;    // no word since a paragraph began or a sentence ended
  bool found_begins_sentence_ = false;  // sentence_begins_ when the word found was found
  unsigned section_ = 0;           // the sections begun so far
  bool joined_ = false;            // an accent or a letter made by a control sequence
                                   // was just read: letters right after it join it
  std::bitset<256> short_verb_;    // bytes made short verbatim delimiters
  std::bitset<256> active_;        // the book's active characters, read as commands
  unsigned char byte_flags_[256];  // ByteFlag bits
  char name_[64];                  // the name of the last control word
  std::size_t name_length_ = 0;
  std::vector<char> word_;         // the word being assembled, NUL-terminated
  std::size_t word_length_ = 0;
  const char* found_ = nullptr;    // the word found: in word_, or in the word token
  std::size_t found_length_ = 0;   // until the lexer is called again
  std::size_t found_readable_ = 0; // the bytes readable from found_ on, when in the buffer
  static constexpr std::size_t kKnownCommands = 512;
  std::vector<KnownCommand> known_;  // by a hash of the name, made at the first command
  KnownCommand uncached_;            // a name too long for known_
  struct SavedCatcode {
    long depth;        // the braces open where \catcode changed it
    long semi_groups;  // and the \begingroup groups
    unsigned char byte;
    CharClass was;
    bool at_letter;
  };
  std::vector<SavedCatcode> saved_catcodes_;  // what the groups open must restore
  long semi_groups_ = 0;  // \begingroup less \endgroup
  std::vector<const Entry*> deferred_;  // marks waiting for their title's end
  std::vector<const Entry*> compound_marks_;  // marks waiting for their compound's end
  std::unordered_set<const Entry*> deferred_set_;
};


// The per-word steps, inlined into the scan's loop.

// What is_text_word() finds for most words of text (where mode() is kText), judged
// at once: one with no keyword, accent or key about it; `next`, the byte after it,
// is no '\\'. False when it takes is_text_word() to tell.
ZORVEN_LEXER_INLINE bool TexScanner::is_plainly_text(bool after_digit, int next) {
  if (after_digit || keywords_ || value_then_ || joined_ || next == '=' || next == '\\') return false;
  line_blank_ = false;
  word_in_title_ = false;
  return true;
}

// A word token: true when it is a word of the text, which found_ then holds in the
// internal form.
ZORVEN_LEXER_INLINE bool TexScanner::take_word(const Token& token, Mode here) {
  if (token.flags & Token::kAfterBlank) joined_ = false;  // the blank the lexer passed over
  const bool glued = token.flags & (Token::kAfterDigit | Token::kAfterCarets);
  // Where nothing is text, letters only end a phrase, unless TeX's syntax may read
  // them (a keyword, or the unit after a digit).
  if (here == Mode::kNoText && !glued && !keywords_ && !value_then_) {
    line_blank_ = false;
    follows_word_ = false;
    return false;
  }
  const std::string_view internal = lexer_.letters(token);  // the word's letters
  if (token.next != '\\') {
    found_ = internal.data();
    found_length_ = internal.size();
    // Bytes behind the word may be read only where it lies in the input's buffer.
    const bool in_buffer = found_ == token.bytes && token.bytes + token.length == lexer_.here();
    found_readable_ = in_buffer ? static_cast<std::size_t>(lexer_.readable_end() - found_) : 0;
  } else {
    // Apart from the buffer, which joins_next() may move.
    word_length_ = 0;
    add_to_word(internal.data(), internal.size());
    found_ = word_.data();
    found_length_ = word_length_;
  }
  if (!(here == Mode::kText && is_plainly_text(glued, token.next)) &&
      !is_text_word(std::string_view(found_, found_length_), glued, token.next))
    return false;
  word_found();
  return true;
}

// The words of running text that follow one another with nothing but blanks
// between them are found here, inline; anything else is left to next_word(), as
// the token that it reads first.
// A token of running text that leaves the frames as they are: a word (kWord when it
// is a word of the text, at found_), blanks, the line end of a line with text, or a
// run of plain bytes; kOther, untaken, for every other token.
ZORVEN_LEXER_INLINE TexScanner::Quick TexScanner::take_quick(const Token& token, Mode here) {
  switch (token.kind) {
    case TokenKind::kWord:
      if (fields_open_ && token.next == '=') return Quick::kOther;  // a key may change the mode
      return take_word(token, here) ? Quick::kWord : Quick::kTaken;
    case TokenKind::kBlanks:
      joined_ = false;  // all the rest that blanks tell of phrases and keywords holds
      return Quick::kTaken;
    case TokenKind::kLineEnd:  // a line that held more than blanks: no paragraph ends
      joined_ = false;
      line_blank_ = true;
      line_end_in_gap();
      return Quick::kTaken;
    case TokenKind::kOther: {
      const unsigned char first = static_cast<unsigned char>(token.bytes[0]);
      if (codes_.of(first) == CharClass::kSingle) return Quick::kOther;
      if (token.length == 1 && first < 0x80)
        take_plain_byte(flags_of(static_cast<char>(first)));
      else
        take_plain(token);
      return Quick::kTaken;
    }
    default:
      return Quick::kOther;
  }
}

// What words of the text that is_plainly_text() takes leave behind, for those the
// lexer passed over unwanted.
inline void TexScanner::words_passed_over() {
  line_blank_ = false;
  word_in_title_ = false;
  follows_word_ = true;
  line_ends_since_word_ = 0;
  sentence_begins_ = false;
}

// The next word found by take_quick() alone, as each_word() asks for it, where the
// mode is `here`; false with the token that ends the run left for next_word(). Where
// every word is plainly text, the lexer passes over those that `wanted` rejects.
template <class Wanted>
ZORVEN_LEXER_INLINE bool TexScanner::next_plain_word(Wanted wanted, Mode here) {
  if (out_ && out_->bad()) return false;  // next_word() reports it
  if (!compound_marks_.empty()) {
    settle_compound_marks();
    here = mode();  // passing the end of the compound's word may close frames
  }
  // For a reader of every word alone, a word behind a quiet gap is found at once (a
  // reader that chooses words passes over most of them in the lexer instead).
  if constexpr (std::is_same_v<Wanted, Lexer::AnyWord>) {
    if (words_alone_ && here == Mode::kText && !keywords_ && !value_then_ &&
        compound_marks_.empty()) {
      const Token word = lexer_.next_quiet_word();
      if (word.kind == TokenKind::kWord) {
        take_quiet_word(word);
        return true;
      }
    }
  }
  for (;;) {
    if (here == Mode::kText && !keywords_ && !value_then_ && !joined_ &&
        compound_marks_.empty() && lexer_.pass_over_words(wanted))
      words_passed_over();
    const Token token = lexer_.next_in_masks();
    if (here == Mode::kText && take_running_word(token)) return true;
    switch (take_quick(token, here)) {
      case Quick::kWord:
        return true;
      case Quick::kTaken:
        break;
      case Quick::kOther:
        pending_ = token;
        has_pending_ = true;
        return false;
    }
  }
}

// A word of running text behind a quiet gap (see Lexer::next_quiet_word()), which
// take_word() would take as plainly text, taken as the gap's tokens and the word
// would leave the scan, but for where the word stands and whether it follows the
// word before it, which a reader of words alone does not ask.
ZORVEN_LEXER_INLINE void TexScanner::take_quiet_word(const Token& word) {
  joined_ = false;
  line_blank_ = false;
  word_in_title_ = false;
  found_ = word.bytes;
  found_length_ = word.length;
  found_readable_ = static_cast<std::size_t>(lexer_.readable_end() - word.bytes);
  word_found();
}

// A word token of running text (where mode() is kText) that take_word() would take
// as plainly text, taken as it would: true when it took the token. Its letters are
// its bytes but under -u, and lie in the input's buffer unless the word ran on over
// a refill.
ZORVEN_LEXER_INLINE bool TexScanner::take_running_word(const Token& token) {
  if (token.kind != TokenKind::kWord || use_utf8 || keywords_ || value_then_ ||
      (token.flags & (Token::kAfterDigit | Token::kAfterCarets)) || token.next == '=' ||
      token.next == '\\' || (joined_ && !(token.flags & Token::kAfterBlank)))
    return false;
  joined_ = false;
  found_ = token.bytes;
  found_length_ = token.length;
  found_readable_ = token.bytes + token.length == lexer_.here()
                        ? static_cast<std::size_t>(lexer_.readable_end() - token.bytes)
                        : 0;
  line_blank_ = false;
  word_in_title_ = false;
  word_found();
  return true;
}

template <class Take, class Wanted>
void TexScanner::each_word(Take take, Wanted wanted) {
  while (next_word()) {
    // The tokens that take_quick() takes leave the frames, and so the mode, as they
    // are; only a mark placed by `take` may close frames.
    Mode here = mode();
    do {
      if (!wanted(found_, found_length_)) continue;
      hold_word();
      marks_placed_ = false;
      take(str(), wordLength());
      if (marks_placed_) here = mode();
    } while (next_plain_word(wanted, here));
  }
}

#endif  // ZORVEN_TEXSCAN_H_
