#include "occurrences.h"

#include <algorithm>

#include "class.h"

void OccurrenceChoice::begin_file() { section_base_ = last_section_; }

void OccurrenceChoice::end_file(unsigned last_section) {
  last_section_ = std::max(last_section_, section_base_ + last_section);
}

std::size_t OccurrenceChoice::note(const Entry& entry, const WordPlace& place) {
  const std::uint32_t form = form_of(entry);
  ++in_book_[form];
  occurrences_.push_back({form, section_base_ + place.section, place.emphasised || place.in_title,
                          place.in_definition});
  return occurrences_.size() - 1;
}

// What the entry's marks hold: its index form, or its key when it has none. A book
// has many marks of few entries: the last entries met are kept in a small table by
// their address, in front of the map.
std::uint32_t OccurrenceChoice::form_of(const Entry& entry) {
  RecentEntry& recent = recent_[(reinterpret_cast<std::uintptr_t>(&entry) / alignof(Entry)) % kRecent];
  if (recent.entry == &entry) return recent.form;
  const auto known = entry_forms_.find(&entry);
  std::uint32_t form;
  if (known != entry_forms_.end()) {
    form = known->second;
  } else {
    const char* index_form = entry.getindexform().str();
    const std::string written = *index_form ? index_form : entry.getkey().str();
    form = forms_.emplace(written, static_cast<std::uint32_t>(forms_.size())).first->second;
    entry_forms_.emplace(&entry, form);
    in_book_.resize(forms_.size());
  }
  recent = {&entry, form};
  return form;
}

namespace {

// What one form has in the section where it was last met: its first occurrence
// there, the first in an emphasis or a title, the first in a definition, and how
// many there are.
struct InSection {
  std::uint32_t section;
  std::uint32_t count;
  std::size_t first;
  std::size_t first_named;
  std::size_t first_in_definition;
};
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The occurrence of a form marked in a section, of the `in_book` occurrences of the
// form in the book, or kNone.
std::size_t chosen_in(const InSection& here, std::size_t in_book) {
  if (here.first_named != kNone) return here.first_named;
  if (here.count * OccurrenceChoice::kDiscussedShare < in_book) return kNone;
  return here.first_in_definition != kNone ? here.first_in_definition : here.first;
}

// Where the choice stands for one form: its first occurrence in the book, whether
// it has a mark, and its section under way.
struct FormState {
  std::size_t first_in_book = kNone;
  bool marked = false;
  InSection here{};
};

}  // namespace

// The occurrences are taken in the order of the text, once: the sections of a form
// come one after the other, so each is decided when the form is met in a later one,
// or at the end.
void OccurrenceChoice::decide() {
  chosen_.assign(occurrences_.size(), false);
  next_ = 0;
  std::vector<FormState> states(forms_.size());
  auto close = [this](FormState& state, std::uint32_t form) {
    const std::size_t mark = chosen_in(state.here, in_book_[form]);
    if (mark == kNone) return;
    chosen_[mark] = true;
    state.marked = true;
  };
  for (std::size_t i = 0; i < occurrences_.size(); ++i) {
    const Occurrence& occurrence = occurrences_[i];
    FormState& state = states[occurrence.form];
    InSection& here = state.here;
    if (state.first_in_book == kNone) {
      state.first_in_book = i;
      here = {occurrence.section, 0, i, kNone, kNone};
    } else if (here.section != occurrence.section) {
      close(state, occurrence.form);
      here = {occurrence.section, 0, i, kNone, kNone};
    }
    ++here.count;
    if (occurrence.named && here.first_named == kNone) here.first_named = i;
    if (occurrence.in_definition && here.first_in_definition == kNone) here.first_in_definition = i;
  }
  for (std::uint32_t form = 0; form < states.size(); ++form) {
    FormState& state = states[form];
    if (state.first_in_book == kNone) continue;
    close(state, form);
    if (!state.marked) chosen_[state.first_in_book] = true;
  }
}
