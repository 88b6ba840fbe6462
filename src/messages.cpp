/*
 * Writes the program's messages to standard error: warnings and notes return to their caller,
 * while failures end the process. A failure goes through fail or fail_form, or straight to say,
 * and then to end_run, which exits with the status it is given. Callers build on a failure never
 * returning: ScratchFile's constructor, for one, has no other path for a file it could not open.
 * Text arguments must not be null, as they reach fputs, a %s or std::string unchecked.
 */
#include "messages.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// The text goes out as it stands, never as a format, so a percent sign in a file name or in "%
// !TEX root" needs no doubling.
void say(const char* text) { std::fputs(text, stderr); }

void say(const char* a, const char* b, const char* c) {
  say(a);
  say(b);
  say(c);
}

// std::exit destroys static objects and runs the atexit handlers but does not unwind the stack, so
// destructors of the callers' local objects do not run. Cleaning up that must also happen on a
// failure can't rest on them.
void end_run(ExitStatus status) {
  std::fflush(stderr);
  std::exit(status);
}

namespace {

// Nothing is put between the parts or behind them: the spaces around the name belong to head and
// tail, and the last part used must bring the line feed. With "a.tex", fail_open_tex gives "!!!
// ERROR: Can't open TeX source file a.tex for reading."
[[noreturn]] void fail(const char* head, const char* name = "", const char* tail = "") {
  say("!!! ERROR: ", head);
  say(name, tail);
  end_run(kExitError);
}

}  // namespace

void fail_memory() { fail("Not enough memory.\n"); }
void fail_name_too_long() { fail("File name too long.\n"); }
void fail_read() { fail("Can't read from input file.\n"); }
void fail_write() { fail("Can't write to output file.\n"); }
void fail_open_lw_read(const char* name) { fail("Can't open LW file ", name, " for reading.\n"); }
void fail_open_lw_write(const char* name) { fail("Can't open LW file ", name, " for writing.\n"); }
void fail_close_lw(const char* name) { fail("Can't close LW file ", name, "\n"); }
void fail_open_tex(const char* name) { fail("Can't open TeX source file ", name, " for reading.\n"); }
void fail_open_output(const char* name) { fail("Can't open output file ", name, " for writing.\n"); }
void fail_close_output(const char* name) { fail("Can't close output file ", name, "\n"); }

void fail_same_file() {
  // The second line of the message travels in the slot meant for a name.
  fail("Input and output file names can't have the same extensions.\n",
       "            Use option -o.\n");
}

void fail_open_rules(const char* name) { fail("Can't open rules file ", name, " for reading.\n"); }

void fail_bad_rule(const char* name, unsigned long line, const char* reason) {
  std::string where = std::to_string(line) + ": ";
  say("!!! ERROR: Rules file ", name, ", line ");
  say(where.c_str(), reason, ".\n");
  end_run(kExitError);
}

namespace {

// Unlike the reason in fail_bad_rule, the fault must bring its own period and line feed.
[[noreturn]] void fail_form(const char* name, unsigned long line, const char* fault) {
  std::string where = std::to_string(line) + ": ";
  say("!!! ERROR: LW file ", name, ", line ");
  say(where.c_str(), fault);
  end_run(kExitError);
}

}  // namespace

void fail_breaking_form(const char* name, unsigned long line) {
  fail_form(name, line, "the index form has unbalanced braces.\n");
}

void fail_form_breaks_text(const char* name, unsigned long line) {
  fail_form(name, line, "the index form would break the TeX text.\n");
}

void fail_read_and_written(const char* name) {
  fail("File ", name, " is both read and written by this run.\n");
}

void fail_written_twice(const char* name) {
  fail("File ", name, " would be written twice by this run.\n");
}

void fail_backup(const char* name) { fail("Can't write backup file ", name, "\n"); }
void fail_open_read(const char* name) { fail("Can't open file ", name, " for reading.\n"); }
void fail_open_write(const char* name) { fail("Can't open file ", name, " for writing.\n"); }
void fail_close(const char* name) { fail("Can't close file ", name, "\n"); }
void fail_open_dictionary(const char* name) { fail("Can't open dictionary ", name, ".\n"); }
void fail_no_dictionaries() { fail("This ZORVEN was built without dictionaries (-f).\n"); }

const char kInterruptedMessage[] = "!!! ERROR: Interrupted; no file was left half-written.\n";

// The two warnings are independent, so a file can get both. A negative cut_at means that nothing
// was cut; 0 is a real offset, that of a file whose very first byte is 26.
void warn_dropped(const char* name, unsigned long long lone_carriage_returns, long long cut_at) {
  if (lone_carriage_returns > 0)
    std::fprintf(stderr, "Warning: %s: %llu carriage returns without a line feed were dropped.\n", name,
                 lone_carriage_returns);
  if (cut_at >= 0)
    std::fprintf(stderr, "Warning: %s: a byte 26 at offset %lld ends the file; the rest was not read.\n",
                 name, cut_at);
}

// A count of 0 prints nothing, and first is then not looked at. One line has a text of its own
// because noun and verbs change with the number.
void warn_lines_without_entry(const char* name, unsigned long count, unsigned long first) {
  if (count == 1)
    std::fprintf(stderr, "Warning: %s: 1 line holds letters but gives no entry (the first is line %lu).\n", name,
                 first);
  else if (count > 1)
    std::fprintf(stderr, "Warning: %s: %lu lines hold letters but give no entry (the first is line %lu).\n", name,
                 count, first);
}

