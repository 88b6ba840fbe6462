// The TeX lexer and the splicer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csort.h"
#include "scratch_dir.h"
#include "tex/lexer.h"
#include "tex/splicer.h"
#include "textstream.h"
#include "utf8.h"

using namespace std::string_literals;

namespace {

const char* kind_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::kEnd: return "end";
    case TokenKind::kWord: return "word";
    case TokenKind::kControlWord: return "cw";
    case TokenKind::kControlSymbol: return "cs";
    case TokenKind::kComment: return "comment";
    case TokenKind::kGroupBegin: return "begin";
    case TokenKind::kGroupEnd: return "end-group";
    case TokenKind::kMathShift: return "math";
    case TokenKind::kLineEnd: return "line";
    case TokenKind::kParagraphEnd: return "par";
    case TokenKind::kBlanks: return "blanks";
    case TokenKind::kOther: return "other";
    case TokenKind::kActive: return "active";
    case TokenKind::kShortVerbatim: return "verb";
    case TokenKind::kRaw: return "raw";
  }
  return "?";
}

// A token as one line: its kind and bytes, and for a word its flags, the byte after
// it and its letters.
std::string described(const Token& token, const Lexer& lexer) {
  std::string line = kind_name(token.kind) + ":"s + std::string(token.text());
  if (token.kind == TokenKind::kWord) {
    if (token.flags & Token::kAfterDigit) line += " after-digit";
    if (token.flags & Token::kAfterCarets) line += " after-carets";
    if (token.flags & Token::kAfterBlank) line += " after-blank";
    line += " next=" + std::to_string(token.next);
    if (lexer.letters(token) != token.text()) line += " letters=" + std::string(lexer.letters(token));
  }
  if (token.flags & Token::kUnterminated) line += " unterminated";
  return line;
}

class LexerTest : public ScratchDir {
 protected:
  void TearDown() override {
    use_utf8 = 0;
    ScratchDir::TearDown();
  }

  // Every token of the file's bytes, and what went to the output when asked.
  std::vector<std::string> tokens(const std::string& bytes, const Catcodes& codes,
                                  Lexer::Mode mode = Lexer::Mode::kMasks) {
    InFile in;
    EXPECT_TRUE(in.open(file_with(bytes).c_str()));
    Lexer lexer(in, nullptr, codes, mode);
    std::vector<std::string> found;
    for (Token token = lexer.next(); token.kind != TokenKind::kEnd; token = lexer.next())
      found.push_back(described(token, lexer));
    return found;
  }

  // The same tokens from next_in_masks().
  std::vector<std::string> tokens_in_masks(const std::string& bytes, const Catcodes& codes) {
    InFile in;
    EXPECT_TRUE(in.open(file_with(bytes).c_str()));
    Lexer lexer(in, nullptr, codes);
    std::vector<std::string> found;
    for (Token token = lexer.next_in_masks(); token.kind != TokenKind::kEnd; token = lexer.next_in_masks())
      found.push_back(described(token, lexer));
    return found;
  }

  // The words that next_word() gives, with the byte after each; with `wanted`,
  // those that next_word(wanted) gives and `wanted` then takes.
  std::vector<std::string> words(const std::string& bytes, const Catcodes& codes, Lexer::Mode mode,
                                 bool (*wanted)(const char*, std::size_t) = nullptr) {
    InFile in;
    EXPECT_TRUE(in.open(file_with(bytes).c_str()));
    Lexer lexer(in, nullptr, codes, mode);
    std::vector<std::string> found;
    for (;;) {
      const Token word = wanted ? lexer.next_word(wanted) : lexer.next_word();
      if (word.kind == TokenKind::kEnd) break;
      const std::string_view letters = lexer.letters(word);
      if (!wanted || wanted(letters.data(), letters.size())) found.push_back(described(word, lexer));
    }
    return found;
  }
};

