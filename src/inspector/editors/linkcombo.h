// The link drop-down on Qt: a combo box filled from the link editor's
// sorted entries, bold where the entry's tag says so, with the five status
// images (active and usable, active, inactive, draft, deleted).
#pragma once

#include <QComboBox>
#include <QImage>

#include <functional>

namespace vq {

struct TRefComboItems;
struct TvqEditPropertiesRec;
class TRefProperty;

// The status image of index 0..4 (9 x 13 pixels); a null image otherwise.
// "EC_REF_IS_ACTIVE", "EC_REF_ACTIVE", "EC_REF_INACTIVE",
// "EC_REF_FIRST_DRAFT" and "EC_REF_DELETED" from the icon source when it
// has them, else drawn.
QImage RefStatusImage(int index);

// Replaces the combo's items: text the description, data the value text.
void FillRefComboBox(QComboBox& combo, const TRefComboItems& items);

// The in-place settings of link rows (TRefProperty and every editor derived
// from it that names no settings of its own).
const TvqEditPropertiesRec* TRefEditorProperties();

// A link row's in-place drop-down: the editor's entries by description, each
// carrying its value (the ident, "-1" or empty) as item data, which is what
// the row commits; a value the list lacks is shown by its caption with the
// default status image. With buttonClick: "…" opens the chooser (button 0,
// enabled when the editor can select), "12" shows or hides codes (button 1,
// enabled when the items have codes) and, with groupButton, "G" (the
// tax-group row's grouping, button 3). The editor must outlive the control.
class TRefEditorComboBox : public QComboBox {
 public:
  TRefEditorComboBox(QWidget* parent, TRefProperty& editor, const std::function<void(int button)>& buttonClick,
                     bool groupButton = false);
  // Refills the entries from the editor (after its codes were toggled).
  void RebuildItems();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TRefProperty* editor_;
};

// Maps TRefProperty to TRefEditorProperties and gives both that and the
// tax-group row's settings their drop-down. Idempotent.
void RegisterRefEditorProperties();

}  // namespace vq