void warn_forms_after_tab(const char* name, unsigned long count, unsigned long first) {
  if (count == 1)
    std::fprintf(stderr, "Warning: %s: 1 index form follows a tab and was not read (the first is line %lu).\n",
                 name, first);
  else if (count > 1)
    std::fprintf(stderr, "Warning: %s: %lu index forms follow a tab and were not read (the first is line %lu).\n",
                 name, count, first);
}

void note_refused_words(unsigned long count) {
  if (count == 0) return;
  std::fprintf(stderr, "Not added again: %lu word%s deleted from the list before.\n", count, count == 1 ? "" : "s");
}

// Builds no std::string, so the message needs no further memory from here. It ends with
// kExitListFull instead of the kExitError that fail would give, and has neither fail's head nor a
// line feed.
void fail_list_growth() {
  say("Error:  Out of Memory");
  end_run(kExitListFull);
}

// The names come without their backslash, which is added here, and are listed in the set's sorted
// order.
void note_guessed_commands(const std::set<std::string>& names) {
  if (names.empty()) return;
  constexpr std::size_t kMostNamed = 20;
  std::string line = "Note: commands without a known meaning took text arguments, marked behind them:";
  std::size_t named = 0;
  for (const std::string& name : names) {
    // The test sees the count before it is raised: 20 names are all listed without an ellipsis,
    // while a 21st is replaced by it and ends the list.
    if (named++ == kMostNamed) {
      line += " \xE2\x80\xA6";  // an ellipsis
      break;
    }
    line += " \\";
    line += name;
  }
  line += " (a rules file can say more).\n";
  say(line.c_str());
}

// ---------------------------------------------------------------------------
// Checking the marked book with TeX

namespace {

// A count with its thousands apart: "8,406".
std::string with_thousands(unsigned long count) {
  std::string digits = std::to_string(count);
  // Works from the right, so a comma put in never shifts the places still to come: 1234567 becomes
  // 1234,567 and then 1,234,567. Stopping at three digits or fewer keeps 999 as it is and a comma
  // from leading 100,000.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string marks_counted(unsigned long count) {
  return with_thousands(count) + (count == 1 ? " mark" : " marks");
}

}  // namespace

void fail_no_book_root(const char* name) {
  fail("No main file found for ", name,
       " to build it with TeX; name it with a line % !TEX root = FILE.\n");
}

// The name takes the middle slot of fail, so the root has to be joined into the tail beforehand.
void fail_outside_book(const char* name, const char* root) {
  const std::string tail = std::string(" lies outside the directory of the main file ") + root + ".\n";
  fail("Can't check with TeX: ", name, tail.c_str());
}

void fail_build_tree() { fail("Can't make the private directory for building with TeX.\n"); }

void fail_engine(const char* engine) { fail("Can't run the TeX engine ", engine, ".\n"); }

void fail_time_limit(const char* engine, unsigned seconds) {
  const std::string tail = " ran longer than the time limit of " + std::to_string(seconds) +
                           " seconds (ZORVEN_TEX_TIME_LIMIT).\n";
  fail("TeX stopped: ", engine, tail.c_str());
}

// All but TeX's own words is joined into the head; first_error comes without a line feed, which
// the tail adds.
void fail_unmarked_build(const char* root, const char* engine, const char* first_error) {
  const std::string head = std::string("The book ") + root + " does not build with " + engine +
                           " without marks; nothing was changed (a line % !TEX root = FILE names "
                           "another main file, -vCMD another engine). TeX says: ";
  fail(head.c_str(), first_error, "\n");
}

void fail_marked_build(const char* first_error) {
  fail("The marked book does not build with TeX as the unmarked one does; nothing was changed. "
       "TeX says: ",
       first_error, "\n");
}

void fail_no_mark_read(const char* engine) {
  fail("TeX read none of the marks; nothing was changed. Is ", engine,
       " the book's engine? Name it with -vCMD.\n");
}

void note_check_round(const char* engine, unsigned round, unsigned long taken_back) {
  const std::string tail = ": round " + std::to_string(round) + ", " + marks_counted(taken_back) +
                           " taken back.\n";
  say("Checking with ", engine, tail.c_str());
}

// The noun follows the total, not the number taken back: "1 of 8,406 marks", but "0 of 1 mark".
void note_checked(unsigned long taken_back, unsigned long marks, const char* report) {
  const std::string line = "Checked with TeX: " + with_thousands(taken_back) + " of " +
                           marks_counted(marks) + " taken back; see ";
  say(line.c_str(), report, ".\n");
}

void note_no_book_root(const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::string line = "Note: no main file found for";
  // The first name is told by its address, so the loop must bind a reference: a copy would never
  // match, and the list would open with a comma. Two equal names are still told apart. For a.tex
  // and b.tex this adds " a.tex, b.tex".
  for (const std::string& name : names) line += (&name == &names.front() ? " " : ", ") + name;
  line += "; a line % !TEX root = FILE in each names it, whose definitions then count.\n";
  say(line.c_str());
}
