// The guard of a run: no file that a run writes is one that it reads, and no file
// is written twice.
//
// The driver calls it once the command line is read and before any file is opened.
// The files of a run are named as the commands will name them, after their default
// extensions:
//   - b and a write the LW file, its backup NAME~ when it exists, and with -k the
//     seen file; they read the TeX files (a reads the LW file and the seen file too,
//     and writes them back on purpose);
//   - m writes one marked file per TeX file and reads the LW file and the TeX files;
//   - i writes one keyed file per index file, with -g a style too, and reads the
//     index files.
// Two names are one file as samefile.h decides it. A marked file that is its own TeX file is left to the
// same-file test of marking, at its own moment; a name too long for the extension
// rule is left to be refused where it is used.
#ifndef ZORVEN_GUARD_H_
#define ZORVEN_GUARD_H_

#include <vector>

/// Checks the files of the command `command` ('b', 'a' or 'm') over the LW file name
/// `lw`, the TeX file names `tex` and the rules file `rules` of -r (when given), as
/// typed. Ends the run with "File NAME is both read and written by this run." or
/// "File NAME would be written twice by this run." (NAME: the written file), exit
/// status 1.
void guard_run(char command, const char* lw, const std::vector<const char*>& tex,
               const char* rules = nullptr);

/// The same for the command i over the index file names `index` as typed: each
/// one's keyed file (the extension `extension`) and, with `styles`, its style.
void guard_index_run(const std::vector<const char*>& index, const char* extension, bool styles);

#endif  // ZORVEN_GUARD_H_
