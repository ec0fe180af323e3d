#include "refedit/commands/actioncommands.h"

#include <QFileDialog>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/text/localize.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/money/shifts.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/filters.h"
#include "domain/staff/access.h"
#include "kernel/programcontext.h"
#include "refedit/tree/classtree.h"
#include "refedit/usage/usagekinds.h"
#include "refedit/wait/waitservices.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/workfiles.h"

namespace vq {
namespace {

constexpr const char* kConfigSchemeBlob = "configScheme";
constexpr uint32_t kWipeTimeOut = 36000000;

bool IsSpecialClass(TReferentItem* item) {
  TClass cls = item->ClassType();
  return cls == TModiSchemeDetailUsual::StaticClass() || cls == TModiSchemeDetailCombo::StaticClass() ||
         cls == TMaketSchemeDetail::StaticClass() || cls == TFilter::StaticClass();
}

// The window's classifier and its leaf collections.
std::vector<TReferentCollection*> ShownCollections(TObject* classifier) {
  std::vector<TReferentCollection*> shown;
  if (auto* c = ObjectAs<TReferentCollection>(classifier)) shown.push_back(c);
  if (auto* cls = dynamic_cast<TClassifier*>(classifier)) {
    TLeafCollections& leaves = cls->GetLeafCollections();
    for (int32_t i = 0; i < leaves.Count(); ++i)
      if (TReferentCollection* leaf = leaves.GetCollection(i)) shown.push_back(leaf);
  }
  return shown;
}

}  // namespace

TReferentItem* MainHierarchyTarget(TReferentItem* item) {
  if (item == nullptr) return nullptr;
  if (auto* detail = ObjectAs<TModiSchemeDetail>(static_cast<TObject*>(item)))
    return FindItemByRefNo(kModiGroupsRefNo, detail->FModiGroup, false);
  if (auto* detail = ObjectAs<TMaketSchemeDetail>(static_cast<TObject*>(item)))
    return FindItemByRefNo(kMaketsRefNo, detail->FMaket.Value(), false);
  if (auto* filter = ObjectAs<TFilter>(static_cast<TObject*>(item))) {
    const int32_t refNo = UsageKind(int(filter->FFilterType)).ObjectRefNo;
    return refNo != 0 ? FindItemByRefNo(refNo, filter->FMObject, false) : nullptr;
  }
  if (IsSpecialClass(item))
    AssertFailed(
        "TCustomNamedClassifierItemFindInMainHierarchy.executeActionSpecialItemsList: no handler for class type",
        "refsEditActions", 1);
  return item;
}

bool FindInMainHierarchyOffered(TObject* classifier, TReferentItem* item) {
  if (item == nullptr) return false;
  if (IsSpecialClass(item)) return true;
  if (dynamic_cast<TCustomNamedClassifierItem*>(item) == nullptr || item->GetCollection() == nullptr) return false;
  const std::vector<TReferentCollection*> shown = ShownCollections(classifier);
  const int32_t parentRefNo = GetParentRefNo(item->GetCollection());
  if (parentRefNo == 0) return std::find(shown.begin(), shown.end(), item->GetCollection()) == shown.end();
  return std::none_of(shown.begin(), shown.end(),
                      [parentRefNo](TReferentCollection* c) { return c->GetRefID() == parentRefNo; });
}

bool FindInMainHierarchy(TUserDialogs& dialogs, TReferentItem* item) {
  TReferentItem* target = MainHierarchyTarget(item);
  if (target == nullptr) return false;
  TRefEditFormClass formClass = FindRefEditFormClass(target->ClassType(), 2);
  if (formClass == nullptr) return false;
  TfmRefEdit* form = OpenRefEditFormHook(formClass, dialogs);
  return form != nullptr && form->LocateItem(target);
}

std::vector<TReferentItem*> ModifiersListItems(TReferentItem* menuItem) {
  std::vector<TReferentItem*> items;
  auto* dish = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menuItem));
  if (dish == nullptr || dish->FModiScheme == 0) return items;
  auto* schemes = dynamic_cast<TClassifier*>(GetCollectionByRefNo(kModiSchemesRefNo, true, true));
  auto* scheme = dynamic_cast<TClassifierItem*>(schemes != nullptr ? schemes->Find(dish->FModiScheme) : nullptr);
  if (scheme == nullptr) throw Exception(Format("Modifier scheme %d is not found", {TVarRec(dish->FModiScheme)}));
  auto* groups = dynamic_cast<TClassifier*>(GetCollectionByRefNo(kModiGroupsRefNo, true, true));
  const auto add = [&items](TReferentItem* item) {
    if (item != nullptr && std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
  };
  std::vector<TReferentItem*> found;
  for (int32_t i = 0; i < scheme->GetChildCountIntf(); ++i)
    if (auto* detail = ObjectAs<TModiSchemeDetail>(static_cast<TObject*>(scheme->GetChildIntf(i))))
      if (TReferentItem* group = FindItemByRefNo(kModiGroupsRefNo, detail->FModiGroup, false)) found.push_back(group);
  for (TReferentItem* group : found) add(group);
  for (TReferentItem* group : found) {
    add(groups != nullptr ? groups->GetParentItem(group) : nullptr);
    if (auto* node = dynamic_cast<TClassifierItem*>(group))
      for (int32_t i = 0; i < node->GetChildCountIntf(); ++i) add(node->GetChildIntf(i));
  }
  return items;
}

