// The rules that the TeX-aware scanner knows without being told: LaTeX, plain TeX
// and the commands and environments of common packages. They are the text of
// src/tex/builtin.rules, written in the rule language of rulelang.h and compiled
// into the binary (CMake makes the text a generated source); TexRules parses them
// as it is made. A definition in the author's files replaces a rule of kArguments
// when it declares parameters; a rules file replaces any.
#ifndef ZORVEN_TEXBUILTINS_H_
#define ZORVEN_TEXBUILTINS_H_

#include <string_view>

#include "tex/texrules.h"

/// The text of src/tex/builtin.rules, which lives as long as the run.
std::string_view built_in_rules_text();

/// The built-in rules alone, made once on first use: for those who must know what a
/// name means before any definition or rules file counts.
const TexRules& built_in_rules();

#endif  // ZORVEN_TEXBUILTINS_H_
