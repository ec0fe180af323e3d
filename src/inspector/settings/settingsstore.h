// What a settings dialog keeps of its item between sessions in "user.ini":
// the item's published properties in the class's order (inherited first)
// that the item agrees to store. A password-typed property never goes
// there, whatever the item answers: the file is uploaded per user in clear.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rtl/object.h"

namespace vq {

// storeProperty answers the item's store question for one name; starts
// from true as the item's base does.
std::vector<std::string> SettingsStoredProperties(TClass itemClass,
                                                  const std::function<bool(const std::string&)>& storeProperty);

}  // namespace vq
