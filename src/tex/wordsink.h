// What a reading of TeX hands on to whoever reads the text: each word of typeset
// text, whether it may go on a phrase with the word before it, where it stands (in
// an emphasis, a title, a definition; in which section), and, in a macro's body,
// where each of the macro's parameters is used.
//
// The readers call a sink as they find these, in the order of the text; between
// the calls of word() the sink may place the word's marks through its reader. A
// sink class that is `final` and known where it is read is called without a
// virtual call (see read_words()).
#ifndef ZORVEN_TEX_WORDSINK_H_
#define ZORVEN_TEX_WORDSINK_H_

#include <cstddef>

#include "tex/lexer.h"

// How a macro's body uses one of its parameters, as the reading of the body finds it.
enum class ParameterUse { kText, kTitle, kOther };

// Where a word of the text stands, as the reading finds it. The sections are counted
// from 0 in each file read: each command that begins a section of the book
// (\chapter, \section, or the book's own) starts the next.
struct WordPlace {
  bool emphasised = false;     // inside an emphasis: \emph{...}, {\bf ...}, \define{...}
  bool in_title = false;       // in a title: a section's, a caption, a theorem's name
  bool in_definition = false;  // in a definition-like environment
  bool begins_sentence = false;  // first of its paragraph, title, environment or item,
                                 // or behind a '.', '?' or '!'
  unsigned section = 0;
  /// True where a word is defined or named: an emphasis, a title or a definition.
  bool defining() const { return emphasised || in_title || in_definition; }
};

class WordSink {
 public:
  /// Whether the sink turns words away in wants(): only a sink that says so is
  /// asked, so that a reader takes every word unasked for the others.
  static constexpr bool kChoosesWords = false;

  virtual ~WordSink() = default;
  /// Whether the sink reads `follows` of its words: a reader may pass over what only
  /// that depends on when it does not.
  virtual bool reads_follows() const { return true; }
  /// Whether the word of `length` letters at `bytes` (where it lies in the input,
  /// not NUL-terminated) is wanted at all: only a wanted word is copied and handed
  /// to word(). Every word by default.
  virtual bool wants(const char* bytes, std::size_t length) {
    (void)bytes;
    (void)length;
    return true;
  }
  /// A word of typeset text, NUL-terminated; `follows` when only blanks, ties,
  /// control spaces, comments and at most one line end stand between it and the
  /// word before it, so that the two may be words of one phrase.
  virtual void word(const char* word, std::size_t length, bool follows) {
    (void)word;
    (void)length;
    (void)follows;
  }
  /// The same word with the place where it stands; by default only word() is told.
  virtual void placed_word(const char* word, std::size_t length, bool follows,
                           const WordPlace& place) {
    (void)place;
    this->word(word, length, follows);
  }
  /// In a macro's body: the parameter #`number` is used as `use`.
  virtual void parameter(int number, ParameterUse use) {
    (void)number;
    (void)use;
  }
  /// In a macro's body: the parameter #`number` is used as text or title where the RuleProperty
  /// bits `properties` (texrules.h) hold, when some do.
  virtual void parameter_properties(int number, unsigned char properties) {
    (void)number;
    (void)properties;
  }
};

/// Hands each further word that `reader` finds to `sink`, as a loop over the
/// reader's each_word() with the sink's own functions.
template <class Reader, class Sink>
void read_words(Reader& reader, Sink& sink) {
  auto take = [&](const char* word, std::size_t length) {
    sink.word(word, length, reader.follows_previous_word());
  };
  if (!sink.reads_follows()) reader.read_words_alone();
  if constexpr (Sink::kChoosesWords)
    reader.each_word(take, [&](const char* bytes, std::size_t length) { return sink.wants(bytes, length); });
  else
    reader.each_word(take, Lexer::AnyWord());
}

/// The same with placed_word(), for a sink that reads where each word stands.
template <class Reader, class Sink>
void read_placed_words(Reader& reader, Sink& sink) {
  reader.each_word(
      [&](const char* word, std::size_t length) {
        sink.placed_word(word, length, reader.follows_previous_word(), reader.place());
      },
      [&](const char* bytes, std::size_t length) { return sink.wants(bytes, length); });
}

#endif  // ZORVEN_TEX_WORDSINK_H_
