#include "low.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "bsortarr.h"
#include "wordsteps.h"

CString* output_extension = nullptr;
CString* index_command = nullptr;

// ---------------------------------------------------------------------------
// File names

namespace {

constexpr std::size_t kNameLimit = 80;  // names of this length or more are refused
constexpr std::size_t kNoExtension = SIZE_MAX;

std::size_t checked_length(const CString& name) {
  std::size_t length = std::strlen(name.str());
  if (length >= kNameLimit) fail_name_too_long();
  return length;
}

// The position of the dot that begins the name's extension, or kNoExtension.
// At most the last four characters are looked at, never the first one; the
// nearest dot or backslash decides. A slash or colon is an ordinary character.
std::size_t extension_dot(const char* name, std::size_t length) {
  std::size_t lowest = length > 4 ? length - 4 : 1;
  for (std::size_t i = length; i-- > lowest;) {
    if (name[i] == '.') return i;
    if (name[i] == '\\') return kNoExtension;
  }
  return kNoExtension;
}

// name := its first `stem` characters, a dot and the whole extension.
void set_name(CString& name, std::size_t stem, const char* extension) {
  std::size_t extension_length = std::strlen(extension);
  char* built = static_cast<char*>(allocate(stem + extension_length + 2));
  if (!built) fail_memory();
  std::memcpy(built, name.str(), stem);
  built[stem] = '.';
  std::memcpy(built + stem + 1, extension, extension_length + 1);
  name = built;
  release(built);
}

}  // namespace

void appendext(CString& name, const char* extension) {
  std::size_t length = checked_length(name);
  if (extension_dot(name.str(), length) == kNoExtension) set_name(name, length, extension);
}

void changeext(CString& name, const char* extension) {
  std::size_t length = checked_length(name);
  std::size_t dot = extension_dot(name.str(), length);
  set_name(name, dot == kNoExtension ? length : dot, extension);
}

// ---------------------------------------------------------------------------
// Reading and writing the LW file

namespace {

// Adds a copy of `probe` unless an equal entry is listed; true when it was added.
// A list read in its own order only ever grows at its end, found with one comparison.
bool add_if_new(ListOfWords& list, const Entry& probe) {
  if (list.followsLast(probe)) {
    list.append(make<Entry>(probe));
    return true;
  }
  if (!isError(list.findMember(probe))) return false;
  list.add(make<Entry>(probe));
  return true;
}

}  // namespace

void ListOfWords::readfrom(CString& name) {
  Entry scratch;
  appendext(name, "LW");
  InFile file;
  if (!file.open(name.str())) fail_open_lw_read(name.str());
  say("Reading list of words from file ", name.str(), "\n");
  bool duplicate_noticed = false;
  while (scratch.read(file)) {
    if (add_if_new(*this, scratch) || duplicate_noticed) continue;
    say("Ignoring duplicated entries in LW file.\n");
    duplicate_noticed = true;
  }
}

namespace {

namespace fs = std::filesystem;

// The file that `name` leads to once symbolic links are followed: writing the list
// replaces that file and leaves the links as they are.
fs::path link_target(const char* name) {
  fs::path target(name);
  std::error_code error;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++hops) {
    fs::path next = fs::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

// True when the list may go to `target`: no such file yet, or a regular file that
// may be written.
bool writable(const fs::path& target) {
  std::error_code error;
  fs::file_status status = fs::status(target, error);
  if (status.type() == fs::file_type::not_found) return true;
  if (!fs::is_regular_file(status)) return false;
  std::FILE* probe = std::fopen(target.c_str(), "ab");  // opens without changing it
  if (!probe) return false;
  std::fclose(probe);
  return true;
}

// Creates a new file in the directory of `target`, named after it, for the list.
bool create_beside(const fs::path& target, OutFile& out, fs::path& created) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    created = target;
    created += ".zorven-tmp" + (attempt ? std::to_string(attempt) : std::string());
    if (out.create_new(created.c_str())) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// The written file takes the place of `target`, with the permissions it had.
bool replace(const fs::path& target, const fs::path& written) {
  std::error_code error;
  fs::file_status status = fs::status(target, error);
  if (fs::exists(status)) {
    fs::permissions(written, status.permissions(), error);
    if (error) return false;
  }
  return std::rename(written.c_str(), target.c_str()) == 0;
}

}  // namespace

// The list is written to a new file beside the LW file, which replaces it only once
// the whole list is written and closed: a failed run leaves the author's list as it
// was.
void ListOfWords::writeto(CString& name) {
  appendext(name, "LW");
  const fs::path target = link_target(name.str());
  OutFile file;
  fs::path written;
  if (!writable(target) || !create_beside(target, file, written)) fail_open_lw_write(name.str());
  say("Writing list of words to file ", name.str(), "\n");
  printContentsOn(file);
  if (!file.close() || !replace(target, written)) {
    std::remove(written.c_str());
    fail_close_lw(name.str());
  }
}

// ---------------------------------------------------------------------------
// Building the list and marking

void ListOfWords::makelist(CString& name) {
  InFile file;
  TString scanner("");
  appendext(name, "TEX");
  if (!file.open(name.str())) fail_open_tex(name.str());
  say("Adding words from file ", name.str(), " to the list.\n");
  scanner.in = &file;
  WordCollector collector(*this);
  while (scanner.getword()) collector.collect(scanner.str(), scanner.wordLength());
  collector.finish();
}

namespace {

// Equal names under the active comparison, or two names of one file: through a
// hard or symbolic link, or on a file system that ignores letter case.
bool same_file(const CString& input, const CString& output) {
  if (input.isEqual(output)) return true;
  std::error_code error;
  return fs::equivalent(input.str(), output.str(), error);
}

// The mark goes directly behind the word: '\', the command, and in braces the
// stored entry's index form as it stands in the LW file, or its key when it has none.
void write_mark(OutFile& out, const Entry& found) {
  out.write("\\");
  out.write(index_command->str());
  out.write("{");
  if (*found.getindexform().str())
    out.write(found.getindexform().str());
  else
    found.printKeyOn(out);
  out.write("}");
}

}  // namespace

void ListOfWords::mark(CString& name) {
  InFile input;
  OutFile output;
  CString output_name(name);
  TString scanner("");
  appendext(name, "TEX");
  changeext(output_name, output_extension->str());
  if (same_file(name, output_name)) fail_same_file();
  if (!input.open(name.str())) fail_open_tex(name.str());
  if (!output.open(output_name.str())) fail_open_output(output_name.str());
  say("Processing file ", name.str(), "\n    and writing results into ");
  say(output_name.str(), "\n");
  scanner.in = &input;
  scanner.out = &output;
  WordFinder finder(*this);
  while (scanner.getword()) {
    const Entry* found = finder.find(scanner.str(), scanner.wordLength());
    if (found) write_mark(output, *found);
  }
  if (!output.close()) fail_close_output(output_name.str());
}
