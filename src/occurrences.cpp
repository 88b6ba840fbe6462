#include "occurrences.h"

#include <algorithm>

#include "class.h"

void OccurrenceChoice::begin_file() { section_base_ = last_section_; }

void OccurrenceChoice::end_file(unsigned last_section) {
  last_section_ = std::max(last_section_, section_base_ + last_section);
}

std::size_t OccurrenceChoice::note(const Entry& entry, const WordPlace& place) {
  occurrences_.push_back({form_of(entry), section_base_ + place.section,
                          place.emphasised || place.in_title, place.in_definition});
  return occurrences_.size() - 1;
}

// What the entry's marks hold: its index form, or its key when it has none.
std::uint32_t OccurrenceChoice::form_of(const Entry& entry) {
  const auto known = entry_forms_.find(&entry);
  if (known != entry_forms_.end()) return known->second;
  const char* form = entry.getindexform().str();
  const std::string written = *form ? form : entry.getkey().str();
  const auto added = forms_.emplace(written, static_cast<std::uint32_t>(forms_.size())).first;
  entry_forms_.emplace(&entry, added->second);
  return added->second;
}

namespace {

// What one form has in one section: its first occurrence, the first in an emphasis or
// a title, the first in a definition, and how many there are.
struct InSection {
  std::size_t first;
  std::size_t first_named;
  std::size_t first_in_definition;
  std::uint32_t count;
};
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The occurrence of a form marked in a section, of the `in_book` occurrences of the
// form in the book, or kNone.
std::size_t chosen_in(const InSection& here, std::size_t in_book) {
  if (here.first_named != kNone) return here.first_named;
  if (here.count * OccurrenceChoice::kDiscussedShare < in_book) return kNone;
  return here.first_in_definition != kNone ? here.first_in_definition : here.first;
}

}  // namespace

// The ordinals of the occurrences grouped by form, in the order of the text within
// each form: a counting sort, linear in the occurrences.
std::vector<std::size_t> OccurrenceChoice::by_form() const {
  std::vector<std::size_t> starts(forms_.size() + 1, 0);
  for (const Occurrence& occurrence : occurrences_) ++starts[occurrence.form + 1];
  for (std::size_t form = 1; form < starts.size(); ++form) starts[form] += starts[form - 1];
  std::vector<std::size_t> order(occurrences_.size());
  for (std::size_t i = 0; i < occurrences_.size(); ++i) order[starts[occurrences_[i].form]++] = i;
  return order;
}

// The occurrences are taken form by form, in the order of the text.
void OccurrenceChoice::decide() {
  chosen_.assign(occurrences_.size(), false);
  next_ = 0;
  const std::vector<std::size_t> order = by_form();
  std::vector<InSection> sections;
  for (std::size_t start = 0; start < order.size();) {
    const std::uint32_t form = occurrences_[order[start]].form;
    std::size_t end = start;
    sections.clear();
    for (; end < order.size() && occurrences_[order[end]].form == form; ++end) {
      const Occurrence& occurrence = occurrences_[order[end]];
      if (sections.empty() || occurrences_[sections.back().first].section != occurrence.section)
        sections.push_back({order[end], kNone, kNone, 0});
      InSection& here = sections.back();
      ++here.count;
      if (occurrence.named && here.first_named == kNone) here.first_named = order[end];
      if (occurrence.in_definition && here.first_in_definition == kNone)
        here.first_in_definition = order[end];
    }
    const std::size_t in_book = end - start;
    bool any = false;
    for (const InSection& here : sections) {
      const std::size_t mark = chosen_in(here, in_book);
      if (mark == kNone) continue;
      chosen_[mark] = true;
      any = true;
    }
    if (!any) chosen_[order[start]] = true;
    start = end;
  }
}