// The tokens of next() with the words that pass_over_words(wanted) passes over
// left out; their count goes to `passed`.
std::vector<std::string> tokens_passing_over(Lexer& lexer, bool (*wanted)(const char*, std::size_t),
                                             std::size_t& passed) {
  std::vector<std::string> found;
  for (;;) {
    passed += lexer.pass_over_words(wanted);
    const Token token = lexer.next();
    if (token.kind == TokenKind::kEnd) return found;
    found.push_back(described(token, lexer));
  }
}

// Tokens of every kind and their near misses, written for each reading.
std::string sample(bool utf8) {
  const std::string a_acute = utf8 ? "\xC3\xA1" : "\xA0";   // á
  const std::string r_caron = utf8 ? "\xC5\x99" : "\xA9";   // ř
  const std::string s_caron = utf8 ? "\xC5\xA1" : "\xA8";   // š
  return "Hr" + a_acute + "ch a " + r_caron + "eka" + s_caron + " \\emph{slovo}\\foo%x\n" +
         "\\@makeother \\make@at @x \\%no \\\\%c\n2pt ^^e1 $x^2$ ~tie~ |verb| a-b,c.\n" +
         "\\" + r_caron + "ez\\" + a_acute + " x\xC3\x80y \xE2\x80\x9Ez\xE2\x80\x9C \x80q\xC5"
         "\n\n  \n\t\nnew \\ \\\n\x00" "ab\x00" "cd % tail\n\\"s + s_caron + "x" +
         std::string(300, 'w') + " \\" + std::string(300, 'n') + " end"s;
}

// UTF-8 words whose bytes the masks read in two eight-byte words, and their near
// misses: runs of 15, 16 and 17 bytes, letter pairs across the two words and at a
// run's end, a lead last of 16 bytes, lone continuations, invalid leads, pairs that
// are no Czech letter, and three- and four-byte characters next to letters.
std::string utf8_edges() {
  return "a\xC3\xA1 abcdefg\xC5\x99" "abcdef abcdefg\xC5\x99" "abcdefg abcdefghijklmn\xC3\xA1 "
         "abcdefghijklmno\xC3\xA1 abcdefghijklmno\xC5 abcdefghijklmno\xC3 ab\xA1" "cd \xA1" "ab \xC3" "a "
         "x\xC3\x80y "
         "x\xE2\x82\xAC" "y z\xF0\x9F\x98\x80w \xC5\xC5\x99 "
         "\xC5\xA1\xC5\xA1\xC5\xA1\xC5\xA1\xC5\xA1\xC5\xA1\xC5\xA1\xC5\xA1 \xC4\x8C" "CHyba "
         "2\xC3\xA1 ^^\xC3\xA1 \\\xC5\x99x \\x\xC5\x99 \xC5\xBE\xC3\xBA\xC5\xA5\xC3\xA9"
         "abcdefghij\xC4\x9B\xC4\x9B\xC4\x9B\xC4\x9B\xC4\x9B\xC4\x9B\xC4\x9B" "klmnopqrst\xC5\xAF\xC5 "
         "\xC3\xA1\xC3\xA1\xC3\xA1\xC3\xA1\xC3\xA1\xC3\xA1\xC3\xA1\xC3 %\xC5\x99\n\xC5\x99\xC3\xAD";
}

