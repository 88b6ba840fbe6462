/*
 * Predicts the names a run will read and write, turns them into FileIdentity lists, and compares
 * those before the work starts. Both entry points fill an input list and an output list, then hand
 * them to one shared check. A third list, parallel to the outputs, gives the one input that an
 * output may coincide with. The names depend on the globals for the output extension and the seen
 * file, so the switches must be applied first.
 */
#include "guard.h"

#include "indexkeys.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "low.h"
#include "messages.h"
#include "samefile.h"
#include "seen.h"

namespace {

bool fits(const char* name) { return std::strlen(name) < kNameLimit; }

// The name `typed` with the default extension `extension`, as the command gives it.
CString with_default(const char* typed, const char* extension) {
  CString name(typed);
  appendext(name, extension);
  return name;
}

CString marked_name(const char* typed) {
  CString name(typed);
  changeext(name, output_extension->str());
  return name;
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool exists(const char* name) {
  struct stat status;
  return ::lstat(name, &status) == 0;
}

}  // namespace

namespace {

// Ends the run when an output is an input or an earlier output.
void check_outputs(const std::vector<FileIdentity>& inputs, const std::vector<FileIdentity>& outputs,
                   const std::vector<int>& own_input) {
  // With inputs a.tex, b.tex and the LW file, marked output 0 has own_input 0: it may be a.tex,
  // but a match with b.tex or the LW file ends the run.
  for (std::size_t o = 0; o < outputs.size(); ++o) {
    for (std::size_t i = 0; i < inputs.size(); ++i)
      if (static_cast<int>(i) != own_input[o] && outputs[o].is(inputs[i]))
        fail_read_and_written(outputs[o].name().str());
    for (std::size_t earlier = 0; earlier < o; ++earlier)
      if (outputs[o].is(outputs[earlier])) fail_written_twice(outputs[o].name().str());
  }
}

CString with_extension(const char* typed, const char* extension) {
  CString name(with_default(typed, "idx"));
  changeext(name, extension);
  return name;
}

}  // namespace

void guard_index_run(const std::vector<const char*>& index, const char* extension, bool styles) {
  std::vector<FileIdentity> inputs;
  std::vector<FileIdentity> outputs;
  for (const char* name : index) {
    if (!fits(name)) continue;
    inputs.emplace_back(with_default(name, "idx").str());
    outputs.emplace_back(with_extension(name, extension).str());
    if (styles) outputs.emplace_back(with_extension(name, kStyleExtension).str());
  }
  // No input has index -1, so no output here is exempt.
  check_outputs(inputs, outputs, std::vector<int>(outputs.size(), -1));
}

void guard_run(char command, const char* lw, const std::vector<const char*>& tex,
               const char* rules) {
  std::vector<FileIdentity> inputs;   // TeX files, in command-line order; for m the LW file last
  std::vector<FileIdentity> outputs;  // in the order of writing
  std::vector<int> own_input;    // for each output, the input it may be (or -1)
  for (const char* name : tex)
    if (fits(name)) inputs.emplace_back(with_default(name, "TEX").str());
  if (command == 'm') {
    if (fits(lw)) inputs.emplace_back(with_default(lw, "LW").str());
    // Counts only names that fit, as the loop filling inputs does, so index stays the position of
    // the same TeX file there.
    int index = 0;
    for (const char* name : tex) {
      if (!fits(name)) continue;
      outputs.emplace_back(marked_name(name).str());
      own_input.push_back(index++);
    }
  } else if (fits(lw)) {
    CString list = with_default(lw, "LW");
    outputs.emplace_back(list.str());
    own_input.push_back(-1);
    std::string backup = std::string(list.str()) + "~";
    if (exists(list.str())) {
      outputs.emplace_back(backup.c_str());
      own_input.push_back(-1);
    }
    if (keep_seen) {
      outputs.emplace_back(seen_name(list.str()).c_str());
      own_input.push_back(-1);
    }
  }
  // Added last and as typed, without a default extension; the positions held in own_input stay
  // valid.
  if (rules) inputs.emplace_back(rules);
  check_outputs(inputs, outputs, own_input);
}
