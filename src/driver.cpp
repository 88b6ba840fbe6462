// The entry point: the banner, the settings and switches, the command, and the run
// of that command over its files. Every text goes to the standard error stream.
#include <csignal>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bsortarr.h"
#include "candidates.h"
#include "charclass.h"
#include "csort.h"
#include "dictionary.h"
#include "guard.h"
#include "indexkeys.h"
#include "latin2.h"
#include "low.h"
#include "markcheck.h"
#include "messages.h"
#include "markdraft.h"
#include "occurrences.h"
#include "phrases.h"
#include "replacement.h"
#include "runcontext.h"
#include "seen.h"
#include "tex/bookroot.h"
#include "tex/texdefs.h"
#include "tex/texrules.h"
#include "utf8.h"

const char* version = "ZORVEN v1.0\n";

const char* help_text =
    "This program facitilates indexing of TeX and LaTeX documents.\n"
    "Usage:  ZORVEN [switches] <command> <LWfile> [TeXfile(s)]\n"
    " ( LWfile contains the list of word to be marked in TeX source files )\n"
    "Switches (preceded by '-' or '/'):\n"
    "    e      use English sorting (default is Czech)\n"
    "    c<cmd> set command to mark chosen words to <cmd> (default is 'index')\n"
    "    o<ext> set extension of output files to <ext> (default is 'NEW')\n"
    "Commands:\n"
    "    h      display this help screen\n"
    "    b      build new LWfile using words from TeX source file(s)\n"
    "    a      add words from TeX source file(s) to existing LWfile\n"
    "    m      mark words contained in LWfile in TeX source file(s)\n"
    "Commands <A>dd and <B>uild produce alphabetically sorted list of words\n"
    " from given TeX source file(s).\n"
    "You can edit LWfile and delete words you do not want to include in index.\n"
    "Then you execute ZORVEN with command <M>ark and it will mark all the occurences\n"
    " of words from LWfile in TeX file(s). (like ...word\\index{word})\n"
    "If you put two words on a single line into the LWfile, like ('words word')\n"
    "the first one will be sought for and the second will appear in index.\n"
    "  (like (...words\\index{word}...)\n";

ListOfWords* LW = nullptr;