// The mask mode gives the scalar reference's tokens wherever the sample stands:
// shifted over a 64-byte window, and with a refill of the input's buffer at each of
// its bytes, under each reading.
TEST_F(LexerTest, MasksGiveTheScalarTokensAtEveryOffsetAndRefill) {
  struct Reading {
    const char* name;
    bool utf8;
    bool czech;
    bool at_letter;
    bool active_and_verbatim;
    bool plain;
    bool edges;  // the sample of UTF-8 edges, not the common one
  };
  const Reading readings[] = {
      {"plain, Czech", false, true, false, false, true, false},
      {"plain, English", false, false, false, false, true, false},
      {"plain, UTF-8", true, true, false, false, true, false},
      {"TeX, Czech", false, true, false, true, false, false},
      {"TeX, '@' a letter", false, true, true, false, false, false},
      {"TeX, UTF-8, active and verbatim", true, true, true, true, false, false},
      {"plain, UTF-8 edges", true, true, false, false, true, true},
      {"TeX, UTF-8 edges", true, true, false, false, false, true},
  };
  constexpr std::size_t kBlock = 64 * 1024;
  for (const Reading& reading : readings) {
    SCOPED_TRACE(reading.name);
    use_rules(reading.czech);
    use_utf8 = reading.utf8;
    Catcodes codes = reading.plain ? Catcodes::plain() : Catcodes::tex();
    codes.set_at_letter(reading.at_letter);
    if (reading.active_and_verbatim) {
      codes.set('~', CharClass::kActive);
      codes.set('|', CharClass::kShortVerbatim);
    }
    const std::string text = reading.edges ? utf8_edges() : sample(reading.utf8);
    std::vector<std::size_t> paddings;
    for (std::size_t shift = 0; shift < 64; ++shift) paddings.push_back(shift);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) paddings.push_back(kBlock - cut);
    for (std::size_t padding : paddings) {
      const std::string input = std::string(padding, ' ') + text;
      const auto expected = tokens(input, codes, Lexer::Mode::kScalar);
      ASSERT_EQ(tokens(input, codes), expected) << "padding " << padding;
      ASSERT_EQ(tokens_in_masks(input, codes), expected) << "padding " << padding;
      // Passing over unwanted words drops only such words: the rest are the same.
      InFile in;
      ASSERT_TRUE(in.open(file_with(input).c_str()));
      Lexer lexer(in, nullptr, codes);
      std::size_t passed = 0;
      auto short_ones = [](const char*, std::size_t length) { return length > 3; };
      const auto kept = tokens_passing_over(lexer, short_ones, passed);
      ASSERT_EQ(kept.size() + passed, expected.size()) << "padding " << padding;
      std::size_t next_kept = 0;
      for (const std::string& token : expected) {
        if (next_kept < kept.size() && kept[next_kept] == token) {
          ++next_kept;
          continue;
        }
        // Dropped: a short word behind one blank, before no '=' or '\\'.
        const std::size_t blank = token.find(" after-blank next=");
        ASSERT_TRUE(token.rfind("word:", 0) == 0 && blank != std::string::npos && blank - 5 <= 3 &&
                    token.find("next=61") == std::string::npos && token.find("next=92") == std::string::npos)
            << "padding " << padding << ": " << token;
      }
      ASSERT_EQ(next_kept, kept.size()) << "padding " << padding;
    }
  }
}

// The words read alone from the masks (all, or only those a reader wants) are
// those of the scalar reference's tokens, with control words taking the byte
// behind them, at every offset and refill.
TEST_F(LexerTest, WordsReadAloneFromTheMasksAreTheScalarOnes) {
  struct Reading {
    const char* name;
    bool utf8;
    bool czech;
    bool edges;  // the sample of UTF-8 edges, not the common one
  };
  const Reading readings[] = {{"Czech", false, true, false},
                              {"English", false, false, false},
                              {"UTF-8", true, true, false},
                              {"UTF-8 edges", true, true, true}};
  constexpr std::size_t kBlock = 64 * 1024;
  for (const Reading& reading : readings) {
    SCOPED_TRACE(reading.name);
    use_rules(reading.czech);
    use_utf8 = reading.utf8;
    const std::string text = reading.edges ? utf8_edges()
                                           : sample(reading.utf8) + "\\foo\\bar \\x%y\nz\\" +
                                                 (reading.utf8 ? "\xC5\x99" : "\xA9") + "w";
    std::vector<std::size_t> paddings;
    for (std::size_t shift = 0; shift < 64; ++shift) paddings.push_back(shift);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) paddings.push_back(kBlock - cut);
    for (std::size_t padding : paddings) {
      const std::string input = std::string(padding, ' ') + text;
      const auto expected = words(input, Catcodes::plain(), Lexer::Mode::kScalar);
      ASSERT_EQ(words(input, Catcodes::plain(), Lexer::Mode::kMasks), expected) << "padding " << padding;
      // Words passed over in the masks for a reader that wants only some.
      auto odd_or_w = [](const char* letters, std::size_t length) { return length % 2 == 1 || *letters == 'w'; };
      ASSERT_EQ(words(input, Catcodes::plain(), Lexer::Mode::kMasks, odd_or_w),
                words(input, Catcodes::plain(), Lexer::Mode::kScalar, odd_or_w))
          << "padding " << padding;
    }
  }
}

