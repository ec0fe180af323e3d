// The registry of collection save/load interfaces: a collection that brings
// its own IItemSaveLoadIntf registers it under the collection's name, and the
// reference loader installs it before loading. Safe for concurrent use.
#pragma once

#include <string_view>

#include "refs/storage/itemsaveload.h"

namespace vq {

// Registers (or, with a null interface, removes) the interface of a name.
void RegisterSaveLoadIntf(std::string_view collectionName, IPtr<IInterface> intf);
// True with intf set when the name has an interface that supports IItemSaveLoadIntf.
bool FindSaveLoadIntf(std::string_view collectionName, IPtr<IItemSaveLoadIntf>& intf);

}  // namespace vq
