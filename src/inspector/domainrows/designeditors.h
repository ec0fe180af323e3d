// Rows whose value is edited in a designer or a window of its own: the
// layout of a screen-form instance or a receipt layout, and the bar codes of a menu item. The
// designers themselves live elsewhere and are reached through hooks; while
// the program has none, a hook says so instead of opening anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inspector/editors/stdeditors.h"
#include "rtl/hook.h"

namespace vq {

class TMaket;
class TReferentItem;
class TVQ7FormDetail;

// A row whose button runs Edit (a designer or dialog of its own) instead of
// the string form of a text row.
class TvqDialogStringProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TvqDialogStringProperty, TvqStringProperty);
  void ButtonClick(TEditInfo& info) override { Edit(info.ReadOnly); }
};

// The read-only meaning of a row whose designer stores the value through the
// item itself: the inspector's, or the row's own rule and its ancestors',
// leaving out the property's missing setter, which would make every such
// row read-only.
bool DesignerRowReadOnly(const TvqPropertyEditor& editor, const TEditInfo& info);

// The form type the inspected instances share: each must be an instance of
// a form of the forms collection; a form of type 0 agrees with any other.
// 0 (unknown) when they disagree, when one is not an instance of a form or
// when the forms collection does not exist.
int FormLayoutType(const std::vector<TObject*>& objects);

enum class TLayoutDesigner { Form, Notes };
// The screen-form designer on the instance's layout: true and the new text
// when the user confirmed on a row that is not read-only.
bool DefaultEditFormDetailLayout(TLayoutDesigner designer, TVQ7FormDetail* detail, std::string& text, bool readOnly);
// The receipt-format designer on the instance's layout, asking through
// dialogs (the row's).
bool DefaultEditReceiptFormat(TVQ7FormDetail* detail, std::string& text, TUserDialogs& dialogs);
// What DefaultEditReceiptFormat runs: the designers' start-up sets it; until
// then it says the designer is not available.
bool ReceiptFormatDesignerNotAvailable(TVQ7FormDetail* detail, std::string& text, TUserDialogs& dialogs);
inline Hook<bool(TVQ7FormDetail* detail, std::string& text, TUserDialogs& dialogs)> EditReceiptFormatHook{
    &ReceiptFormatDesignerNotAvailable};
// Stores a designer's layout text into an instance.
void DefaultStoreFormDetailLayout(TVQ7FormDetail* detail, const std::string& text);
// What the two above run: the designers' start-up sets them; until then
// they say the designer is not available.
extern Hook<bool(TLayoutDesigner, TVQ7FormDetail*, std::string&, bool)> EditFormDetailLayoutHook;
extern Hook<void(TVQ7FormDetail*, const std::string&)> StoreFormDetailLayoutHook;

// The layout row of screen-form instances ("Form"): "<Unknown>" and no
// button while the instances' form type is unknown.
class TFormLayoutEditor : public TvqDialogStringProperty {
  VQ_PROPERTY_EDITOR(TFormLayoutEditor, TvqDialogStringProperty);
  bool GetAttribute(int attribute) override;
  // Edit with the row's read-only meaning of DesignerRowReadOnly: the
  // designers store the layout through the instances.
  void ButtonClick(TEditInfo& info) override;
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

// The receipt-layout designers: true when the layout changed (they store it
// themselves). Each asks through dialogs, those of the row that opens it.
bool DefaultEditMaketLayout(TMaket* layout, bool readOnly, TUserDialogs& dialogs);
// The print-layout designer; the designers install it at start-up.
bool MaketDesignerNotAvailable(TMaket* layout, bool readOnly, TUserDialogs& dialogs);
inline Hook<bool(TMaket* layout, bool readOnly, TUserDialogs& dialogs)> EditMaketLayoutHook{&MaketDesignerNotAvailable};
// The graphic layout editor: true when the stored layout changed; the
// designers install it at start-up.
bool GraphMaketDesignerNotAvailable(TMaket* layout, TUserDialogs& dialogs);
inline Hook<bool(TMaket* layout, TUserDialogs& dialogs)> EditGraphMaketLayoutHook{&GraphMaketDesignerNotAvailable};
bool DefaultEditGraphMaketLayout(TMaket* layout, TUserDialogs& dialogs);

// The layout row of receipt layouts ("Maket"): a layout older than its
// document requires is refused (5077) before a designer opens.
class TMaketDesigner : public TvqDialogStringProperty {
  VQ_PROPERTY_EDITOR(TMaketDesigner, TvqDialogStringProperty);
  bool GetAttribute(int attribute) override;
  // The designers store the layout: read-only as DesignerRowReadOnly says.
  void ButtonClick(TEditInfo& info) override;
  void Edit(bool readOnly) override;
};

// Opens (or brings forward) the window of an item's bar codes; a window it
// makes asks through the editor's dialogs.
void DefaultOpenItemBarCodes(TReferentItem* item, TUserDialogs& dialogs);
inline Hook<void(TReferentItem* item, TUserDialogs& dialogs)> OpenItemBarCodesHook{&DefaultOpenItemBarCodes};

// The bar codes of a menu item: read-only once there are some, the button
// always opens the item's bar-codes window, which leaves the item unchanged.
class TBarCodesEdit : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TBarCodesEdit, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void ButtonClick(TEditInfo& info) override;
};

// What the price-formula editor is opened with: the inspected formulas'
// price type, the first one's ident and their scope class (0..6), all 0
// unless the first object is a formula and every other one is a formula of
// the same price type and scope class.
struct TPriceFormulaFields {
  int32_t PriceType = 0;
  int32_t Ident = 0;
  uint8_t ScopeClass = 0;
};
// The scope class of a formula scope: modifiers and their groups share one,
// combo modifiers and their groups another.
uint8_t FormulaScopeClass(int scope);
TPriceFormulaFields PriceFormulaFields(const std::vector<TObject*>& objects);

// Registers the editors above for TVQ7FormDetail.Form, TMaket.Maket and the menu items' BarCodes, once.
void RegisterDesignEditors();

}  // namespace vq
