#include "domain/presetrule.h"

#include "domain/access.h"
#include "domain/ruleidents.h"
#include "refs/referent.h"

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
