// The link drop-down on Qt: a combo box filled from the link editor's
// sorted entries, bold where the entry's tag says so, with the five status
// images (active and usable, active, inactive, draft, deleted).
#pragma once

#include <QImage>

class QComboBox;

namespace vq {

struct TRefComboItems;

// The status image of index 0..4 (9 x 13 pixels); a null image otherwise.
// "EC_REF_IS_ACTIVE", "EC_REF_ACTIVE", "EC_REF_INACTIVE",
// "EC_REF_FIRST_DRAFT" and "EC_REF_DELETED" from the icon source when it
// has them, else drawn.
QImage RefStatusImage(int index);

// Replaces the combo's items: text the description, data the value text.
void FillRefComboBox(QComboBox& combo, const TRefComboItems& items);

}  // namespace vq
