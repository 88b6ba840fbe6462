// The rules that the TeX-aware scanner knows without being told: LaTeX, plain TeX
// and the commands and environments of common packages. The argument letters are
// those of texrules.h. A definition in the author's files replaces a rule of
// kArguments when it declares parameters; a rules file replaces any.
#ifndef ZORVEN_TEXBUILTINS_H_
#define ZORVEN_TEXBUILTINS_H_

#include <cstddef>

#include "tex/texrules.h"

struct BuiltInCommand {
  const char* name;  // without its backslash
  CommandAction action;
  const char* arguments;
};

struct BuiltInEnvironment {
  const char* name;
  EnvironmentBody body;
  const char* arguments;
};

extern const BuiltInCommand kBuiltInCommands[];
extern const std::size_t kBuiltInCommandCount;
extern const BuiltInEnvironment kBuiltInEnvironments[];
extern const std::size_t kBuiltInEnvironmentCount;

/// The rules of the OPmac macros, which hold once a file of the run reads them.
extern const BuiltInCommand kOpmacCommands[];
extern const std::size_t kOpmacCommandCount;

#endif  // ZORVEN_TEXBUILTINS_H_