// A reader of next_word(wanted, raw) that turns away or settles the runs it is shown
// as `turn` says, noting each run it turns away in `seen` ("shown:" and its bytes)
// as the words handed on are.
struct ShownRuns {
  enum Turn { kNone, kKnown, kUnwanted, kOddKnownEvenUnwanted, kSettled, kOddSettledEvenKnown } turn;
  std::vector<std::string>& seen;
  bool settled(const char*, std::size_t length) const {
    return turn == kSettled || (turn == kOddSettledEvenKnown && length % 2 == 1);
  }
  bool known(const char* bytes, std::size_t length) {
    const bool turned = turn == kKnown || (turn == kOddKnownEvenUnwanted && length % 2 == 1) ||
                        (turn == kOddSettledEvenKnown && length % 2 == 0);
    if (turned) seen.push_back("shown:" + std::string(bytes, length));
    return turned;
  }
  bool unwanted(const char* bytes, std::size_t length) {
    const bool turned = turn == kUnwanted || (turn == kOddKnownEvenUnwanted && length % 2 == 0);
    if (turned) seen.push_back("shown:" + std::string(bytes, length));
    return turned;
  }
};

// Runs shown by their UTF-8 bytes are words of the scalar reading, whole: the words
// handed on (settled ones flagged, with no letters set) and the runs turned away
// make the scalar words in their order, however the reader turns them away or
// settles them, at every offset and refill. A run holding a byte of no letter pair
// (a pair that is no letter, a lone continuation, a lead without one) is never
// shown, and one the reader neither turns away nor settles is handed on as read.
TEST_F(LexerTest, WordsShownByTheirUtf8BytesAreWholeScalarWords) {
  use_rules(true);
  use_utf8 = 1;
  constexpr std::size_t kBlock = 64 * 1024;
  const std::string texts[] = {sample(true), utf8_edges()};
  const ShownRuns::Turn turns[] = {ShownRuns::kNone,    ShownRuns::kKnown,
                                   ShownRuns::kUnwanted, ShownRuns::kOddKnownEvenUnwanted,
                                   ShownRuns::kSettled,  ShownRuns::kOddSettledEvenKnown};
  for (const std::string& text : texts) {
    std::vector<std::size_t> paddings;
    for (std::size_t shift = 0; shift < 64; ++shift) paddings.push_back(shift);
    for (std::size_t cut = 0; cut <= text.size(); cut += 7) paddings.push_back(kBlock - cut);
    for (std::size_t padding : paddings) {
      const std::string input = std::string(padding, ' ') + text;
      std::vector<std::string> expected;
      for (const std::string& word : words(input, Catcodes::plain(), Lexer::Mode::kScalar))
        expected.push_back(word.substr(0, word.find(' ')));
      for (ShownRuns::Turn turn : turns) {
        InFile in;
        ASSERT_TRUE(in.open(file_with(input).c_str()));
        Lexer lexer(in, nullptr, Catcodes::plain());
        std::vector<std::string> seen;
        ShownRuns raw{turn, seen};
        for (Token word; (word = lexer.next_word(Lexer::AnyWord(), raw)).kind != TokenKind::kEnd;)
          seen.push_back((word.flags & Token::kSettled ? "shown:" : "word:") + std::string(word.text()));
        std::vector<std::string> merged;
        std::size_t shown = 0;
        for (const std::string& entry : seen) {
          shown += entry.rfind("shown:", 0) == 0;
          merged.push_back("word:" + entry.substr(entry.find(':') + 1));
        }
        ASSERT_EQ(merged, expected) << "padding " << padding << ", turn " << turn;
        if (turn != ShownRuns::kNone) {
          EXPECT_GT(shown, 0u);
        }
      }
    }
  }
}

struct TokenCase {
  const char* name;
  std::string input;
  std::vector<std::string> expected;
};

