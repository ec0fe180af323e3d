#include "refedit/commands/combocreate.h"

#include <algorithm>

#include "core/text/localize.h"
#include "core/values/varrecut.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/staff/access.h"
#include "kernel/programcontext.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/classif.h"
#include "refs/items/custprops.h"
#include "refs/items/newitem.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/items/specialitems.h"
#include "refs/sync/transactions.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/propstore.h"

namespace vq {

VQ_BEGIN_CLASS(TMenuItemComboCompsSettings)
VQ_END_CLASS

namespace {

constexpr const char* kComboContainerGUID = "{9C0FCA81-E8A1-4E31-A331-5B713F5391A9}";

std::string ComponentPropName(int index) { return Format("MenuItem%.4D", {TVarRec(int32_t(index))}); }

int64_t GetComponentProp(const TObject* object, const TPropInfo* prop) {
  return static_cast<const TMenuItemComboCompsSettings*>(object)->GetComponent(prop->Index);
}

void SetComponentProp(TObject* object, const TPropInfo* prop, int64_t value) {
  static_cast<TMenuItemComboCompsSettings*>(object)->SetComponent(prop->Index, static_cast<int32_t>(value));
}

// One property per component and one for the next; all 50 for the class.
class TMenuItemComboCompsSettingsPropEnumerator : public TCustPropEnumerator {
 public:
  void Enumerate(TClass aClass, TObject* instance, TStrings*, TPropList& list) override {
    int count = TMenuItemComboCompsSettings::kMaxComponents;
    if (instance != nullptr) {
      auto* settings = ObjectAs<TMenuItemComboCompsSettings>(instance);
      if (settings == nullptr)
        AssertFailed("TMenuItemComboCompsSettingsPropEnumerator.intEnumItemProps: illegal APersistent parameter",
                     "settItemComboComps", 1);
      count = std::min<int>(count, static_cast<int>(settings->Components().size()) + 1);
    }
    for (int i = 0; i < count; ++i)
      AddIndexedProp(list, VQ_TYPEINFO(TLinkToVQ7MenuItemUsual), nullptr,
                     reinterpret_cast<TPropThunk>(&SetComponentProp), reinterpret_cast<TPropThunk>(&GetComponentProp),
                     i, ComponentPropName(i));
  }
};

void SetNames(TReferentItem* item, TReferentItem* source) {
  for (const char* name : {"Name", "AltName"})
    if (const TPropInfo* prop = item->ClassType()->FindProperty(name))
      SetStrProp(item, prop, source->GetCaption(name[0] == 'A'));
}

// Activation goes on past a refusal: the item then stays as it is.
void Activate(TReferentItem* item) {
  auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item);
  if (named == nullptr || !HasItemStatus(item)) return;
  try {
    item->BeginEdit();
    named->SetStatus(rsActive);
    item->Post();
  } catch (const std::exception&) {
    if (item->IsEditing()) item->Cancel();
  }
}

TReferentItem* RootOf(int32_t refNo) {
  auto* classifier = dynamic_cast<TClassifier*>(GetCollectionByRefNo(refNo, true, true));
  return classifier != nullptr ? classifier->GetRoot() : nullptr;
}

// The system container of collection refNo, found by its GUID or made once.
template <class T>
TReferentItem* Container(int32_t refNo, const char* name) {
  if (TReferentItem* found =
          FindItemWithFilterByRefNo(refNo, MakeItemFilter<TFindByGUID>(false, {TVarRec(kComboContainerGUID)}).Get()))
    return found;
  T* container = MakeNewItem<T>(refNo, RootOf(refNo), [name](T& item) {
    item.SetName(dynstr040(name));
    if (const TPropInfo* prop = item.ClassType()->FindProperty("AltName")) SetStrProp(&item, prop, name);
    item.SetFlag(TReferentItem::rfLoading, true);
    item.SetGUIDString(kComboContainerGUID);
    item.SetFlag(TReferentItem::rfLoading, false);
  });
  Activate(container);
  return container;
}

}  // namespace

TMenuItemComboCompsSettings::TMenuItemComboCompsSettings() { Caption = "Combo components list"; }

void TMenuItemComboCompsSettings::SetArgs(const TArrayOfConst& args) {
  components_.clear();
  for (size_t i = 0; i < args.size() && int(i) < kMaxComponents; ++i)
    SetComponent(static_cast<int>(i), GetConstArgInt(args, static_cast<int>(i), 0));
}

int32_t TMenuItemComboCompsSettings::GetComponent(int index) const {
  return index >= 0 && index < static_cast<int>(components_.size()) ? components_[size_t(index)]->GetIdent() : 0;
}

