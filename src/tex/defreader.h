// The definitions reader: the interpreter of one TeX file's definitions, for the
// definitions of a run (texdefs.h).
//
// It takes the file's tokens from the lexer (lexer.h) under the classes of a file
// of definitions: the escape '\', the comment opener '%' and the braces are of
// note, every other byte is passed over, and the names of control words are ASCII
// letters, with '@' among them in a package or class and where \makeatletter or
// \catcode`\@=11 makes it one. The lexer passes over all but the control words
// that may define or load, counting the braces between; from each of those the
// reader reads the arguments from the bytes behind it, and lexes again what the
// definition leaves of them. It records what it reads in its TexDefinitions and
// reads the local files it loads through them.
#ifndef ZORVEN_TEX_DEFREADER_H_
#define ZORVEN_TEX_DEFREADER_H_

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>

#include "tex/texdefs.h"
#include "textstream.h"

/// Reads the definitions of `file`, open and named `name`, into `owner`, and the
/// local files it loads through `owner`; `preamble` when it is loaded from a
/// preamble, `depth` files deep. True when it holds a \begin{document} outside
/// braces. Nothing is reported; a file that cannot be read gives what was read.
bool read_definitions(TexDefinitions& owner, const std::string& name, InFile& file, bool preamble,
                      int depth);

/// The device and inode of the file `name`: false when it cannot be looked up.
bool definitions_file_id(const char* name, std::pair<dev_t, ino_t>& id);

/// `text` without the blanks and tabs (and line ends) around it.
std::string trimmed(std::string_view text);

#endif  // ZORVEN_TEX_DEFREADER_H_
