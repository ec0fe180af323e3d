#include "refedit/tools/referlinksform.h"

#include <algorithm>

#include "core/text/localize.h"
#include "domain/meta/classinfos.h"
#include "domain/periphery/scripts.h"
#include "inspector/domainrows/smalldomain.h"
#include "kernel/programcontext.h"
#include "refedit/tools/referlinks.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/stringlist.h"

namespace vq {

namespace detail {
TOwnedAnyItemLinks::TOwnedAnyItemLinks() : OwnedLinks(std::make_unique<TAnyItemLinks>()) {}
TOwnedAnyItemLinks::~TOwnedAnyItemLinks() = default;
}  // namespace detail

TfmAllVQCollectionsTypes::TfmAllVQCollectionsTypes(TUserDialogs& dialogs)
    : TfmRefAnyItems(dialogs, {}, OwnedLinks.get()) {}

void TfmAllVQCollectionsTypes::InitForm() {
  if (TReferentCollection* infos = GetCollectionByRefNo(kClassInfosRefNo, true, false))
    for (int i = 0; i < infos->GetCount(); ++i) {
      auto* info = dynamic_cast<TClassInfoItem*>(infos->Item(i));
      if (info == nullptr || info->FConditionParameter != 0 || info->FUpdateRight == 0) continue;
      if (TClass cls = ClassInfoItemClass(info))
        if (TReferentCollection* holder = FindCollectionForItemClass(cls)) AddLinkableCollection(holder->GetRefID());
    }
  RebuildClassTabsList();
  TfmRefAnyItems::InitForm();
}

void TfmAllVQCollectionsTypes::GetCaptionInfo(std::string& caption, int& imageIndex) {
  TfmRefAnyItems::GetCaptionInfo(caption, imageIndex);
  caption = "Sale Datas";
  imageIndex = -1;
}

void TfmAllVQCollectionsTypes::RebuildClassTabsList() {
  classes_.clear();
  for (int32_t i = 0; i < Links().GetCount(); ++i) {
    auto* link = ObjectAs<TAnyItemLink>(static_cast<TObject*>(Links().Item(i)));
    TReferentItem* target = link != nullptr ? link->GetTarget() : nullptr;
    if (target != nullptr && std::find(classes_.begin(), classes_.end(), target->ClassType()) == classes_.end())
      classes_.push_back(target->ClassType());
  }
}

void TfmAllVQCollectionsTypes::TRules::AddTabs(std::vector<TvqTab>& tabs) {
  if (tabs.empty()) return;
  const TvqTab all = tabs.front();
  for (size_t k = 0; k < form_.classes_.size(); ++k) {
    TvqTab tab;
    tab.Owner = all.Owner;
    tab.Index = static_cast<int>(tabs.size());
    tab.Collection = all.Collection;
    tab.ItemClass = all.ItemClass;
    tab.AllowAdd = all.AllowAdd;
    tab.Kind = all.Kind;
    tab.Tag = static_cast<int>(k) + 1;
    SetupTab(tab);
    tabs.push_back(tab);
  }
}

void TfmAllVQCollectionsTypes::TRules::SetupTab(TvqTab& tab) {
  TfmRefAnyItems::TRules::SetupTab(tab);
  if (tab.Tag > 0 && size_t(tab.Tag) <= form_.classes_.size())
    tab.Caption = GetClassCaptionPlural(form_.classes_[size_t(tab.Tag) - 1]);
}

bool TfmAllVQCollectionsTypes::TRules::ItemOnTab(TReferentItem* item, const TvqTab& tab) {
  if (tab.Tag <= 0 || size_t(tab.Tag) > form_.classes_.size()) return true;
  auto* link = ObjectAs<TAnyItemLink>(static_cast<TObject*>(item));
  TReferentItem* target = link != nullptr ? link->GetTarget() : nullptr;
  return target != nullptr && target->ClassType() == form_.classes_[size_t(tab.Tag) - 1];
}

void TfmAllVQCollectionsTypes::RebuildClassTabs() {
  RebuildClassTabsList();
  RebuildTabs();
}

bool TfmReferLinks::ShowReferrers(TReferentItem* target) {
  target_ = target;
  ClearSelection();
  Links().FreeAll();
  if (target != nullptr) {
    TStringList found;
    CollectReferringItems(target, found);
    for (int i = 0; i < found.Count(); ++i) {
      auto* item = dynamic_cast<TReferentItem*>(found.Objects(i));
      if (item == nullptr || item->IsDeleted() || Links().FindLink(item) != nullptr) continue;
      Links().AddLink(item);
      // The link tabs resolve their rows through the collections known when they are built.
      RegisterRefNo(item->GetCollection()->GetRefID());
    }
  }
  UpdateCaption();
  RebuildClassTabs();
  return Links().GetCount() > 0;
}

std::vector<TReferentItem*> TfmReferLinks::Referrers() const {
  std::vector<TReferentItem*> items;
  Links().GetTargets(items);
  items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
  return items;
}

void TfmReferLinks::GetCaptionInfo(std::string& caption, int& imageIndex) {
  TfmAllVQCollectionsTypes::GetCaptionInfo(caption, imageIndex);
  caption = ReferLinksCaption(target_);
  imageIndex = kImageIndex;
}

bool TfmReferLinks::TRules::AllowedViewMode(TvqViewMode mode) { return mode != vmTable; }

void TfmReferLinks::DeleteItem(TReferentItem* link) {
  auto* any = ObjectAs<TAnyItemLink>(static_cast<TObject*>(link));
  if (TReferentItem* referrer = any != nullptr ? any->GetTarget() : nullptr;
      referrer != nullptr && !referrer->IsDeleted()) {
    std::vector<TReferentItem*> locked;
    Session().LockForEdit({referrer}, locked);
    TfmAllVQCollectionsTypes::DeleteItem(referrer);
  }
  TfmAllVQCollectionsTypes::DeleteItem(link);
}

void DefaultOpenReferLinks(TUserDialogs& dialogs, TReferentItem* target) {
  if (auto* form = dynamic_cast<TfmReferLinks*>(OpenRefEditFormHook(RefEditFormClassOf<TfmReferLinks>(), dialogs)))
    form->ShowReferrers(target);
}

namespace {

class TReferringItems : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 11; }
  std::vector<TClass> GetItemClasses() const override { return {TReferentItem::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TReferringItems"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("Referring Items");
    info.Visible = true;
    info.Enabled = CanHaveReferLinks(info.Items);
  }
  void Execute(TRefEditActionInfo& info) override {
    if (CanHaveReferLinks(info.Items))
      info.UserDialogs().RunModal(&DefaultOpenReferLinks, info.UserDialogs(), info.Items.front());
  }
};

}  // namespace

void RegisterReferringItemsAction() {
  static TReferringItems action;
  if (action.Index() < 0) action.Register();
  RegisterReferLinksCollector(&TReferLinksByGeneratedPropsCollector::Make);
}

}  // namespace vq
