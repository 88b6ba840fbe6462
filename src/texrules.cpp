/*
 * Looks up, by name, how a TeX command or environment is to be read: what action it calls for and
 * which arguments follow it. The constructor fills two maps from the constant tables below; load()
 * then reads a rule file line by line and hands each line to add_rule_line(), which adds or
 * replaces entries through the same two setters. command() and environment() answer from those
 * maps and fall back to a default rule for a name they do not hold, so a lookup cannot fail. Rules
 * from a file have to be loaded before the lookups they should affect. Text that came from a file
 * is first copied by keep(), while the built-in rules point at string literals.
 */
#include "texrules.h"

#include <cstring>

#include "messages.h"
#include "textstream.h"

// Null at program start, so it has to be pointed at a TexRules before anything is looked up
// through it.
TexRules* tex_rules = nullptr;

namespace {

// One row of the command table. Its strings are literals, which live as long as the program, so
// the constructor can hand them on without keep().
struct BuiltInCommand {
  // Without the leading backslash, the form in which command_name() also delivers a name. The row
  // written "\\" is therefore the one-character name of the line-break command.
  const char* name;
  // kArguments serves commands that need no more than their arguments read; the other values pick
  // out those that need handling of their own, such as \begin or \makeatletter.
  CommandAction action;
  // One character for each piece to read, in order: \documentclass has "ono", for options, class
  // name and release date. A row may stop before an argument that holds running text: \textcolor
  // has "on", which covers the colour model and the colour but not the coloured text.
  const char* arguments;
};

using A = CommandAction;

// Commands whose arguments are names, keys, code or dimensions, the titles, the
// verbatim commands and the commands that change how the rest is read.
constexpr BuiltInCommand kCommands[] = {
    // Structure and titles.
    {"begin", A::kBegin, ""},
    {"end", A::kEnd, ""},
    {"documentclass", A::kDocumentClass, "ono"},
    {"bye", A::kEndOfDocument, ""},
    {"part", A::kTitle, "*T"},
    {"chapter", A::kTitle, "*T"},
    {"section", A::kTitle, "*T"},
    {"subsection", A::kTitle, "*T"},
    {"subsubsection", A::kTitle, "*T"},
    {"paragraph", A::kTitle, "*T"},
    {"subparagraph", A::kTitle, "*T"},
    {"caption", A::kTitle, "*T"},
    {"captionof", A::kTitle, "*nT"},
    {"item", A::kArguments, "O"},
    {"footnote", A::kArguments, "O"},
    {"addcontentsline", A::kArguments, "nnn"},
    {"addtocontents", A::kArguments, "nn"},
    {"markboth", A::kArguments, "nn"},
    {"markright", A::kArguments, "n"},
    // Labels, references, citations, the bibliography and the index.
    {"label", A::kArguments, "n"},
    {"ref", A::kArguments, "*n"},
    {"eqref", A::kArguments, "n"},
    {"pageref", A::kArguments, "*n"},
    {"autoref", A::kArguments, "*n"},
    {"cref", A::kArguments, "*n"},
    {"Cref", A::kArguments, "*n"},
    {"crefrange", A::kArguments, "*nn"},
    {"Crefrange", A::kArguments, "*nn"},
    {"cpageref", A::kArguments, "*n"},
    {"nameref", A::kArguments, "*n"},
    {"vref", A::kArguments, "*n"},
    {"hyperref", A::kArguments, "o"},
    {"hyperlink", A::kArguments, "n"},
    {"hypertarget", A::kArguments, "n"},
    {"cite", A::kArguments, "*n"},
    {"citep", A::kArguments, "*n"},
    {"citet", A::kArguments, "*n"},
    {"citealp", A::kArguments, "*n"},
    {"citealt", A::kArguments, "*n"},
    {"nocite", A::kArguments, "n"},
    {"parencite", A::kArguments, "*n"},
    {"textcite", A::kArguments, "*n"},
    {"autocite", A::kArguments, "*n"},
    {"footcite", A::kArguments, "*n"},
    {"citeauthor", A::kArguments, "*n"},
    {"citeyear", A::kArguments, "*n"},
    {"bibitem", A::kArguments, "on"},
    {"bibliography", A::kArguments, "n"},
    {"bibliographystyle", A::kArguments, "n"},
    {"addbibresource", A::kArguments, "on"},
    {"printbibliography", A::kArguments, "o"},
    {"index", A::kArguments, "or"},
    {"glossary", A::kArguments, "r"},
    {"gls", A::kArguments, "n"},
    {"Gls", A::kArguments, "n"},
    {"glspl", A::kArguments, "n"},
    {"Glspl", A::kArguments, "n"},
    {"ac", A::kArguments, "n"},
    // Files and packages.
    {"usepackage", A::kArguments, "ono"},
    {"RequirePackage", A::kArguments, "ono"},
    {"PassOptionsToPackage", A::kArguments, "nn"},
    {"PassOptionsToClass", A::kArguments, "nn"},
    {"NeedsTeXFormat", A::kArguments, "no"},
    {"ProvidesPackage", A::kArguments, "no"},
    {"ProvidesClass", A::kArguments, "no"},
    {"ProvidesFile", A::kArguments, "no"},
    {"input", A::kArguments, "f"},
    {"include", A::kArguments, "n"},
    {"includeonly", A::kArguments, "n"},
    {"InputIfFileExists", A::kArguments, "nnn"},
    {"includegraphics", A::kArguments, "*oon"},
    {"graphicspath", A::kArguments, "n"},
    {"includepdf", A::kArguments, "on"},
    {"lstinputlisting", A::kArguments, "on"},
    {"inputminted", A::kArguments, "onn"},
    {"verbatiminput", A::kArguments, "n"},
    {"typeout", A::kArguments, "n"},
    {"hyphenation", A::kArguments, "n"},
    // Verbatim and URLs.
    {"verb", A::kArguments, "*v"},
    {"lstinline", A::kArguments, "ov"},
    {"mintinline", A::kArguments, "onv"},
    {"mint", A::kArguments, "onv"},
    {"url", A::kArguments, "v"},
    {"path", A::kArguments, "v"},
    {"nolinkurl", A::kArguments, "v"},
    {"doi", A::kArguments, "r"},
    {"href", A::kArguments, "r"},
    {"MakeShortVerb", A::kMakeShortVerb, ""},
    {"DeleteShortVerb", A::kDeleteShortVerb, ""},
    {"DefineShortVerb", A::kMakeShortVerb, ""},
    {"UndefineShortVerb", A::kDeleteShortVerb, ""},
    // Definitions.
    {"newcommand", A::kArguments, "*conn"},
    {"renewcommand", A::kArguments, "*conn"},
    {"providecommand", A::kArguments, "*conn"},
    {"DeclareRobustCommand", A::kArguments, "*conn"},
    {"DeclareMathOperator", A::kArguments, "*cn"},
    {"newenvironment", A::kArguments, "*nonnn"},
    {"renewenvironment", A::kArguments, "*nonnn"},
    {"newtheorem", A::kArguments, "*nono"},
    {"theoremstyle", A::kArguments, "n"},
    {"newcolumntype", A::kArguments, "non"},
    {"def", A::kArguments, "cpn"},
    {"gdef", A::kArguments, "cpn"},
    {"edef", A::kArguments, "cpn"},
    {"xdef", A::kArguments, "cpn"},
    {"let", A::kArguments, "L"},
    {"futurelet", A::kArguments, "cL"},
    {"newif", A::kArguments, "c"},
    {"newlength", A::kArguments, "c"},
    {"newcount", A::kArguments, "c"},
    {"newdimen", A::kArguments, "c"},
    {"newskip", A::kArguments, "c"},
    {"newtoks", A::kArguments, "c"},
    {"newbox", A::kArguments, "c"},
    {"newsavebox", A::kArguments, "c"},
    {"newwrite", A::kArguments, "c"},
    {"newread", A::kArguments, "c"},
    {"chardef", A::kArguments, "c#"},
    {"mathchardef", A::kArguments, "c#"},
    {"countdef", A::kArguments, "c#"},
    {"dimendef", A::kArguments, "c#"},
    {"skipdef", A::kArguments, "c#"},
    {"toksdef", A::kArguments, "c#"},
    {"DeclareOption", A::kArguments, "*nn"},
    {"ExecuteOptions", A::kArguments, "n"},
    {"AtBeginDocument", A::kArguments, "n"},
    {"AtEndDocument", A::kArguments, "n"},
    {"makeatletter", A::kMakeAtLetter, ""},
    {"makeatother", A::kMakeAtOther, ""},
    {"csname", A::kCsName, ""},
    // Lengths, counters and numbers.
    {"setlength", A::kArguments, "cn"},
    {"addtolength", A::kArguments, "cn"},
    {"settowidth", A::kArguments, "cn"},
    {"settoheight", A::kArguments, "cn"},
    {"settodepth", A::kArguments, "cn"},
    {"newcounter", A::kArguments, "no"},
    {"setcounter", A::kArguments, "nn"},
    {"addtocounter", A::kArguments, "nn"},
    {"stepcounter", A::kArguments, "n"},
    {"refstepcounter", A::kArguments, "n"},
    {"numberwithin", A::kArguments, "onn"},
    {"counterwithin", A::kArguments, "*nn"},
    {"counterwithout", A::kArguments, "*nn"},
    {"value", A::kArguments, "n"},
    {"arabic", A::kArguments, "n"},
    {"roman", A::kArguments, "n"},
    {"Roman", A::kArguments, "n"},
    {"alph", A::kArguments, "n"},
    {"Alph", A::kArguments, "n"},
    {"fnsymbol", A::kArguments, "n"},
    {"char", A::kArguments, "#"},
    {"mathchar", A::kArguments, "#"},
    {"catcode", A::kArguments, "##"},
    {"lccode", A::kArguments, "##"},
    {"uccode", A::kArguments, "##"},
    {"sfcode", A::kArguments, "##"},
    {"mathcode", A::kArguments, "##"},
    {"delcode", A::kArguments, "##"},
    {"symbol", A::kArguments, "n"},
    // Space, boxes and breaks.
    {"vspace", A::kArguments, "*n"},
    {"hspace", A::kArguments, "*n"},
    {"addvspace", A::kArguments, "n"},
    {"\\", A::kArguments, "*o"},
    {"newline", A::kArguments, ""},
    {"linebreak", A::kArguments, "o"},
    {"nolinebreak", A::kArguments, "o"},
    {"pagebreak", A::kArguments, "o"},
    {"nopagebreak", A::kArguments, "o"},
    {"enlargethispage", A::kArguments, "*n"},
    {"rule", A::kArguments, "onn"},
    {"raisebox", A::kArguments, "noo"},
    {"parbox", A::kArguments, "ooon"},
    {"makebox", A::kArguments, "oo"},
    {"framebox", A::kArguments, "oo"},
    {"scalebox", A::kArguments, "no"},
    {"resizebox", A::kArguments, "*nn"},
    {"rotatebox", A::kArguments, "on"},
    {"multicolumn", A::kArguments, "nn"},
    {"multirow", A::kArguments, "onon"},
    {"cline", A::kArguments, "n"},
    {"hbox", A::kBox, ""},
    {"vbox", A::kBox, ""},
    {"vtop", A::kBox, ""},
    {"halign", A::kBox, ""},
    {"valign", A::kBox, ""},
    {"font", A::kFont, "c#f"},
    // Fonts, colours, languages and the settings of packages.
    {"fontsize", A::kArguments, "nn"},
    {"fontencoding", A::kArguments, "n"},
    {"fontfamily", A::kArguments, "n"},
    {"fontseries", A::kArguments, "n"},
    {"fontshape", A::kArguments, "n"},
    {"usefont", A::kArguments, "nnnn"},
    {"setmainfont", A::kArguments, "on"},
    {"setsansfont", A::kArguments, "on"},
    {"setmonofont", A::kArguments, "on"},
    {"color", A::kArguments, "on"},
    {"textcolor", A::kArguments, "on"},
    {"colorbox", A::kArguments, "on"},
    {"fcolorbox", A::kArguments, "onn"},
    {"pagecolor", A::kArguments, "on"},
    {"definecolor", A::kArguments, "onnn"},
    {"colorlet", A::kArguments, "onn"},
    {"pagestyle", A::kArguments, "n"},
    {"thispagestyle", A::kArguments, "n"},
    {"pagenumbering", A::kArguments, "n"},
    {"geometry", A::kArguments, "n"},
    {"newgeometry", A::kArguments, "n"},
    {"hypersetup", A::kArguments, "n"},
    {"lstset", A::kArguments, "n"},
    {"tikzset", A::kArguments, "n"},
    {"usetikzlibrary", A::kArguments, "n"},
    {"pgfplotsset", A::kArguments, "n"},
    {"tikz", A::kArguments, "ox"},
    {"selectlanguage", A::kArguments, "*n"},
    {"foreignlanguage", A::kArguments, "on"},
    {"setlist", A::kArguments, "on"},
    {"captionsetup", A::kArguments, "on"},
    {"sisetup", A::kArguments, "n"},
    {"SI", A::kArguments, "onn"},
    {"si", A::kArguments, "on"},
    {"num", A::kArguments, "on"},
    {"ensuremath", A::kArguments, "n"},
    {"texorpdfstring", A::kArguments, "an"},
    {"pdfbookmark", A::kArguments, "onn"},
    {"ifthenelse", A::kArguments, "n"},
    {"equal", A::kArguments, "nn"},
    {"IfFileExists", A::kArguments, "n"},
    {"nomenclature", A::kArguments, "onn"},
    {"acro", A::kArguments, "non"},
    {"newacronym", A::kArguments, "onnn"},
    {"newglossaryentry", A::kArguments, "nn"},
    {"DeclareUnicodeCharacter", A::kArguments, "nn"},
    {"DeclarePairedDelimiter", A::kArguments, "cnn"},
    {"pgfmathsetmacro", A::kArguments, "cn"},
    {"usetheme", A::kArguments, "on"},
    {"usecolortheme", A::kArguments, "on"},
    {"usefonttheme", A::kArguments, "on"},
    {"setbeamertemplate", A::kArguments, "non"},
    {"setbeamercolor", A::kArguments, "*nn"},
    {"setbeamerfont", A::kArguments, "*nn"},
    {"setmainlanguage", A::kArguments, "on"},
    {"setotherlanguage", A::kArguments, "on"},
    {"special", A::kArguments, "n"},
    {"pdfinfo", A::kArguments, "n"},
    {"write", A::kArguments, "#n"},
    {"message", A::kArguments, "n"},
    {"errmessage", A::kArguments, "n"},
    {"PackageWarning", A::kArguments, "nn"},
    {"PackageError", A::kArguments, "nnn"},
    {"ClassWarning", A::kArguments, "nn"},
    {"mark", A::kArguments, "n"},
    // Math.
    {"(", A::kMathOpen, ""},
    {"[", A::kMathOpen, ""},
    {")", A::kMathClose, ""},
    {"]", A::kMathClose, ""},
};

// One row of the environment table. A starred form needs a row of its own, because environment()
// compares whole names; for commands the star is instead part of the argument string.
struct BuiltInEnvironment {
  const char* name;
  // How what stands between \begin and \end is treated. It is independent of the arguments, which
  // are described separately.
  EnvironmentBody body;
  // The arguments that follow \begin{name}, in the same letters as for commands: tabularx has
  // "non", for its width, position and columns.
  const char* arguments;
};

using E = EnvironmentBody;

// The kText rows are here for the sake of their arguments; without one, the column letters of a
// tabular would not be described by any rule.
constexpr BuiltInEnvironment kEnvironments[] = {
    {"equation", E::kMath, ""},      {"equation*", E::kMath, ""},
    {"align", E::kMath, ""},         {"align*", E::kMath, ""},
    {"gather", E::kMath, ""},        {"gather*", E::kMath, ""},
    {"multline", E::kMath, ""},      {"multline*", E::kMath, ""},
    {"flalign", E::kMath, ""},       {"flalign*", E::kMath, ""},
    {"alignat", E::kMath, "n"},      {"alignat*", E::kMath, "n"},
    {"eqnarray", E::kMath, ""},      {"eqnarray*", E::kMath, ""},
    {"math", E::kMath, ""},          {"displaymath", E::kMath, ""},
    {"dmath", E::kMath, "o"},        {"dmath*", E::kMath, "o"},
    {"tikzpicture", E::kNoText, "o"}, {"picture", E::kNoText, ""},
    {"pspicture", E::kNoText, ""},   {"pspicture*", E::kNoText, ""},
    {"circuitikz", E::kNoText, "o"},
    {"verbatim", E::kVerbatim, ""},  {"verbatim*", E::kVerbatim, ""},
    {"Verbatim", E::kVerbatim, "o"}, {"Verbatim*", E::kVerbatim, "o"},
    {"BVerbatim", E::kVerbatim, "o"}, {"LVerbatim", E::kVerbatim, "o"},
    {"lstlisting", E::kVerbatim, "o"}, {"minted", E::kVerbatim, "on"},
    {"comment", E::kVerbatim, ""},   {"filecontents", E::kVerbatim, "on"},
    {"filecontents*", E::kVerbatim, "on"},
    {"tabular", E::kText, "on"},     {"tabular*", E::kText, "non"},
    {"tabularx", E::kText, "non"},   {"tabulary", E::kText, "non"},
    {"array", E::kText, "on"},       {"longtable", E::kText, "on"},
    {"supertabular", E::kText, "on"}, {"minipage", E::kText, "ooon"},
    {"figure", E::kText, "o"},       {"figure*", E::kText, "o"},
    {"table", E::kText, "o"},        {"table*", E::kText, "o"},
    {"wrapfigure", E::kText, "onon"}, {"wraptable", E::kText, "onon"},
    {"subfigure", E::kText, "on"},   {"subtable", E::kText, "on"},
    {"multicols", E::kText, "n"},    {"multicols*", E::kText, "n"},
    {"thebibliography", E::kText, "n"}, {"list", E::kText, "nn"},
    {"otherlanguage", E::kText, "n"}, {"otherlanguage*", E::kText, "n"},
};

// Written out instead of calling isalpha(), whose answer depends on the locale and which is
// undefined for a negative char, as a byte above 127 can be.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The words of a line, split at blanks and tabs.
std::deque<std::string> words_of(const std::string& line) {
  // A deque does not move its elements when one is added at the end. The words are copies, so they
  // do not depend on the line.
  std::deque<std::string> words;
  std::size_t i = 0;
  // Each round skips blanks, then takes one word. " title  \poem " gives "title" and "\poem".
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // After trailing blanks start equals i and nothing is added, so no word is ever empty.
    // add_rule_line() relies on this when it looks at words[0][0].
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// "\name" with a name of ASCII letters and '@'; gives the name without its backslash.
bool command_name(const std::string& word, std::string& name) {
  // The size test refuses a lone backslash, which would otherwise pass the loop below with an
  // empty name.
  if (word.size() < 2 || word[0] != '\\') return false;
  // Digits, stars and accented letters are refused, so "\section*" is no valid name here; '@' is
  // let through for internal macros such as "\my@title".
  for (std::size_t i = 1; i < word.size(); ++i)
    if (!is_ascii_letter(word[i]) && word[i] != '@') return false;
  // Set after every character has passed; on failure the caller's string is left as it was.
  name = word.substr(1);
  return true;
}

// Looser than command_name(): digits, stars and accented letters are accepted, so "verse*" is a
// valid name. The cast to unsigned char matters where char is signed, since a byte such as 0xE1
// would be negative there and be taken for a control character.
bool environment_name(const std::string& word) {
  for (char c : word)
    if (c == '{' || c == '}' || c == '\\' || c == '%' || static_cast<unsigned char>(c) < 0x20)
      return false;
  return !word.empty();
}

}  // namespace

// The built-in rules go in first, so that whatever is set later for the same name replaces them.
TexRules::TexRules() {
  for (const BuiltInCommand& rule : kCommands) set_command(rule.name, rule.action, rule.arguments);
  for (const BuiltInEnvironment& rule : kEnvironments)
    set_environment(rule.name, rule.body, rule.arguments);
}

// A second rule for a name replaces the first as a whole; action and arguments are not merged. The
// text behind both views has to outlive this object, so a caller passes literals or what keep()
// returned.
void TexRules::set_command(std::string_view name, CommandAction action, std::string_view arguments) {
  commands_[name] = CommandRule{action, arguments};
}

// Replaces an earlier rule like set_command(), with the same demand on how long the text lives.
void TexRules::set_environment(std::string_view name, EnvironmentBody body,
                               std::string_view arguments) {
  environments_[name] = EnvironmentRule{body, arguments};
}

// Copies text whose owner is about to go away and returns a view of the copy. The view holds as
// long as the stored string stays where it is: a short string may keep its characters inside the
// object itself, so the container must not move its elements as it grows, and nothing may be
// removed from it while rules use it.
std::string_view TexRules::keep(std::string_view text) {
  kept_.emplace_back(text);
  return kept_.back();
}

// An exact entry wins, then the test for "index" in the name, then the default. So "myindex" gets
// "or" unless a rule for it was set, and an unknown "foo" gets "o".
const CommandRule& TexRules::command(std::string_view name) const {
  // Static because the function returns a reference, which must stay valid after the call.
  static const CommandRule kDefault{CommandAction::kArguments, "o"};
  static const CommandRule kIndexLike{CommandAction::kArguments, "or"};
  auto found = commands_.find(name);
  if (found != commands_.end()) return found->second;
  // The author's own index macros (\indexdef, \myindex) take an entry like \index.
  return name.find("index") != std::string_view::npos ? kIndexLike : kDefault;
}

// Compares the whole name, star included, and has no counterpart to the "index" guess made for
// commands.
const EnvironmentRule& TexRules::environment(std::string_view name) const {
  // An environment without a rule gets the values the type itself starts with; static for the same
  // reason as in command().
  static const EnvironmentRule kDefault;
  auto found = environments_.find(name);
  return found == environments_.end() ? kDefault : found->second;
}

// Takes one line of a rule file. Null means that the line was accepted or holds no rule; otherwise
// the result is a literal saying what is wrong. All checks of a line come before its setter is
// called, so a refused line changes nothing.
const char* TexRules::add_rule_line(const std::string& line) {
  std::deque<std::string> words = words_of(line);
  // A comment is recognised at the first word alone. One placed behind a rule, as in "title \poem
  // % verse", counts as extra words and is refused.
  if (words.empty() || words[0][0] == '%' || words[0][0] == '#') return nullptr;
  const std::string& kind = words[0];
  std::string name;
  if (kind == "arguments") {
    // The count is tested first, so words[1] is not touched when the line ends after its first
    // word.
    if (words.size() < 2 || !command_name(words[1], name))
      return "a command is a backslash followed by letters";
    // Exactly one character from '1' to '9': "0" and "10" are both refused, which keeps the
    // subtraction below between 1 and 9.
    if (words.size() < 3 || words[2].size() != 1 || words[2][0] < '1' || words[2][0] > '9')
      return "the number of arguments is a digit from 1 to 9";
    if (words.size() > 3) return "there is more on the line than the rule";
    // The digit becomes that many letters: '3' - '0' is 3, which gives "nnn", three arguments of
    // the kind \label takes one of.
    std::string arguments(static_cast<std::size_t>(words[2][0] - '0'), 'n');
    // Both strings are locals that end with this call, hence keep(). It runs twice here, so the
    // first view has to survive the second insertion.
    set_command(keep(name), CommandAction::kArguments, keep(arguments));
    return nullptr;
  }
  if (kind == "title") {
    if (words.size() < 2 || !command_name(words[1], name))
      return "a command is a backslash followed by letters";
    if (words.size() > 2) return "there is more on the line than the rule";
    // The same argument string as the built-in \section has, so a declared title may also carry a
    // star. Being a literal, it needs no copy; the name does.
    set_command(keep(name), CommandAction::kTitle, "*T");
    return nullptr;
  }
  // The two kinds share their syntax and differ in the body they set: text in a "verbatim" one is
  // treated like lstlisting, that in an "environment" one like tikzpicture.
  if (kind == "environment" || kind == "verbatim") {
    if (words.size() < 2 || !environment_name(words[1]))
      return "an environment is a name without braces or backslashes";
    if (words.size() > 2) return "there is more on the line than the rule";
    // The "o" is fixed: a rule line has no way to describe other arguments of an environment. The
    // name is copied because words ends with this call.
    set_environment(keep(words[1]), kind == "verbatim" ? E::kVerbatim : E::kNoText, "o");
    return nullptr;
  }
  // Kinds are compared exactly, so "Title" or "titles" ends up here too.
  return "the rule is none of arguments, environment, verbatim, title";
}

// Applies the rules in the order of the file, each as soon as its line is read. A later line for
// the same name therefore wins, and the lines before a faulty one have already taken effect when
// it is reported.
void TexRules::load(const char* name) {
  // The stream drops carriage returns as it fills its buffer, so a file with CR LF line ends
  // yields the same words as one with plain line feeds.
  InFile file;
  if (!file.open(name)) fail_open_rules(name);
  std::string line;
  unsigned long number = 0;
  // Runs once per line; more turns false when a line ended without a line feed, which makes it the
  // last.
  for (bool more = true; more;) {
    line.clear();
    // An int, so that the negative value marking the end stays distinct from a byte of the file.
    int c;
    while ((c = file.get()) >= 0 && c != '\n') line += static_cast<char>(c);
    // A negative c can mean a failed read as well as the end. This is asked before the line is
    // used, so that half a line is not taken for the last rule.
    if (file.bad()) fail_read();
    more = c == '\n';
    // With "a\nb" the second round holds "b" and is still processed; with "a\n" it is empty and
    // ends the loop, so a final line feed adds no extra line.
    if (!more && line.empty()) break;
    // Counts from 1 and includes blank and comment lines, so the number reported is the one an
    // editor shows.
    ++number;
    if (const char* reason = add_rule_line(line)) fail_bad_rule(name, number, reason);
  }
}