namespace {

// The five command-line errors carry a hint to the help text.
[[noreturn]] void errsee(const char* message) {
  say("!!! ERROR: ", message, "\n Use ZORVEN h to get help.\n");
  end_run(kExitError);
}

bool is_switch(const char* argument) { return argument[0] == '-' || argument[0] == '/'; }

// Applies one switch argument: its letter, then the rest as the value. The rules
// and the two text settings are the specified globals; the rest goes to `context`.
void apply_switch(const char* argument, RunContext& context) {
  const char* value = argument[1] ? argument + 2 : argument + 1;
  switch (ascii_lower(argument[1])) {
    case 'e':
      use_czech = 0;
      break;
    case 'u':
      context.utf8 = true;
      break;
    case '2':
      context.latin2 = true;
      break;
    case 'g':
      context.letter_groups = true;
      break;
    case 'l':
      context.latex_scanning = true;
      break;
    case 'r':
      context.latex_scanning = true;
      context.rules_file = value;
      break;
    case 'k':
      context.keep_seen = true;
      break;
    case 'p':
      context.latex_scanning = true;
      context.suggest_phrases = true;
      break;
    case 'v':
      context.latex_scanning = true;
      context.check_engine = value;
      break;
    case 'f':
      context.dictionary_name = value;
      break;
    case 'd':
      context.latex_scanning = true;
      context.defining_only = true;
      break;
    case 't':
      context.latex_scanning = true;
      context.candidates_only = true;
      break;
    case 'c':
      *index_command = value;
      break;
    case 'o':
      *output_extension = value;
      context.output_extension = value;
      break;
    default:
      errsee("Invalid switch.");
  }
}

bool is_command_name(const char* name) {
  if (!*name) return false;
  for (; *name; ++name)
    if (!is_ascii_letter(*name)) return false;
  return true;
}

// The rules of TeX-aware scanning: the built-in ones, those that the definitions in
// the TeX files (and the local files they load) give, and those of each file's book
// root when it is not among them (read for its definitions only), the marking
// command's, and last, winning over all, the author's rules file. The definitions
// also tell whether marks need a group of their own. Returns the files that have
// no root.
std::set<std::string> prepare_tex_rules(char** tex_files, char** end, RunContext& context) {
  tex_rules = new TexRules();
  tex_definitions = new TexDefinitions();
  std::set<std::string> given, roots, rootless;
  for (char** file = tex_files; file != end; ++file) {
    CString name(*file);
    if (std::strlen(*file) >= kNameLimit) continue;  // refused when its turn comes
    appendext(name, "TEX");
    tex_definitions->read_file(name.str());
    given.insert(name.str());
    const std::string root = find_book_root(name.str());
    if (root.empty()) rootless.insert(name.str());
    else if (root != name.str()) roots.insert(root);
  }
  for (const std::string& root : roots)
    if (!given.count(root)) tex_definitions->read_file(root);
  tex_definitions->add_rules(*tex_rules);
  context.group_marks = tex_definitions->ignores_spaces_after(index_command->str());
  if (is_command_name(index_command->str()))
    tex_rules->define_command(index_command->str(), CommandAction::kArguments, index_arguments(), true);
  if (context.rules_file) tex_rules->load(context.rules_file);
  return rootless;
}

// The settings that lower layers read as globals of their own: the text encoding
// (the UTF-8 layer, the word strings, the scanners, the dictionary's code pages),
// the code page of -2 (the stream layer), the seen file (the guard of the run's
// files) and the phrase keys of the LW reader.
void publish_settings(const RunContext& context) {
  use_utf8 = context.utf8 ? 1 : 0;
  use_latin2 = context.latin2 ? 1 : 0;
  keep_seen = context.keep_seen ? 1 : 0;
  read_phrase_keys = context.latex_scanning;
}

// The command i over the index files `names`.
int add_keys(char** names, char** end, const RunContext& context) {
  if (!use_czech) errsee("Command i makes Czech sort keys only; it cannot be used with -e.");
  if (names == end) errsee("Index file names missing.");
  IndexKeySettings settings;
  settings.utf8 = context.utf8;
  settings.letter_groups = context.letter_groups;
  if (context.output_extension) settings.extension = context.output_extension;
  guard_index_run(std::vector<const char*>(names, end), settings.extension, settings.letter_groups);
  for (; names != end; ++names) add_index_keys(*names, settings);
  say("ZORVEN finished.\n");
  return kExitSuccess;
}

#ifdef ZORVEN_TEST_HOOKS
// Requests of the standard containers over this many bytes fail as they would
// without memory (ZORVEN_FAIL_NEW_OVER).
std::size_t new_limit = SIZE_MAX;

long hook_setting(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? std::atol(value) : -1;
}

// The test binary takes its failure injections from the environment.
void set_test_hooks() {
  if (long n = hook_setting("ZORVEN_FAIL_ALLOCATION"); n > 0) fail_allocation_at(n);
  if (long n = hook_setting("ZORVEN_FAIL_ALLOCATION_OVER"); n > 0) fail_allocations_over(n);
  if (long n = hook_setting("ZORVEN_FAIL_READ_AFTER"); n >= 0) fail_reads_after(n);
  if (long n = hook_setting("ZORVEN_FAIL_WRITE_AFTER"); n >= 0) fail_writes_after(n);
  if (long n = hook_setting("ZORVEN_RAISE_AFTER_WRITE"); n >= 0) {
    long signal = hook_setting("ZORVEN_RAISE_SIGNAL");
    raise_after_writes(n, signal > 0 ? static_cast<int>(signal) : SIGTERM);
  }
  if (long n = hook_setting("ZORVEN_RAISE_BEFORE_RENAME"); n > 0) {
    long signal = hook_setting("ZORVEN_RAISE_SIGNAL");
    raise_before_rename(n, signal > 0 ? static_cast<int>(signal) : SIGTERM);
  }
  if (long n = hook_setting("ZORVEN_FAIL_NEW_OVER"); n > 0) new_limit = static_cast<std::size_t>(n);
}
#endif

// The run of one command line; every failure in it ends the run with its message.
int run(int argc, char** argv) {
  CString lw_name("");
  CString tex_name("");
  say(version);
  use_czech = 1;
  output_extension = &make<CString>("new");
  index_command = &make<CString>("index");

  RunContext context;
  int next = 1;
  while (next < argc && is_switch(argv[next])) apply_switch(argv[next++], context);
  if (context.utf8 && context.latin2) errsee("Switches -u and -2 cannot be used together.");
  publish_settings(context);
  if (next == argc) errsee("Missing command.");
  const char command = ascii_lower(argv[next++][0]);

  initcs();
  LW = &make<ListOfWords>(5000, 0, 1000);

  if (command == 'h') {
    say(help_text);
    return kExitSuccess;
  }
  if (command == 'i') return add_keys(argv + next, argv + argc, context);
  if (command != 'a' && command != 'b' && command != 'm') errsee("Invalid command.");
  if (next == argc) errsee("LW file name missing.");
  lw_name = argv[next++];
  if (next == argc) errsee("TeX source file names missing.");
  guard_run(command, lw_name.str(), std::vector<const char*>(argv + next, argv + argc),
            context.rules_file);
  // m ignores -f; the dictionary is opened before any file is read or written.
  std::unique_ptr<Dictionary> dictionary;
  const char* dictionary_name = context.dictionary_name;
  if (dictionary_name && command != 'm')
    dictionary = Dictionary::open(*dictionary_name ? dictionary_name : use_czech ? "cs_CZ" : "en_US");
  std::set<std::string> rootless;
  if (context.latex_scanning) rootless = prepare_tex_rules(argv + next, argv + argc, context);
  std::optional<PhraseCounter> phrases;
  if (context.suggest_phrases && command != 'm') context.phrases = &phrases.emplace();

  // With -k, b and a keep the seen file; m ignores it.
  const bool seen = context.keep_seen && command != 'm';
  std::optional<SeenWords> seen_words;
  if (seen) seen_words.emplace();
  if (command == 'a' || command == 'm') LW->readfrom(lw_name, command == 'm' && tex_rules);
  // The entries read from the list keep their forms, those without one too.
  std::vector<const Entry*> listed_before;
  if (dictionary) listed_before = listed_entries(*LW);
  if (seen && command == 'a') {
    seen_words->read(lw_name);
    LW->filter = &*seen_words;
  }
  // m -d reads the book once, noting every mark while the marked copies wait; then
  // it chooses the marks and writes the copies with the chosen ones.
  std::optional<OccurrenceChoice> occurrences;
  std::optional<MarkDrafts> drafts;
  if (context.defining_only && command == 'm') {
    context.occurrences = &occurrences.emplace();
    context.drafts = &drafts.emplace();
    for (int file = next; file < argc; ++file) {
      tex_name = argv[file];
      draft_marks(*LW, tex_name, context);
    }
    occurrences->decide();
  }
  // With -v, m builds the book unmarked before marking it, and checks it after.
  std::optional<MarkCheck> check;
  if (command == 'm' && context.check_engine) {
    check.emplace(lw_name.str(), std::vector<std::string>(argv + next, argv + argc),
                  context.check_engine, context.group_marks);
    check->build_unmarked();
    context.mark_record = &check->record();
  }
  std::vector<std::string> rootless_guessing;  // files without a root that met such commands
  for (; next < argc; ++next) {
    tex_name = argv[next];
    const std::size_t guessed_before = guessed_commands.size();
    if (command == 'm')
      LW->mark(tex_name, context);
    else
      LW->makelist(tex_name, context);
    if (guessed_commands.size() > guessed_before && rootless.count(tex_name.str()))
      rootless_guessing.push_back(tex_name.str());
  }
  if (check) check->check_and_write();
  if (context.phrases && context.candidates_only)
    add_candidate_phrases(*context.phrases, *LW);
  else if (context.phrases)
    context.phrases->add_to(*LW);
  if (dictionary) fill_forms(*LW, listed_before, *dictionary);
  if (seen) seen_words->report_refused();
  if (seen) seen_words->prepare(lw_name);
  if (command != 'm' && !seen) LW->writeto(lw_name);
  if (seen) {
    // Both files are written whole before either takes its place.
    Replacement list_file;
    LW->writeto(lw_name, list_file);
    seen_words->write(*LW, list_file, lw_name);
  }
  note_no_book_root(rootless_guessing);
  note_guessed_commands(guessed_commands);

  say("ZORVEN finished.\n");
  return kExitSuccess;
}

}  // namespace

// The standard containers report a want of memory by throwing; that, and any other
// exception, ends the run as every failure does: with its message, after every
// temporary file is removed. An exception that cannot travel up to here (out of a
// destructor) ends it so too.
int main(int argc, char** argv) {
  // A reader of the messages that goes away must not end the run: writes to a
  // closed pipe then fail, and the messages are lost, while the files are written.
  std::signal(SIGPIPE, SIG_IGN);
#ifdef ZORVEN_TEST_HOOKS
  set_test_hooks();
#endif
  std::set_terminate([] { fail_memory(); });
  try {
    return run(argc, argv);
  } catch (...) {
    fail_memory();
  }
}

#ifdef ZORVEN_TEST_HOOKS
// The test binary's operator new, which fails requests over new_limit. Neither half
// is inlined, so that the compiler never sees malloc and free behind new and delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (size > new_limit) throw std::bad_alloc();
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (size > new_limit) return nullptr;
  return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif
