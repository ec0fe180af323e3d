#include "domain/model/presetrule.h"

#include "domain/meta/ruleidents.h"
#include "domain/staff/access.h"
#include "refs/items/referent.h"

namespace vq {

void WritePresetMode(TReferentItem* item, TvqPresetMode& field, TvqPresetMode value) {
  if (value == field) return;
  if (item != nullptr && item->InLoadedCollection()) {
    if (value == pmOvalis) return;
    CheckPrivilege(kPresetPrivilege);
  }
  field = value;
}

}  // namespace vq
