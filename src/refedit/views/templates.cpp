#include "refedit/views/templates.h"

#include <algorithm>
#include <cstdio>

#include "core/text/localize.h"
#include "rtl/format.h"
#include "rtl/inifiles.h"
#include "rtl/stringlist.h"

namespace vq {

std::string TEditTemplates::KeyOf(int value) {
  char key[24];
  std::snprintf(key, sizeof key, "Template%02X_", static_cast<unsigned>(value) & 0xFFu);
  return key;
}

void TEditTemplates::Load(const std::string& fileName, const std::string& userName) {
  entries_.clear();
  entries_.push_back({0, Format(Translate("[User: %s]"), {TVarRec(userName)})});
  TMemIniFile ini(fileName);
  TStringList keys;
  ini.ReadSection(kSection, keys);
  for (int i = 0; i < keys.Count() && static_cast<int>(entries_.size()) < kMaxEntries; ++i) {
    const std::string name = ini.ReadString(kSection, keys.Get(i), "");
    if (!name.empty()) entries_.push_back({i + 1, name});
  }
  current_ = 0;
}

void TEditTemplates::Save(const std::string& fileName) const {
  int highest = 0;
  for (const TEditTemplate& e : entries_) highest = std::max(highest, e.Value);
  std::vector<std::string> names(size_t(highest) + 1);
  for (const TEditTemplate& e : entries_) names[size_t(e.Value)] = e.Name;
  TMemIniFile ini(fileName);
  ini.EraseSection(kSection);
  for (int value = 1; value <= highest; ++value) ini.WriteString(kSection, KeyOf(value), names[size_t(value)]);
  ini.UpdateFile();
}

int TEditTemplates::Add(const std::string& name) {
  if (!CanAdd()) return -1;
  int value = 0;
  const auto used = [this](int v) {
    return std::any_of(entries_.begin(), entries_.end(), [v](const TEditTemplate& e) { return e.Value == v; });
  };
  while (used(value)) ++value;
  entries_.push_back({value, name});
  std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.Value < b.Value; });
  return value;
}

bool TEditTemplates::Delete(int value) {
  if (value <= 0) return false;
  const auto it =
      std::find_if(entries_.begin(), entries_.end(), [value](const TEditTemplate& e) { return e.Value == value; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  current_ = 0;
  return true;
}

bool TEditTemplates::SetCurrent(int value) {
  if (std::none_of(entries_.begin(), entries_.end(), [value](const TEditTemplate& e) { return e.Value == value; }))
    return false;
  current_ = value;
  return true;
}

}  // namespace vq
