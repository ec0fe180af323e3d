#include "domain/presetmode.h"

#include "domain/access.h"
#include "refs/refcollection.h"

namespace vq {

bool IsLiveItem(const TReferentItem* item) { return item && item->InLoadedCollection(); }

bool IsEditedInteractively(const TReferentItem* item) {
  return IsLiveItem(item) && !item->GetCollection()->NoValidation;
}

void WritePresetMode(TReferentItem* item, TvqPresetMode& field, TvqPresetMode value) {
  if (IsLiveItem(item)) {
    if (value == pmOvalis) return;
    CheckPrivilege(1);
    PresetChangeHook(item, value);
  }
  field = value;
}

}  // namespace vq