namespace {

// The modifier groups with their modifiers, restricted to a list of items.
class TfmModifiersList : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  static constexpr const char* kFormName = "TfmModifiers";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kModiGroupsRefNo, true, true));
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    TfmRefEdit::GetCaptionInfo(caption, imageIndex);
    if (!caption_.empty()) caption = caption_;
  }
  void ShowItems(const std::string& caption, const std::vector<TReferentItem*>& items) {
    caption_ = caption;
    if (TvqClassTree* tree = Tree()) {
      tree->Rule().ItemsFilter = {items.begin(), items.end()};
      tree->Rule().UseItemsFilter = true;
      tree->drawTreeItems();
    }
    UpdateCaption();
    drawListItems();
  }

 private:
  std::string caption_;
};

}  // namespace

void DefaultShowModifiersList(TUserDialogs& dialogs, const std::string& caption,
                              const std::vector<TReferentItem*>& items) {
  if (auto* form =
          dynamic_cast<TfmModifiersList*>(OpenRefEditFormHook(RefEditFormClassOf<TfmModifiersList>(), dialogs)))
    form->ShowItems(caption, items);
}

void AllowShiftReload(TReferentItem* globalShift) {
  auto* shift = ObjectAs<TGlobalShift>(static_cast<TObject*>(globalShift));
  if (shift == nullptr || shift->FShiftNum <= 0) return;
  auto* stats = ObjectAs<TGlobalShiftStats>(GetCollectionByRefNo(kGlobalShiftStatsRefNo, true, true));
  if (stats != nullptr) stats->MarkShiftStat(shift->FMidServer.Value(), shift->FShiftNum, stDone, false);
}

void WipeCheckDataBase() {
  TReferentCollection* shifts = CollectionByRefNo(kGlobalShiftsRefNo);
  if (shifts == nullptr || !shifts->IsServerSynchronised()) return;
  TWaitWindowOptions options;
  options.Count = 1;
  options.Avi = aviCopyFile;
  RunWithWaitWindow(
      [shifts] {
        TArrayOfConst values{TVarRec(std::string())};
        RPCRefSetCustProp(shifts->GetSynchronizerObject()->GetServerName(), kGlobalShiftsRefNo, 0, "WipeDataBase",
                          values, KernelTimeOut(kWipeTimeOut));
      },
      "", options);
}

std::string GetConfigScheme(TReferentItem* type) { return type->GetBlobString(kConfigSchemeBlob); }

void SetConfigScheme(TReferentItem* type, const std::string& text) { type->SetBlobString(kConfigSchemeBlob, text); }

std::string ReadConfigSchemeFile(const std::string& fileName) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(fileName, error);
  if (error) throw EFOpenError("Cannot open file \"" + fileName + "\"");
  if (size > kMaxConfigSchemeBytes)
    throw Exception(Format("The file \"%s\" is larger than %d bytes",
                           {TVarRec(fileName), TVarRec(int64_t(kMaxConfigSchemeBytes))}));
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open file \"" + fileName + "\"");
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

namespace {

class TCustomNamedClassifierItemFindInMainHierarchy : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 11; }
  std::vector<TClass> GetItemClasses() const override {
    return {TCustomNamedClassifierItem::StaticClass(), TModiSchemeDetailUsual::StaticClass(),
            TModiSchemeDetailCombo::StaticClass(), TMaketSchemeDetail::StaticClass(), TFilter::StaticClass()};
  }
  std::string_view ActionClassName() const override { return "TCustomNamedClassifierItemFindInMainHierarchy"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("&Find In Main Hierarchy");
    info.Hint = Translate("Find In Main Hierarchy");
    info.Enabled = info.Visible =
        info.Items.size() == 1 && FindInMainHierarchyOffered(info.Classifier, info.Items.front());
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Items.size() == 1) FindInMainHierarchy(info.UserDialogs(), info.Items.front());
  }
};

