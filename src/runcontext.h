// The settings of one run, read from its switches by the driver and handed down by
// reference to the command operations, so that what each part of a run depends on
// is visible at its call.
//
// The collation's switch (-e) is not here: it sets use_czech, which initcs() turns
// into the run's collation (csort.h). A few lower layers still read settings of
// their own as globals; the driver sets those from the context before any file is
// read (publish_settings() in driver.cpp says which).
#ifndef ZORVEN_RUNCONTEXT_H_
#define ZORVEN_RUNCONTEXT_H_

class OccurrenceChoice;
struct MarkDrafts;
class PhraseCounter;
struct MarkRecord;

struct RunContext {
  /// Texts are UTF-8 (-u).
  bool utf8 = false;
  /// Texts are ISO-8859-2 (-2).
  bool latin2 = false;
  /// i adds letter groups and writes their style (-g).
  bool letter_groups = false;
  /// The extension that -o gives; null without -o.
  const char* output_extension = nullptr;
  /// TeX-aware scanning (-l, implied by -r and -p).
  bool latex_scanning = false;
  /// The author's rules for TeX-aware scanning (-rFILE); null for none.
  const char* rules_file = nullptr;
  /// b and a suggest the phrases met often (-p).
  bool suggest_phrases = false;
  /// b and a keep the seen file (-k).
  bool keep_seen = false;
  /// The dictionary of index forms (-f[NAME]); null without -f, "" for the default
  /// of the rules.
  const char* dictionary_name = nullptr;
  /// Under -l each mark stands in a group of its own ("{\index{word}}"): the book
  /// defines the marking command to end in \ignorespaces, which would eat the space
  /// after the word. Set once the TeX files' definitions are read.
  bool group_marks = false;
  /// m checks the marked book with TeX (-v[CMD]): the engine, "" for the one the
  /// book's root asks for; null without -v.
  const char* check_engine = nullptr;
  /// Under -v, where m writes the marked files and records their marks; null
  /// otherwise. Not owned.
  MarkRecord* mark_record = nullptr;
  /// The counter of -p for b and a; null otherwise. Not owned.
  PhraseCounter* phrases = nullptr;
  /// m marks only the occurrences that matter (-d, implies -l).
  bool defining_only = false;
  /// b and a list only the candidate terms (-t, implies -l).
  bool candidates_only = false;
  /// Under m -d: the marks of the book noted and chosen, and the marked copies that
  /// wait for the choice; null otherwise. Not owned.
  OccurrenceChoice* occurrences = nullptr;
  MarkDrafts* drafts = nullptr;
};

#endif  // ZORVEN_RUNCONTEXT_H_
