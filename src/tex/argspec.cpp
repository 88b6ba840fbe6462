#include "tex/argspec.h"

#include <algorithm>

namespace {

bool takes_bytes(ArgumentKind kind) {
  return kind == ArgumentKind::kLiteral || kind == ArgumentKind::kUntil;
}

bool is_kind_letter(char letter) {
  static constexpr std::string_view kLetters = "*oOtPaAnTgNrvcpLf#xld";
  return kLetters.find(letter) != std::string_view::npos;
}

}  // namespace

std::string letters_of(const ArgumentList& arguments) {
  std::string letters;
  for (const Argument& argument : arguments) {
    letters += static_cast<char>(argument.kind);
    if (!takes_bytes(argument.kind)) continue;
    const std::size_t count = std::min(argument.bytes.size(), kMaxArgumentBytes);
    letters += static_cast<char>(count);
    letters.append(argument.bytes, 0, count);
  }
  return letters;
}

ArgumentList arguments_of_letters(std::string_view letters) {
  ArgumentList arguments;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    if (!is_kind_letter(letters[i])) continue;
    Argument argument{static_cast<ArgumentKind>(letters[i]), {}};
    if (takes_bytes(argument.kind) && i + 1 < letters.size()) {
      const std::size_t count = std::min<std::size_t>(
          static_cast<unsigned char>(letters[i + 1]), letters.size() - i - 2);
      argument.bytes = letters.substr(i + 2, count);
      i += 1 + count;
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

bool has_title(const ArgumentList& arguments) {
  return std::any_of(arguments.begin(), arguments.end(), [](const Argument& argument) {
    return argument.kind == ArgumentKind::kTitle || argument.kind == ArgumentKind::kOptionalTitle ||
           argument.kind == ArgumentKind::kAnyTitles;
  });
}