class TWipeCheckDataBase : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 4; }
  bool SupportsForm(std::string_view formClassName) const override { return formClassName == "TfmCommonShifts"; }
  std::string_view ActionClassName() const override { return "TWipeCheckDataBase"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = info.Hint = Translate("Wipe Database");
    info.Enabled = info.Items.empty();
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Items.empty()) WipeCheckDataBase();
  }
};

class TVQ7MenuItemViewModifiers : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 11; }
  std::vector<TClass> GetItemClasses() const override {
    return {TVQ7MenuItemUsual::StaticClass(), TVQ7MenuItemCombo::StaticClass()};
  }
  std::string_view ActionClassName() const override { return "TVQ7MenuItemViewModifiers"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Enabled = info.Visible = info.Items.size() == 1;
    if (info.Items.size() != 1) return;
    const bool combo = IsCombo(info.Items.front(), "intUpdateReferentItemsAction");
    info.Caption = Translate(combo ? "Combo &ingredients" : "&Modifiers list");
    info.Hint = Translate(combo ? "Combo ingredients" : "Modifiers list");
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Items.size() != 1) return;
    TReferentItem* dish = info.Items.front();
    const bool combo = IsCombo(dish, "intExecuteReferentItemsAction");
    const std::vector<TReferentItem*> items = ModifiersListItems(dish);
    if (items.empty()) return;
    info.UserDialogs().RunModal(&DefaultShowModifiersList, info.UserDialogs(),
                                Format(Translate(combo ? "Combo ingredients for '%s'" : "Modifiers list for '%s'"),
                                       {TVarRec(dish->GetItemName())}),
                                items);
  }

 private:
  static bool IsCombo(TReferentItem* item, const char* where) {
    if (ObjectAs<TVQ7MenuItemCombo>(static_cast<TObject*>(item)) != nullptr) return true;
    if (ObjectAs<TVQ7MenuItemUsual>(static_cast<TObject*>(item)) == nullptr)
      AssertFailed(std::string("TVQ7MenuItemViewModifiers.") + where + ": illegal item type", "refsEditActions", 2);
    return false;
  }
};

class TGlobalShiftAllowReload : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 3; }
  std::vector<TClass> GetItemClasses() const override { return {TGlobalShift::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TGlobalShiftAllowReload"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("Allow Shift &Reload");
    info.Hint = Translate("Allow Shift Reload");
    info.Enabled = !info.Items.empty();
  }
  void Execute(TRefEditActionInfo& info) override { ForEachItem(info.Items, AllowShiftReload); }
};

class TLinkedSystemsTypeSchemaSave : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 3; }
  std::vector<TClass> GetItemClasses() const override { return {TLinkedSystemsType::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TLinkedSystemsTypeSchemaSave"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("&Save configuration to file...");
    info.Hint = Translate("Save configuration to file...");
    info.Enabled = info.Items.size() == 1;
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Items.size() != 1) return;
    TFileChoice choice;
    choice.Save = true;
    const std::string file = info.UserDialogs().ChooseFile(choice);
    if (file.empty()) return;
    WriteFileDurably(file, GetConfigScheme(info.Items.front()));
  }
};

class TLinkedSystemsTypeSchemaLoad : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 3; }
  std::vector<TClass> GetItemClasses() const override { return {TLinkedSystemsType::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TLinkedSystemsTypeSchemaLoad"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("&Load configuration from file...");
    info.Hint = Translate("Load configuration from file...");
    info.Enabled = info.Items.size() == 1 && info.Items.front()->GetIdent() == 1;
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Items.size() != 1 || info.Items.front()->GetIdent() != 1) return;
    const std::string file = info.UserDialogs().ChooseFile(TFileChoice());
    if (file.empty()) return;
    SetConfigScheme(info.Items.front(), ReadConfigSchemeFile(file));
  }
};

}  // namespace

namespace {

void RegisterOnce(std::initializer_list<TRefEditActionCommon*> actions) {
  for (TRefEditActionCommon* action : actions)
    if (action->Index() < 0) action->Register();
}

}  // namespace

void RegisterMainHierarchyCommands() {
  static TCustomNamedClassifierItemFindInMainHierarchy findInMain;
  static TWipeCheckDataBase wipe;
  RegisterOnce({&findInMain, &wipe});
}

void RegisterModifiersAndShiftCommands() {
  static TVQ7MenuItemViewModifiers modifiers;
  static TGlobalShiftAllowReload allowReload;
  RegisterOnce({&modifiers, &allowReload});
}

void RegisterLinkedSystemsCommands() {
  static TLinkedSystemsTypeSchemaSave schemaSave;
  static TLinkedSystemsTypeSchemaLoad schemaLoad;
  RegisterOnce({&schemaSave, &schemaLoad});
}

}  // namespace vq
