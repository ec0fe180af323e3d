// The named edit templates of the editor windows: alternative layouts of
// the grid and the inspector kept in "tmpl.ini". Their names live in the
// section "TEMPLATENAMES", one key "Template%02X_" per value from 1 in
// ascending order (an empty name marks a value without template); value 0
// is the user's own settings, shown as "[User: %s]". At most 32 entries,
// the user's own included. GUI thread only.
#pragma once

#include <string>
#include <vector>

namespace vq {

struct TEditTemplate {
  int Value = 0;
  std::string Name;
};

class TEditTemplates {
 public:
  static constexpr int kMaxEntries = 32;
  static constexpr const char* kSection = "TEMPLATENAMES";

  // The key of a value in "TEMPLATENAMES", also the layout prefix of its
  // template: "Template03_" for 3.
  static std::string KeyOf(int value);

  // Reads the names from fileName (a missing file or section gives none):
  // the i-th key is value i + 1, every non-empty name an entry after the
  // user's own one, named for userName. The current value becomes 0.
  void Load(const std::string& fileName, const std::string& userName);
  // Writes the section again: values 1 up to the highest in use, empty
  // names where no template is. Keys above it from before are dropped, so a
  // deleted template does not come back at the next start.
  void Save(const std::string& fileName) const;

  const std::vector<TEditTemplate>& Entries() const { return entries_; }
  bool CanAdd() const { return static_cast<int>(entries_.size()) < kMaxEntries; }
  // A new template under the lowest free value; -1 when full. Neither
  // selected nor filled: its layout is written by saving it.
  int Add(const std::string& name);
  // Removes a template (not the user's own); the current value falls back to 0.
  bool Delete(int value);
  int Current() const { return current_; }
  // Chooses an entry's value; false for a value no entry has.
  bool SetCurrent(int value);
  // Save and delete work on a template, not on the user's own settings.
  bool TemplateActive() const { return current_ > 0; }

 private:
  std::vector<TEditTemplate> entries_;
  int current_ = 0;
};

}  // namespace vq