// The control words that next_control_word() takes, each with the depth of braces
// before it, and the depth at the end.
std::vector<std::string> control_words(const std::string& path, const Catcodes& codes, Lexer::Mode mode) {
  InFile in;
  EXPECT_TRUE(in.open(path.c_str()));
  Lexer lexer(in, nullptr, codes, mode);
  // Names that begin with "ne", "de", "be" or "@m", and no others.
  auto starts = [](char first, char second) {
    return (second == 'e' && (first == 'n' || first == 'd' || first == 'b')) || (first == '@' && second == 'm');
  };
  auto wanted = [&starts](const char* name, std::size_t length) { return length >= 2 && starts(name[0], name[1]); };
  std::vector<std::string> found;
  long depth = 0;
  for (;;) {
    const Token word = lexer.next_control_word(starts, wanted, depth);
    std::string line = (word.kind == TokenKind::kEnd ? "end" : std::string(word.text())) + " depth " +
                       std::to_string(depth);
    if (word.flags & Token::kUnterminated) line += " in a comment";
    found.push_back(line);
    if (word.kind == TokenKind::kEnd) return found;
  }
}

// Control words read alone, from masks of 32 bytes or of 16, are those of the scalar
// reference at every offset and refill, with the braces between counted alike.
TEST_F(LexerTest, ControlWordsReadAloneFromTheMasksAreTheScalarOnes) {
  struct Reading {
    const char* name;
    Catcodes codes;
    bool utf8;
  };
  Catcodes tex_names = Catcodes::tex();
  tex_names.set_ascii_names(true);
  const Reading readings[] = {
      {"definitions", Catcodes::definitions(false), false},
      {"definitions, '@' a letter", Catcodes::definitions(true), false},
      {"definitions, UTF-8", Catcodes::definitions(true), true},
      {"TeX's classes", tex_names, false},
  };
  const std::string text =
      "\\newcommand{\\x}[1]{#1} \\{ \\} {\\def\\y{}} %{ \\newcommand\\no\n\\begin{a}\\b\\be \\n"
      "\\@make{x}\\make@x\\de@f \\\\{} \\%{\\" + std::string(100, 'n') + "{}\\ne" +
      std::string(90, 'w') + "}\x00{\\de\xC5\x99{\n"s + std::string(70, '{') + "%" +
      std::string(80, '}') + "\n\\deep\\";
  constexpr std::size_t kBlock = 64 * 1024;
  for (const Reading& reading : readings) {
    SCOPED_TRACE(reading.name);
    use_utf8 = reading.utf8;
    std::vector<std::size_t> paddings;
    for (std::size_t shift = 0; shift < 64; ++shift) paddings.push_back(shift);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) paddings.push_back(kBlock - cut);
    for (std::size_t padding : paddings) {
      for (const std::string& tail : {std::string(), "%{"s}) {
        const std::string file = file_with(std::string(padding, ' ') + text + tail);
        const auto expected = control_words(file, reading.codes, Lexer::Mode::kScalar);
        Lexer::wide_masks_allowed() = false;
        const auto narrow = control_words(file, reading.codes, Lexer::Mode::kMasks);
        Lexer::wide_masks_allowed() = true;
        ASSERT_EQ(narrow, expected) << "padding " << padding;
        ASSERT_EQ(control_words(file, reading.codes, Lexer::Mode::kMasks), expected) << "padding " << padding;
      }
    }
  }
}