void TMenuItemComboCompsSettings::SetComponent(int index, int32_t ident) {
  if (index < 0) return;
  if (index >= static_cast<int>(components_.size())) {
    if (ident == 0 || static_cast<int>(components_.size()) >= kMaxComponents) return;
    components_.push_back(FindItemByRefNo(kMenuItemsRefNo, ident, true));
  } else if (ident != 0) {
    components_[size_t(index)] = FindItemByRefNo(kMenuItemsRefNo, ident, true);
  } else {
    components_.erase(components_.begin() + index);
  }
  CustPropsChanged();
}

void RegisterComboCompsProperties() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEnumerator<TMenuItemComboCompsSettingsPropEnumerator>(TMenuItemComboCompsSettings::StaticClass());
}

TReferentItem* CreateComboMenuItem(const std::vector<TReferentItem*>& components, TReferentItem* parent) {
  if (components.empty()) return nullptr;
  if (dynamic_cast<TClassifierItem*>(parent) == nullptr)
    AssertFailed("TVQ7MenuItemCreateCombo.createComboWithComboSettings: illegal parent", "settItemComboComps", 2);
  TReferentItem* schemes = Container<TModiSchemeComboContainer>(kModiSchemesRefNo, "System scheme: combo dishes");
  TReferentItem* groupsRoot = Container<TModiGroupComboContainer>(kModiGroupsRefNo, "System group: combo dishes");
  // Each group with its one modifier, the scheme detail's default.
  std::vector<std::pair<TReferentItem*, TReferentItem*>> groups;
  for (TReferentItem* component : components) {
    auto* group = MakeNewItem<TModiGroupCombo>(kModiGroupsRefNo, groupsRoot,
                                               [component](TModiGroupCombo& g) { SetNames(&g, component); });
    Activate(group);
    auto* modifier = MakeNewItem<TModifierCombo>(kModifiersRefNo, group, [component](TModifierCombo& m) {
      SetNames(&m, component);
      m.FDish = TLinkToVQ7MenuItemUsual(component->GetIdent());
    });
    Activate(modifier);
    groups.emplace_back(group, modifier);
  }
  auto* scheme = MakeNewItem<TModiSchemeCombo>(kModiSchemesRefNo, schemes,
                                               [&](TModiSchemeCombo& s) { SetNames(&s, components.front()); });
  Activate(scheme);
  for (const auto& entry : groups) {
    // Plain names: clang 14 cannot capture structured bindings in a lambda.
    auto* group = entry.first;
    auto* modifier = entry.second;
    MakeNewItem<TModiSchemeDetailCombo>(kModiSchemeDetailsRefNo, scheme, [&](TModiSchemeDetailCombo& d) {
      d.FModiGroup = group->GetIdent();
      d.FUpLimit = 1;
      d.SetUseUpLimit(true);
      d.FDownLimit = 1;
      d.SetUseDownLimit(true);
      d.SetDefaultModifier(modifier->GetIdent());
      d.SetReplaceDefModifier(true);
    });
  }
  return MakeNewItem<TVQ7MenuItemCombo>(kMenuItemsRefNo, parent, [&](TVQ7MenuItemCombo& combo) {
    SetNames(&combo, components.front());
    combo.SetComboScheme(TLinkToModiSchemeCombo(scheme->GetIdent()));
  });
}

namespace {

class TVQ7MenuItemCreateCombo : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 10; }
  std::vector<TClass> GetItemClasses() const override { return {TVQ7MenuItemUsual::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TVQ7MenuItemCreateCombo"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("Create &Combo Menu Item");
    info.Hint = Translate("Create Combo Menu Item");
  }
  void Execute(TRefEditActionInfo& info) override {
    if (IsRefTransactionActive())
      AssertFailed("TVQ7MenuItemCreateCombo: unable to execute task (transaction is active)", "settItemComboComps", 4);
    TArrayOfConst args;
    for (TReferentItem* item : info.Items)
      if (item != nullptr) args.push_back(TVarRec(item->GetIdent()));
    std::unique_ptr<TSettingsItem> settings = EditSettingsItem(
        info.UserDialogs(), std::make_unique<TMenuItemComboCompsSettings>(), args, 0, StoreBaseFolder() + "/user.ini");
    if (!settings) return;
    auto& comps = static_cast<TMenuItemComboCompsSettings&>(*settings);
    CreateComboMenuItem(comps.Components(), info.Groups.empty() ? nullptr : info.Groups.front());
  }
};

}  // namespace

void RegisterCreateComboCommand() {
  RegisterComboCompsProperties();
  static TVQ7MenuItemCreateCombo command;
  if (command.Index() < 0) command.Register();
}

}  // namespace vq
