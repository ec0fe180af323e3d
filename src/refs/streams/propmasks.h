// Property masks: the text that tells the object writer and the XML writer
// which properties of an object, its sub-objects and its collection items go
// into a stream. A null mask pointer selects everything; an empty mask nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

class TMask;
using TMaskPtr = std::unique_ptr<TMask>;

class TMask {
 public:
  TMask() = default;

  // Fills the mask from a text: upper-cased, white space dropped, a leading "!"
  // inverts, "," outside brackets and braces separates entries.
  void Parse(std::string_view text);
  // Parses text into a new mask and adds its entries (parses directly when empty).
  void AddEntries(std::string_view text);
  // Adds the trimmed, upper-cased entry when it is not empty.
  void Add(std::string_view entry);

  // Whether property `name` (upper case) is selected, for an object of class
  // `className` (any case; may be empty).
  bool Matches(std::string_view name, std::string_view className = {}) const;
  // The mask for the sub-object held by property `name` (upper case); null means
  // everything. Raises error 336 for a malformed entry.
  TMaskPtr SubMask(std::string_view name) const;
  // The mask for the items of a collection written under this mask. Raises 336.
  TMaskPtr ItemsMask() const;

  // No entries and not MatchAll: selects nothing (everything when inverted).
  bool IsEmpty() const { return entries_.empty() && !MatchAll; }
  const std::vector<std::string>& Entries() const { return entries_; }

  // Upper-cased class names that the XML writer's child items must pass.
  std::vector<std::string> ClassFilter;
  bool Inverted = false;
  bool MatchAll = false;

 private:
  bool MatchEntry(std::string_view n) const;
  bool HasEntry(std::string_view n) const;

  std::vector<std::string> entries_;  // sorted, unique, upper case
};

// "*" gives null (everything), an empty text an empty mask (nothing), any other
// text the parsed mask.
TMaskPtr CreateMask(std::string_view text);
// A copy of `mask` (null stays null).
TMaskPtr CloneMask(const TMask* mask);

}  // namespace vq