TEST_F(LexerTest, ControlWordsReadAloneCountTheBracesBetween) {
  const TokenCase cases[] = {
      {"braces before and between", "{{\\newx}{\\dex", {"\\newx depth 2", "\\dex depth 2", "end depth 2"}},
      {"other control words and symbols pass over", "\\x{\\nope\\{\\}\\begin}",
       {"\\begin depth 1", "end depth 0"}},
      {"braces in comments count for none", "%{\n{%}\n\\dex", {"\\dex depth 1", "end depth 1"}},
      {"'@' no letter", "\\@me\\de@", {"\\de depth 0", "end depth 0"}},
      {"a comment that runs to the end", "{\\de%}", {"\\de depth 1", "end depth 1 in a comment"}},
      {"a backslash at the end", "}\\", {"end depth -1"}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(control_words(file_with(c.input), Catcodes::definitions(false), Lexer::Mode::kMasks), c.expected);
  }
}


TEST_F(LexerTest, TokensUnderTexClasses) {
  const TokenCase cases[] = {
      {"word and control word", "ab\\cd e",
       {"word:ab next=92", "cw:\\cd", "word:e after-blank next=-1"}},
      {"control symbols", "\\%\\\\\\ x",
       {"cs:\\%", "cs:\\\\", "cs:\\ ", "word:x next=-1"}},
      {"'@' is no letter of a control word", "\\a@b",
       {"cw:\\a", "other:@", "word:b next=-1"}},
      {"a backslash at the end", "x\\", {"word:x next=92", "cs:\\"}},
      {"comment with its line feed", "a%b c\nd", {"word:a next=37", "comment:%b c\n", "word:d next=-1"}},
      {"comment at the end", "%b", {"comment:%b"}},
      {"line end and paragraph end", "a\nb\n \n\t\n c",
       {"word:a next=10", "line:\n", "word:b next=10", "line:\n", "blanks: ", "par:\n\t\n",
        "word:c after-blank next=-1"}},
      {"more than one blank, or a tab, before a word", "a  b\tc",
       {"word:a next=32", "blanks:  ", "word:b next=9", "blanks:\t", "word:c next=-1"}},
      {"a blank first line is a paragraph end", "\nx", {"par:\n", "word:x next=-1"}},
      {"a comment line then an empty one", "%c\n\nx", {"comment:%c\n", "par:\n", "word:x next=-1"}},
      {"groups, math, others", "{$x$}.,;",
       {"begin:{", "math:$", "word:x next=36", "math:$", "end-group:}", "other:.,;"}},
      {"word after a digit", "2pt", {"other:2", "word:pt after-digit next=-1"}},
      {"word after two carets", "^^e1 ^e", {"other:^^", "word:e after-carets next=49", "other:1",
                                             "blanks: ", "other:^", "word:e next=-1"}},
      {"a blank before no letter is a token", "a .", {"word:a next=32", "blanks: ", "other:."}},
      {"a zero byte splits a word", "ab\0cd"s, {"word:ab next=0", "other:\0"s, "word:cd next=-1"}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tokens(c.input, Catcodes::tex()), c.expected);
  }
}

TEST_F(LexerTest, ClassesChosenByTheReader) {
  Catcodes at_letter = Catcodes::tex();
  at_letter.set_at_letter(true);
  Catcodes active = Catcodes::tex();
  active.set('~', CharClass::kActive);
  active.set('|', CharClass::kShortVerbatim);
  active.set('!', CharClass::kIgnored);
  const Catcodes plain = Catcodes::plain();
  struct Case {
    const char* name;
    const Catcodes& codes;
    std::string input;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"'@' a letter of control words", at_letter, "\\a@b @c",
       {"cw:\\a@b", "blanks: ", "other:@", "word:c next=-1"}},
      {"active and verbatim bytes end runs", active, "a~~b||.~",
       {"word:a next=126", "active:~", "active:~", "word:b next=124", "verb:|", "verb:|", "other:.",
        "active:~"}},
      {"ignored bytes", active, "a!!b !.!", {"word:a next=33", "word:b next=32", "blanks: ", "other:.", }},
      {"plain classes: only words, escapes, comments", plain, "a, {b}\n\n$c$ \\d%e\nf",
       {"word:a next=44", "word:b next=125", "word:c next=36", "cw:\\d", "comment:%e\n",
        "word:f next=-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tokens(c.input, c.codes), c.expected);
  }
}

TEST_F(LexerTest, Utf8LettersAreDecodedWhereTheyMayStart) {
  use_utf8 = 1;
  const TokenCase cases[] = {
      {"Czech letters in the internal form", "p\xC5\x99" "ej\xC3\xADt",
       {"word:p\xC5\x99" "ej\xC3\xADt next=-1 letters=p\xA9" "ej\xA1t"}},
      {"a word of Czech letters only", "\xC5\xA1\xC5\xA1",
       {"word:\xC5\xA1\xC5\xA1 next=-1 letters=\xA8\xA8"}},
      {"a character that is no letter splits", "a\xC3\x80" "b",
       {"word:a next=195", "other:\xC3", "other:\x80", "word:b next=-1"}},
      {"quotes of three bytes", "\xE2\x80\x9E" "x",
       {"other:\xE2\x80\x9E", "word:x next=-1"}},
      {"a lead at the end", "a\xC5", {"word:a next=197", "other:\xC5"}},
      {"a raw Kamenicky byte is no letter", "a\xA0" "b",
       {"word:a next=160", "other:\xA0", "word:b next=-1"}},
      {"a control word of Czech letters", "\\\xC5\x99" "ez x",
       {"cw:\\\xC5\x99" "ez", "word:x after-blank next=-1"}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tokens(c.input, Catcodes::tex()), c.expected);
    EXPECT_EQ(tokens(c.input, Catcodes::tex(), Lexer::Mode::kScalar), c.expected);
  }
}

TEST_F(LexerTest, TokensOfAnyLengthAcrossRefills) {
  const std::string word(200000, 'w');
  const std::string name(70000, 'n');
  const std::string comment = "%" + std::string(150000, 'c') + "\n";
  const auto found = tokens(word + " \\" + name + "." + comment + "x", Catcodes::tex());
  ASSERT_EQ(found.size(), 6u);
  EXPECT_EQ(found[0], "word:" + word + " next=32");
  EXPECT_EQ(found[2], "cw:\\" + name);
  EXPECT_EQ(found[4], "comment:" + comment);
  EXPECT_EQ(found[5], "word:x next=-1");
}

// Raw reading between tokens: the bytes up to a delimiter, and single bytes.
TEST_F(LexerTest, RawBytesBetweenTokens) {
  const std::string body = "a%b\\c" + std::string(100000, 'v') + "\\end{verbatix}";
  InFile in;
  ASSERT_TRUE(in.open(file_with("\\begin{verbatim}" + body + "\\end{verbatim}|x|y").c_str()));
  Lexer lexer(in, nullptr, Catcodes::tex());
  EXPECT_EQ(described(lexer.next(), lexer), "cw:\\begin");
  EXPECT_EQ(lexer.take_byte(), '{');
  EXPECT_EQ(described(lexer.take_until("}"), lexer), "raw:verbatim");
  EXPECT_EQ(described(lexer.take_until("\\end{verbatim}"), lexer), "raw:" + body);
  EXPECT_EQ(lexer.peek_byte(), '|');
  EXPECT_EQ(lexer.take_byte(), '|');
  EXPECT_EQ(described(lexer.take_until("|"), lexer), "raw:x");
  EXPECT_EQ(described(lexer.take_until("|"), lexer), "raw:y unterminated");
  EXPECT_EQ(lexer.peek_byte(), -1);
  EXPECT_EQ(lexer.next().kind, TokenKind::kEnd);
}

// The splicer copies every byte on and puts what the reader inserts where it says.
TEST_F(LexerTest, SplicerCopiesTheInputAndInsertsBehindTokens) {
  const std::string input = "one \\two{three}%four\n" + std::string(70000, 'x') + " five";
  InFile in;
  ASSERT_TRUE(in.open(file_with(input).c_str()));
  OutFile out;
  ASSERT_TRUE(out.open(path("out").c_str()));
  std::string expected;
  {
    Splicer splicer(&out);
    Lexer lexer(in, &splicer, Catcodes::tex());
    for (Token token = lexer.next(); token.kind != TokenKind::kEnd; token = lexer.next()) {
      if (token.flags & Token::kAfterBlank) expected += ' ';
      expected += std::string(token.text());
      if (token.kind != TokenKind::kWord) continue;
      splicer.pass_to(lexer.here());
      splicer.insert("<>", 2);
      expected += "<>";
    }
  }
  ASSERT_TRUE(out.close());
  EXPECT_EQ(contents(path("out")), text_mode_copy(expected));
}

}  // namespace
