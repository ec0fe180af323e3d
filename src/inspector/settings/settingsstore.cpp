#include "inspector/settings/settingsstore.h"

#include "core/values/vqclass.h"

namespace vq {

std::vector<std::string> SettingsStoredProperties(TClass itemClass,
                                                  const std::function<bool(const std::string&)>& storeProperty) {
  std::vector<std::string> names;
  if (!itemClass) return names;
  const TTypeInfo* password = VQ_TYPEINFO(TPasswordString);
  for (const TPropInfo* prop : itemClass->Properties()) {
    if (prop->PropType == password) continue;
    if (!storeProperty || storeProperty(prop->Name)) names.push_back(prop->Name);
  }
  return names;
}

}  // namespace vq
