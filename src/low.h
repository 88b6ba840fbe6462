// File names and the command operations.
//
// appendext and changeext give a file name its extension. The rule fits MS-DOS
// names: an extension has at most three characters after its dot; a backslash or a
// slash separates directories. The command operations of the word list (readfrom,
// writeto, makelist, mark) are defined with them, in low.cpp; the files they write
// are replaced whole (replacement.h).
#ifndef ZORVEN_LOW_H_
#define ZORVEN_LOW_H_

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "class.h"
#include "runcontext.h"

class ListOfWords;

/// Names of this length or more are refused by the extension rule.
constexpr std::size_t kNameLimit = 80;

/// The extension of marked files ("new" unless -o is given).
extern CString* output_extension;
/// The marking command ("index" unless -c is given).
extern CString* index_command;

/// Adds "." + `extension` to a name that has no extension.
/// Ends the run with "File name too long." for a name of 80 characters or more.
void appendext(CString& name, const char* extension);
/// The commands without a rule or a definition whose arguments held words, met
/// by the TeX-aware scans of this run.
extern std::set<std::string> guessed_commands;

/// Puts "." + `extension` in place of the name's own extension, or adds it.
/// Ends the run with "File name too long." for a name of 80 characters or more.
void changeext(CString& name, const char* extension);

/// The reading of m -d: notes in context.occurrences every mark that `list` would
/// give the TeX file `name` (".tex" added when it has no extension) and keeps the
/// marked copy in context.drafts, for mark() to write once the choice is made.
/// Ends the run with "Can't open input file" as mark() would.
void draft_marks(ListOfWords& list, CString& name, const RunContext& context);

/// The command that each mark of a checking build (-v) carries right before it:
/// \ZORVENseen{N}, N counting the marks of the run from 1.
constexpr char kMarkIdentity[] = "\\ZORVENseen";

/// What m records of the marks it writes when they are to be checked with TeX (-v).
/// Each marked file then goes to the file that `destination` names for its TeX file
/// instead of its output, each mark with its identity before it, so that the
/// checker can find every mark and take it back byte for byte.
struct MarkRecord {
  struct File {
    std::string source;   // the TeX file marked
    std::string output;   // the file that m writes for it
    std::string written;  // where it was written with the identities
    unsigned long first_mark = 0;  // the identity of its first mark
    unsigned long marks = 0;       // how many it holds
  };
  std::function<std::string(const std::string& source)> destination;
  std::vector<File> files;
  unsigned long marks = 0;  // identities given so far
};

#endif  // ZORVEN_LOW_H_
