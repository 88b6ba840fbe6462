// Every text the tool writes for its user, and the exit statuses.
//
// All of it goes to the standard error stream; the standard output stays empty.
// Every failure is fatal: each fail_* helper writes its complete message and ends
// the run, so call sites read as `if (!in.open(name)) fail_open_tex(name);`.
#ifndef ZORVEN_MESSAGES_H_
#define ZORVEN_MESSAGES_H_

#include <set>
#include <string>
#include <vector>

enum ExitStatus {
  kExitSuccess = 0,
  kExitError = 1,       // after every "!!! ERROR: " message
  kExitListFull = 3,    // the word list could not grow
};

/// Writes the given texts, in order, to the standard error stream.
void say(const char* text);
void say(const char* a, const char* b, const char* c = "");

/// Ends the run with `status`; the standard error stream is unbuffered.
[[noreturn]] void end_run(ExitStatus status);

// Failures; each writes its message and ends the run with exit status 1.
[[noreturn]] void fail_memory();
[[noreturn]] void fail_name_too_long();
[[noreturn]] void fail_read();
[[noreturn]] void fail_write();
[[noreturn]] void fail_open_lw_read(const char* name);
[[noreturn]] void fail_open_lw_write(const char* name);
[[noreturn]] void fail_close_lw(const char* name);
[[noreturn]] void fail_open_tex(const char* name);
[[noreturn]] void fail_open_output(const char* name);
[[noreturn]] void fail_close_output(const char* name);
[[noreturn]] void fail_same_file();
[[noreturn]] void fail_open_rules(const char* name);
/// A bad line of a rules file: its name, its line number and what is wrong.
[[noreturn]] void fail_bad_rule(const char* name, unsigned long line, const char* reason);
/// An index form that would break the marked TeX text: the LW file and its line.
[[noreturn]] void fail_breaking_form(const char* name, unsigned long line);
/// The same for a form with an unescaped '%' or '#', or a backslash at its end.
[[noreturn]] void fail_form_breaks_text(const char* name, unsigned long line);
[[noreturn]] void fail_read_and_written(const char* name);
[[noreturn]] void fail_written_twice(const char* name);
[[noreturn]] void fail_backup(const char* name);
[[noreturn]] void fail_open_read(const char* name);
[[noreturn]] void fail_open_write(const char* name);
[[noreturn]] void fail_close(const char* name);
/// The dictionary of -f cannot be found, read or converted from its encoding.
[[noreturn]] void fail_open_dictionary(const char* name);
/// -f in a build without the dictionary library.
[[noreturn]] void fail_no_dictionaries();

/// What a run interrupted by a signal writes before it ends with exit status 1; the
/// signal handler writes it itself.
extern const char kInterruptedMessage[];

/// Tells what the text-mode rules dropped from the file `name`, once it has been
/// read: `lone_carriage_returns` carriage returns without a line feed (no warning
/// for 0), and a byte 26 at offset `cut_at` that ended it early (none for -1).
/// The run goes on.
void warn_dropped(const char* name, unsigned long long lone_carriage_returns, long long cut_at);

/// Tells, once the LW file `name` is read, of its `count` lines that hold letters
/// but give no entry, since a byte other than a blank and a letter comes first (no
/// warning for 0); `first` is the number of the first such line. The run goes on.
void warn_lines_without_entry(const char* name, unsigned long count, unsigned long first);
/// The same for `count` index forms that follow a tab, which the reader does not read.
void warn_forms_after_tab(const char* name, unsigned long count, unsigned long first);
/// Under -k: "Not added again: N words deleted from the list before." ("1 word" for
/// one), when N is not 0.
void note_refused_words(unsigned long count);

/// Names, sorted by bytes, the commands without a known meaning whose arguments
/// were taken for text and marked behind them (at most 20, then an ellipsis); says
/// nothing when there are none. The run goes on.
void note_guessed_commands(const std::set<std::string>& names);

// Checking the marked book with TeX (-v); each failure leaves every file the author
// named as it was.
/// No main file could be found for the TeX file `name`.
[[noreturn]] void fail_no_book_root(const char* name);
/// The TeX file `name` lies outside the directory of the book's main file `root`.
[[noreturn]] void fail_outside_book(const char* name, const char* root);
/// The private tree for the builds cannot be made or written.
[[noreturn]] void fail_build_tree();
/// The engine `engine` cannot be started.
[[noreturn]] void fail_engine(const char* engine);
/// A build with `engine` ran longer than `seconds`.
[[noreturn]] void fail_time_limit(const char* engine, unsigned seconds);
/// The book of the main file `root` gives no output with `engine` without marks;
/// `first_error` is TeX's first error.
[[noreturn]] void fail_unmarked_build(const char* root, const char* engine, const char* first_error);
/// The marked book still breaks where no mark can be taken back for it.
[[noreturn]] void fail_marked_build(const char* first_error);
/// A marked build with `engine` executed none of the marks: the book's text was not
/// typeset, most likely by an engine that is not the book's.
[[noreturn]] void fail_no_mark_read(const char* engine);
/// One round of checking: "Checking with ENGINE: round N, M marks taken back."
void note_check_round(const char* engine, unsigned round, unsigned long taken_back);
/// The end of checking: how many of all marks were taken back, and the report's name.
void note_checked(unsigned long taken_back, unsigned long marks, const char* report);
/// Under -l, the files `names` have no main file while commands without a known
/// meaning took their text: a main file's definitions could have said more. Says
/// nothing when there are none.
void note_no_book_root(const std::vector<std::string>& names);

/// The word list's storage could not grow: exit status 3, no "!!! ERROR: " prefix.
[[noreturn]] void fail_list_growth();

#endif  // ZORVEN_MESSAGES_H_
