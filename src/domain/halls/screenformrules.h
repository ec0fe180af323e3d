// Rules of the screen-forms and function-keys editors that do not depend
// on their windows: where a new form variant may be added (error 5111),
// when the "TouchScreen" property shows, and which dropped operations
// become function keys.
#pragma once

#include <string>
#include <vector>

namespace vq {

class TReferentItem;
class TVQ7Operation;

// The form class under which form variants are added without a template.
inline constexpr int32_t kFormsWithoutTemplate = 43;

// An add without a template item is refused with 5111 unless an ancestor
// of the owner form class (the owner itself and the root left out) has
// ident 43.
void CheckFormVariantAdd(TReferentItem* owner, bool hasTemplate);
// "TouchScreen" shows only while a selected group is a form of type ftForm.
bool ShowScreenFormProperty(const std::string& name, const std::vector<TReferentItem*>& groups);
// The operations that become keys, in their order: inactive ones are skipped.
std::vector<TVQ7Operation*> OperationsForNewKeys(const std::vector<TReferentItem*>& dropped);

}  // namespace vq
