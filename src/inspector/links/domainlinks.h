// The link editors and narrowed enumerations of particular domain
// properties, kept as data: one rule row per editor names its target
// collection, the class of the offered items, the candidate test and the
// attributes it turns on or off. The editor classes only carry their names,
// so a row is found by the editor's class name. GUI thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "inspector/base/domainregs.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/links/linkprop.h"

namespace vq {

class TDomainLinkProperty;

// Bits of TDomainLinkRule::AttrOn and AttrOff, by attribute number.
constexpr uint32_t AttrBit(int attribute) { return 1u << attribute; }

struct TDomainLinkRule {
  const char* Editor;
  // The fixed target collection; 0 keeps the base's (or TargetOf decides).
  int32_t RefNo = 0;
  // The target worked out from the inspected objects; null: RefNo.
  int32_t (*TargetOf)(TDomainLinkProperty& editor) = nullptr;
  // The class of the offered items; null keeps the base's.
  TClass (*ItemClassOf)(TDomainLinkProperty& editor) = nullptr;
  // The candidate test on top of the inherited one (unless Replaces); null admits.
  bool (*Suitable)(TDomainLinkProperty& editor, TReferentItem* candidate) = nullptr;
  bool Replaces = false;
  uint32_t AttrOn = 0;
  uint32_t AttrOff = 0;
  // An answer worked out from the data (true: answer set); null: none.
  bool (*AttrOf)(TDomainLinkProperty& editor, int attribute, bool& answer) = nullptr;
  // The value a text that names nothing stores; null keeps the base's.
  int32_t (*DefaultOf)(TDomainLinkProperty& editor) = nullptr;
  // The collection of the item a row stands for (its property index is the
  // item's ident); 0 for plain properties.
  int32_t BoundRefNo = 0;
};

struct TDomainEnumRule {
  const char* Editor;
  // Whether the value is offered (after the inherited test); null: all.
  bool (*Offers)(TUserEnumProperty& editor, int64_t ordinal) = nullptr;
  bool ReadOnly = false;
};

std::span<const TDomainLinkRule> DomainLinkRules();
std::span<const TDomainEnumRule> DomainEnumRules();
const TDomainLinkRule* FindDomainLinkRule(const char* editor);

// A link editor run by the rule row of its class name.
class TDomainLinkProperty : public TRefProperty {
  VQ_PROPERTY_EDITOR(TDomainLinkProperty, TRefProperty);
  int32_t GetRefName() override;
  TClass GetItemClass() override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
  bool HasAttribute(int attribute) override;
  int32_t DefaultValue() override;
  const TDomainLinkRule* Rule();
  // The item the row stands for, from the rule's BoundRefNo and the
  // property's index; null for plain rows or a missing item.
  TReferentItem* BoundItem();
  // The inherited test alone, for rules that add to it.
  bool BaseSuitable(const TSuitableItemInfo& info) { return TRefProperty::SuitableItem(info); }

 private:
  const TDomainLinkRule* rule_ = nullptr;
  bool ruleFound_ = false;
};

class TDomainEnumProperty : public TUserEnumProperty {
  VQ_PROPERTY_EDITOR(TDomainEnumProperty, TUserEnumProperty);
  bool SuitableIndex(int64_t ordinal) override;
  bool GetAttribute(int attribute) override;
  const TDomainEnumRule* Rule();
};

#define VQ_DOMAIN_EDITOR(Name, Parent) \
  class Name : public Parent {         \
    VQ_PROPERTY_EDITOR(Name, Parent);  \
  }

VQ_DOMAIN_EDITOR(TDiscountEdit, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TCurrencyDiscountEdit, TDiscountEdit);
VQ_DOMAIN_EDITOR(TDefaultSelectorEdit, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TDiscCategoryEdit, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TSelectorTypeEdit, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TParameterIntegerEdit, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TDefaultModifierEdit, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TFormulaFilterEdit, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TMcrObjectEdit, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TOperationEdit, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TEOperationEdit, TOperationEdit);
VQ_DOMAIN_EDITOR(TFOperationEdit, TOperationEdit);
VQ_DOMAIN_EDITOR(TMcrAlgorithmEdit, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TCurrencyMcrAlgorithmEdit, TMcrAlgorithmEdit);
VQ_DOMAIN_EDITOR(TDiscountMcrAlgorithmEdit, TMcrAlgorithmEdit);
VQ_DOMAIN_EDITOR(TServiceCheckMaketProperty, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TEditRightEdit, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TLinkToExtBaseConfigNoPresetsProperty, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TServiceCheckPrinterEditor, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TTaxDishRuleTaxRateEdit, TDomainLinkProperty);
VQ_DOMAIN_EDITOR(TDosingDeviceEditor, TDomainLinkProperty);

// A category of the classification the row stands for; a required
// classification without one reads as a missing value.
class TClassificationElementEdit : public TDomainLinkProperty {
  VQ_PROPERTY_EDITOR(TClassificationElementEdit, TDomainLinkProperty);
  bool AllowEmptyValue() override;
  void AddAffectedObjects(std::vector<TObject*>& objects) override;
  void GetEditorKey(std::string& key) override;
};

// A form scheme's selector group of the selector type the row stands for.
class TSelectorGroupElementEdit : public TDomainLinkProperty {
  VQ_PROPERTY_EDITOR(TSelectorGroupElementEdit, TDomainLinkProperty);
  void AddAffectedObjects(std::vector<TObject*>& objects) override;
};

VQ_DOMAIN_EDITOR(TSysOriginView, TDomainEnumProperty);
VQ_DOMAIN_EDITOR(TMCRObjectTypeEdit, TDomainEnumProperty);
VQ_DOMAIN_EDITOR(TCubeSourceTypeProperty, TDomainEnumProperty);
VQ_DOMAIN_EDITOR(TOlapFieldAxisEdit, TDomainEnumProperty);
VQ_DOMAIN_EDITOR(TFieldCalculationModeProperty, TDomainEnumProperty);

class TSelPageParameterEdit : public TDomainLinkProperty {
  VQ_PROPERTY_EDITOR(TSelPageParameterEdit, TDomainLinkProperty);
  std::string GetAnyValueCaption() override;
};

// The document of every inspected printing-scheme detail must be the
// candidate's; several details at once only while they share one.
class TDocumentViewMaketEditor : public TDomainLinkProperty {
  VQ_PROPERTY_EDITOR(TDocumentViewMaketEditor, TDomainLinkProperty);
  bool HasAttribute(int attribute) override;
};

// The menu item of a combo modifier; a new item may also rename the modifier.
class TModifierComboMenuItemProperty : public TDomainLinkProperty {
  VQ_PROPERTY_EDITOR(TModifierComboMenuItemProperty, TDomainLinkProperty);
  bool HasAttribute(int attribute) override;
  bool CanOpenItem() override { return false; }
  void SetRefValue(int32_t value) override;
};

// The rename question of a combo modifier's menu item in the program's
// message box: mrYes, mrNo or mrCancel (ui/dialogs.h). A modal window of the
// program's dialogs.
int AskModifierRename(const std::string& text);

// The parameter-specific part of TParameterIntegerEdit's test: whether a
// candidate of the parameter's reference collection fits that parameter.
bool ParameterAdmits(int32_t parameter, TReferentItem* candidate);

// The system parameter that lets a service check print on a printer of any
// restaurant.
inline constexpr int32_t kAnyRestaurantPrinterParam = 242;

}  // namespace vq
