#include "designers/selectors/selectordesign.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "cashscreen/bbuttons.h"
#include "cashscreen/bpanels.h"
#include "cashscreen/bstatictext.h"
#include "cashscreen/gfonts.h"
#include "cashscreen/savingpanel.h"
#include "core/system/errors.h"
#include "core/text/localize.h"
#include "designers/forms/actncommon.h"
#include "designers/forms/formdesign.h"
#include "domain/halls/selectors.h"
#include "domain/halls/selectorusage.h"
#include "domain/halls/visualitems.h"
#include "domain/meta/enumcaptions.h"
#include "domain/model/tradeobjkinds.h"
#include "domain/staff/access.h"
#include "refedit/wait/waitservices.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/transactions.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eSelectorNoModelSize{
    .Code = 588, .Raise = 1, .Format = "Define Model Size of Selector '%s' prior to Selector Page Model editing."};
tErrorDescr eSelectorItemsNotOnPage{
    .Code = 601, .Raise = 1, .Format = "The model contains items %s that are not included in the selector page."};
tErrorDescr eSelectorItemsNotActive{
    .Code = 602, .Raise = 1, .Format = "The model contains items %s with the status different from Active."};

namespace {

constexpr std::int32_t kBtnFace = static_cast<std::int32_t>(0x8000000F);
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kWhite = 0xFFFFFF;
// A show item's "no colour of its own".
constexpr std::int32_t kNoColour = 0x1FFFFFFF;
constexpr const char* kPanelName = "FramePanel";
constexpr const char* kDesignFormName = "FDesignForm";
constexpr std::int64_t kBlinkMs = 1000;

struct TServiceLook {
  const char* Caption;
  std::int32_t Color;
};
constexpr std::int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
constexpr TServiceLook kServiceLooks[] = {
    {"Service", kBtnFace},          {"Home", Rgb(255, 69, 0)},    {"Back", Rgb(100, 149, 237)},
    {"Previous", Rgb(50, 205, 50)}, {"Next", Rgb(255, 239, 213)}, {"First", Rgb(255, 215, 0)},
    {"Last", Rgb(205, 133, 63)},
};

constexpr const char* kComponentClasses[] = {"TGLabel", "TGStaticText", "TGBMPPanel", "TGButton"};

class TReferenceSelectorStore : public ISelectorStore {
 public:
  std::string ReadLayout(TSelector* page) override { return page->GetLayoutText(); }
  void SaveForm(TSelector* page, const std::vector<std::int32_t>& controls, const std::string& text) override {
    // The page's own edits travel with an open transaction: they go first.
    if (IsRefTransactionActive() && page->GetCollection() != nullptr) page->GetCollection()->CommitTransaction();
    page->SaveForm(controls, text);
  }
};

// Edits, changes and posts an item; a failure cancels the edit and passes on.
template <class T, class F>
void EditAndPost(T* item, F change) {
  item->BeginEdit();
  ScopeFail cancel([item] {
    if (item->IsEditing()) item->Cancel();
  });
  change(item);
  item->Post();
}

bool IsPage(const TSelector* s, const TSelectorGroup* group, std::int32_t operation, std::int32_t parameter) {
  return s != nullptr && group != nullptr && s->FSelectorGroup.Value() == group->GetIdent() &&
         s->GetStatus() != rsDeleted && s->FGoToOperation == operation && s->FParameter == parameter;
}

template <class T>
T* Linked(TSelectorDetail* detail) {
  return detail != nullptr ? ObjectAs<T>(static_cast<TObject*>(detail->GetTradeItem())) : nullptr;
}

}  // namespace

std::unique_ptr<ISelectorStore> NewReferenceSelectorStore() { return std::make_unique<TReferenceSelectorStore>(); }

TPlaceAllGrid PlaceAllGridFor(std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t count) {
  TPlaceAllGrid g;
  g.Width = std::min(155, pageWidth - 5);
  g.Height = 55;
  do {
    --g.Width;
    if (g.Width < std::min(50, pageWidth - 5)) {
      g.Width = std::min(95, pageWidth - 5);
      --g.Height;
    }
    // A page narrower than a button still gets one column.
    g.Columns = std::max(1, (pageWidth + 5) / std::max(1, g.Width + 5));
    g.Rows = std::max(1, (pageHeight + 5) / std::max(1, g.Height + 5));
  } while (g.Rows * g.Columns < count && g.Height >= 20);
  return g;
}

TPaletteEntry ServiceEntry(int kind) {
  TPaletteEntry e;
  e.Kind = kind == 0 ? TPaletteKind::ServiceGroup : TPaletteKind::Service;
  if (kind >= 0 && kind <= 6) {
    e.Caption = Translate(kServiceLooks[kind].Caption);
    e.Color = kServiceLooks[kind].Color;
  } else {
    e.Caption = "???";
    e.Color = Rgb(192, 192, 192);
  }
  e.Service = kind >= 1 && kind <= 6 ? static_cast<TServiceButtonType>(kind) : sbNone;
  return e;
}

TSelectorDesign::TSelectorDesign(std::unique_ptr<ISelectorStore> store)
    : store_(std::move(store)), form_(std::make_unique<TGPanel>()), groups_(kTradeObjKinds) {
  // The page's components belong to the design form, as the panel writes
  // and reads them while designing.
  form_->SetName(kDesignFormName);
  panel_ = new TSavingPanel(form_.get());
  panel_->SetName(kPanelName);
  panel_->SetParent(form_.get());
  form_->IncludeState(csDesigning);
  panel_->SetDesigningTree(true, true);
  panel_->OnColorChange = [this](TSavingPanel*) { PageColorChanged(); };
  surface_ = std::make_unique<TFormDesignSurface>(form_.get());
  // The page may take components and be edited, never moved, resized or deleted.
  surface_->SetActionLimits(form_.get(), 0);
  surface_->SetActionLimits(panel_, daSelect | daInsertInto | daShow | daEdit);
  surface_->OnActionCheck = [this](TComponent* c, TDesignAction action) {
    if (readOnly_) return action == daSelect;
    return !(c == panel_ && action == daDelete);
  };
  surface_->Snapshot = [this] { return panel_->SaveToString(); };
  surface_->Restore = [this](const std::string& text) {
    LoadLayout(text);
    SetModified();
  };
  surface_->OnInserted = [this](TVisualComponent* c) { AfterInsert(c); };
  surface_->OnDeleting = [this](TVisualComponent* c) { BeforeDelete(c); };
  surface_->OnSizeChanged = [this](TVisualComponent* c) { CheckBounds(c); };
  templates_[tcSaveStyle] = std::make_unique<TactnVisualComponentSaveStyle>();
  templates_[tcLoadStyle] = std::make_unique<TactnVisualComponentLoadStyle>();
  templates_[tcSavePlacement] = std::make_unique<TactnVisualComponentSavePlace>();
  templates_[tcLoadPlacement] = std::make_unique<TactnVisualComponentLoadPlace>();
  SetGridStepsText("0,4,8");
}

TSelectorDesign::~TSelectorDesign() {
  Detach();
  panel_->OnColorChange = {};
}

void TSelectorDesign::CheckModelSize(TSelectorGroup* group) {
  if (group != nullptr && (group->FFormWidth == 0 || group->FFormHeight == 0))
    ProcessErrorDescr(eSelectorNoModelSize, {TVarRec(group->GetCaption(false))});
}

std::int32_t TSelectorDesign::ParameterCollection(std::int32_t operation) {
  const std::int32_t refNo = ParameterCollectionOf(operation);
  return refNo != 0 && CollectionByRefNo(refNo) != nullptr ? refNo : 0;
}

void TSelectorDesign::Attach(TSelectorGroup* group) {
  if (group == nullptr) throw Exception("The selector designer needs a selector group");
  Detach();
  group_ = group;
  for (std::int32_t refNo : {kSelectorsRefNo, kSelectorDetailsRefNo})
    if (TReferentCollection* c = CollectionByRefNo(refNo)) {
      c->Notifications().RemoveAllOf(this);
      c->Notifications().AddToList(kNotifySync, refNo == kSelectorsRefNo
                                                    ? NotifyMethod<&TSelectorDesign::SelectorsChanged>(this)
                                                    : NotifyMethod<&TSelectorDesign::DetailsChanged>(this));
    }
}

void TSelectorDesign::Detach() {
  for (std::int32_t refNo : {kSelectorsRefNo, kSelectorDetailsRefNo})
    if (TReferentCollection* c = CollectionByRefNo(refNo)) c->Notifications().RemoveAllOf(this);
}

bool TSelectorDesign::OpenOperation(TSelectorGroup* group, std::int32_t operation, std::int32_t parameter) {
  ++loading_;
  ScopeExit done([this] { --loading_; });
  Attach(group);
  operation_ = operation;
  parameter_ = parameter;
  single_ = false;
  std::vector<TSelector*> found;
  for (TSelector* s : group->GetPages())
    if (IsPage(s, group, operation, parameter)) found.push_back(s);
  std::stable_sort(found.begin(), found.end(), [](TSelector* a, TSelector* b) { return a->FPageNum < b->FPageNum; });
  for (TSelector* s : found) AddPage(s);
  if (pages_.empty()) {
    const int answer =
        AskYesNoCancel ? AskYesNoCancel(Translate("Chosen Selector has no pages. Do you want to create the first one?"))
                       : 2;
    if (answer == 2) return false;
    if (answer == 0) NewPage();
  }
  ShowPage(0);
  return true;
}

void TSelectorDesign::OpenSelector(TSelectorGroup* group, TSelector* selector) {
  ++loading_;
  ScopeExit done([this] { --loading_; });
  Attach(group);
  single_ = true;
  operation_ = selector->FGoToOperation;
  parameter_ = selector->FParameter;
  AddPage(selector);
  ShowPage(0);
}

std::string TSelectorDesign::Caption() {
  if (single_) return CurrentSelector() ? CurrentSelector()->GetCaption(false) : std::string();
  std::string text;
  const std::int32_t refNo = ParameterCollection(operation_);
  TReferentCollection* c = refNo ? CollectionByRefNo(refNo) : nullptr;
  TReferentItem* item = c && parameter_ != 0 ? FindItemByRefNo(refNo, parameter_, false) : nullptr;
  if (parameter_ == 0)
    text = (item ? item->GetClassCaption() : std::string()) + " " + Translate("<Root>");
  else if (item != nullptr)
    text = item->GetClassCaption() + " '" + item->GetCaption(false) + "'";
  else
    text = Translate("<Unknown>");
  return text + " (" + (group_ ? group_->GetCaption(false) : std::string()) + ")";
}

TSelector* TSelectorDesign::CurrentSelector() const {
  return current_ >= 0 && current_ < int(pages_.size()) ? pages_[std::size_t(current_)].Selector : nullptr;
}

int TSelectorDesign::PageIndexOf(const TSelector* selector) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].Selector == selector) return int(i);
  return -1;
}

bool TSelectorDesign::IsPageOf(TSelector* selector) const {
  return single_ ? PageIndexOf(selector) >= 0 : IsPage(selector, group_, operation_, parameter_);
}

void TSelectorDesign::ShowPage(int index) {
  if (index < 0 && !pages_.empty()) index = 0;
  if (index >= int(pages_.size())) index = int(pages_.size()) - 1;
  current_ = index;
  TSelector* s = CurrentSelector();
  if (s == nullptr) {
    LoadLayout({});
  } else {
    try {
      s->FillFromOperation(false);
    } catch (const Exception&) {
      // The page shows what it has.
    }
    TSelectorPage& page = pages_[std::size_t(index)];
    if (!page.Loaded) {
      page.Layout = store_->ReadLayout(s);
      page.Loaded = true;
    }
    try {
      LoadLayout(page.Layout);
    } catch (const Exception& e) {
      // Another page's buttons must not stay under this tab.
      LoadLayout({});
      if (ShowError) ShowError(e.Message());
    }
    ValidateButtons(false);
  }
  modified_ = false;
  PagesChanged();
  StateChanged();
}

bool TSelectorDesign::ChangePage(int index) {
  if (index == current_) return true;
  // A viewer may look through the pages: there is nothing to save.
  if (!readOnly_ && !SaveCurrentPage()) return false;
  ShowPage(index);
  return true;
}

void TSelectorDesign::AddPage(TSelector* selector) {
  if (selector == nullptr || PageIndexOf(selector) >= 0) return;
  pages_.push_back({selector, false, {}});
  PagesChanged();
  if (pages_.size() == 1 && loading_ == 0) ShowPage(0);
}

void TSelectorDesign::RemovePage(TSelector* selector) {
  const int index = PageIndexOf(selector);
  if (index < 0) return;
  pages_.erase(pages_.begin() + index);
  if (index == current_) {
    current_ = -1;
    ShowPage(0);
  } else {
    if (index < current_) --current_;
    PagesChanged();
  }
}

bool TSelectorDesign::NewPage() {
  if (group_ == nullptr || !SaveCurrentPage()) return false;
  TReferentCollection* c = GetCollectionByRefNo(kSelectorsRefNo, true, true);
  auto* s = ObjectAs<TSelector>(static_cast<TObject*>(c->CreateNewItem(0)));
  if (s == nullptr) throw EBaseReferentException("SELECTORS makes no selector");
  {
    ScopeFail cancel([s] {
      if (s->IsEditing()) s->Cancel();
    });
    s->SetSelectorGroup(TLinkToSelectorGroup(group_->GetIdent()));
    s->SetGoToOperation(operation_);
    s->SetRefParameter(parameter_);
    const std::int32_t refNo = ParameterCollection(operation_);
    TReferentItem* item = refNo && parameter_ ? FindItemByRefNo(refNo, parameter_, false) : nullptr;
    const std::string number = std::to_string(s->FPageNum);
    s->SetName(dynstr040(item ? item->GetCaption(false) + " #" + number
                              : group_->GetCaption(false) + "(page #" + number + ")"));
    s->SetStatus(rsActive);
    s->Post();
  }
  AddPage(s);
  ShowPage(PageIndexOf(s));
  return true;
}

bool TSelectorDesign::CanDeletePage() const {
  return !readOnly_ && !single_ && CurrentSelector() != nullptr && panel_->ControlCount() == 0;
}

bool TSelectorDesign::DeleteCurrentPage() {
  TSelector* s = CurrentSelector();
  if (!CanDeletePage() || !SaveCurrentPage()) return false;
  if (!Ask || !Ask(Translate("Are you sure you want to delete current page?"))) return false;
  EditAndPost(s, [](TSelector* page) { page->SetStatus(rsDeleted); });
  // The change notification takes the page out; without one it goes now.
  RemovePage(s);
  return true;
}

std::string TSelectorDesign::PageName(bool alternative) const {
  TSelector* s = CurrentSelector();
  return s ? (alternative ? s->FAltName : s->FName).Value() : std::string();
}

bool TSelectorDesign::SetPageName(bool alternative, const std::string& name) {
  TSelector* s = CurrentSelector();
  if (s == nullptr || readOnly_ || !SaveCurrentPage()) return false;
  EditAndPost(s, [&](TSelector* page) {
    if (alternative)
      page->SetAltName(dynstr040(name));
    else
      page->SetName(dynstr040(name));
  });
  // The tabs show the new name.
  PagesChanged();
  return true;
}

void TSelectorDesign::SetReadOnly(bool value) {
  readOnly_ = value;
  if (value) Disarm();
  StateChanged();
}

void TSelectorDesign::SetModified() {
  if (loading_ > 0) return;
  modified_ = true;
  StateChanged();
}

void TSelectorDesign::LoadLayout(const std::string& text) {
  ++loading_;
  ScopeExit done([this] { --loading_; });
  surface_->ClearSelection();
  if (!text.empty()) {
    // A text that does not read leaves the page as it was.
    TSavingPanel trial;
    trial.LoadFromString(text);
  }
  panel_->LoadFromString(text);
  panel_->SetName(kPanelName);
  panel_->SetDesigningTree(true, true);
  if (group_ != nullptr) {
    panel_->SetBounds(0, 0, group_->FFormWidth, group_->FFormHeight);
    form_->SetBounds(0, 0, group_->FFormWidth, group_->FFormHeight);
  }
  for (THallButton* b : Buttons()) {
    CheckBounds(b);
    if (b->ObjID() != 0) {
      HookButton(b);
      SynchronizeButton(b);
    }
  }
  surface_->ClearUndo();
  RebuildPlacedList();
  if (OnLayoutLoaded) OnLayoutLoaded();
}

std::vector<THallButton*> TSelectorDesign::Buttons() const {
  std::vector<THallButton*> buttons;
  for (int i = 0; i < panel_->ControlCount(); ++i)
    if (auto* b = ObjectAs<THallButton>(panel_->Controls(i))) buttons.push_back(b);
  return buttons;
}

TSelectorDetail* TSelectorDesign::DetailOf(std::int32_t ident) const {
  TSelector* s = CurrentSelector();
  if (s == nullptr || ident == 0) return nullptr;
  auto* d = ObjectAs<TSelectorDetail>(static_cast<TObject*>(FindItemByRefNo(kSelectorDetailsRefNo, ident, false)));
  return d != nullptr && d->FSelector.Value() == s->GetIdent() ? d : nullptr;
}

void TSelectorDesign::HookButton(THallButton* button) {
  button->OnSync = [this](THallButton* b) {
    SynchronizeButton(b);
    SetModified();
  };
}

void TSelectorDesign::SynchronizeButton(THallButton* button) {
  if (!button->SyncProperties()) return;
  if (TSelectorDetail* d = DetailOf(std::abs(button->ObjID())))
    ApplyLook(button, d->GetTradeItem());
  else
    button->SetObjID(-std::abs(button->ObjID()));
}

void TSelectorDesign::ApplyLook(THallButton* button, TReferentItem* item) {
  if (item == nullptr) {
    button->SetObjID(-std::abs(button->ObjID()));
    return;
  }
  button->SetData(item);
  auto* visual = ObjectAs<TCustomVisualNamedClassifierItem>(static_cast<TObject*>(item));
  if (IPtr<IShowItem> look; GetShowItemIntf(item, look)) {
    std::string caption;
    look->GetCaption(caption);
    button->SetText(caption);
    button->SetColor(look->GetBackColor());
    button->SetFontColor(screen::TColor(look->GetTextColor()));
    button->SetButtonStyle(static_cast<TButtonStyle>(look->GetFlags()));
  } else if (visual != nullptr) {
    // Reference items keep their button look in their visual fields.
    button->SetText(visual->GetVisualText());
    button->SetColor(visual->GetBColor().Value());
    button->SetFontColor(screen::TColor(visual->GetTextColor().Value()));
    button->SetButtonStyle(visual->GetVisualFlags());
  }
  if (TSelector* s = CurrentSelector()) {
    TSelectorDetail* d = nullptr;
    if (placingDetails_ != nullptr) {
      const auto it = placingDetails_->find(item);
      d = it != placingDetails_->end() ? it->second : nullptr;
    } else {
      d = s->FindDetail(item);
    }
    if (d != nullptr) button->SetObjID(d->GetIdent());
  }
  if (visual != nullptr) button->SetImageIndex(visual->GetVisualType_Image().Value());
}

void TSelectorDesign::ValidateButtons(bool withMessages) {
  if (CurrentSelector() == nullptr) return;
  std::vector<std::string> missing, inactive;
  for (THallButton* b : Buttons()) {
    if (b->ObjID() == 0) continue;
    b->SetObjID(std::abs(b->ObjID()));
    TSelectorDetail* d = DetailOf(b->ObjID());
    if (d == nullptr) {
      missing.push_back(b->Text());
      continue;
    }
    TReferentItem* item = d->GetTradeItem();
    if (item == nullptr || !IsItemUsable(item)) inactive.push_back(b->Text());
  }
  if (!withMessages || !ShowError) return;
  const auto joined = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& s : list) text += (text.empty() ? "" : ", ") + s;
    return text;
  };
  if (!missing.empty()) ShowError(Format(Translate(eSelectorItemsNotOnPage.Format), {TVarRec(joined(missing))}));
  if (!inactive.empty()) ShowError(Format(Translate(eSelectorItemsNotActive.Format), {TVarRec(joined(inactive))}));
}

std::string TSelectorDesign::CurrentLayoutText() const { return panel_->SaveToString(); }

void TSelectorDesign::StorePage() {
  TSelector* s = CurrentSelector();
  if (s->FFormWidth != group_->FFormWidth || s->FFormHeight != group_->FFormHeight || !s->FFlags.Contains(sfForm)) {
    EditAndPost(s, [this](TSelector* page) {
      page->FFormWidth = group_->FFormWidth;
      page->FFormHeight = group_->FFormHeight;
      TSelectorFlags flags = page->FFlags;
      page->SetFlags(flags.Include(sfForm));
    });
  }
  const std::string text = panel_->SaveToString();
  TSelectorPage& page = pages_[std::size_t(current_)];
  if (text == page.Layout) return;
  std::vector<std::int32_t> controls;
  for (THallButton* b : Buttons())
    if (b->ObjID() != 0) controls.push_back(b->ObjID());
  // The server call runs behind the wait window; the page was read above, on this thread.
  RunWithWaitWindow([&] { store_->SaveForm(s, controls, text); }, "Saving selector maket...", {});
  page.Layout = text;
}

bool TSelectorDesign::SaveCurrentPage() {
  if (readOnly_) {
    modified_ = false;
    StateChanged();
    return false;
  }
  if (CurrentSelector() != nullptr && modified_) {
    ValidateButtons(true);
    try {
      StorePage();
    } catch (const Exception& e) {
      if (ShowError) ShowError(e.Message());
      return false;
    }
  }
  modified_ = false;
  StateChanged();
  return true;
}

void TSelectorDesign::RevertCurrentPage() {
  if (CurrentSelector() != nullptr) {
    LoadLayout(pages_[std::size_t(current_)].Layout);
    ValidateButtons(false);
  }
  modified_ = false;
  StateChanged();
}

// --- palette

void TSelectorDesign::SetShowItemsOnce(bool value) {
  showOnce_ = value;
  RefreshPalette();
}

void TSelectorDesign::RefreshPalette() {
  TSelector* s = CurrentSelector();
  if (s == nullptr || placingAll_) return;
  for (auto& group : groups_) group.clear();
  for (TSelectorDetail* d : s->GetDetails()) {
    TReferentItem* item = d->GetTradeItem();
    if (item == nullptr || !IsItemUsable(item) || (showOnce_ && IsPlaced(item))) continue;
    const int kind = static_cast<int>(d->FTradeObject);
    if (kind > 0 && kind < kTradeObjKinds && TradeObjRefNo(d->FTradeObject) > 0)
      groups_[std::size_t(kind)].push_back(item);
  }
  PaletteChanged();
}

const std::vector<TReferentItem*>& TSelectorDesign::PaletteGroup(TTradeObj kind) const {
  return groups_.at(static_cast<std::size_t>(kind));
}

std::size_t TSelectorDesign::PaletteItemCount() const {
  std::size_t n = 0;
  for (const auto& group : groups_) n += group.size();
  return n;
}

std::vector<TPaletteEntry> TSelectorDesign::PaletteRoot() const {
  std::vector<TPaletteEntry> root;
  if (CurrentSelector() == nullptr) return root;
  for (int kind = 1; kind < kTradeObjKinds; ++kind) {
    if (groups_[std::size_t(kind)].empty()) continue;
    TPaletteEntry e;
    e.Kind = TPaletteKind::TradeGroup;
    e.TradeKind = static_cast<TTradeObj>(kind);
    e.Caption = GetEnumCaption(VQ_TYPEINFO(TTradeObj), kind);
    e.Color = kBtnFace;
    root.push_back(e);
  }
  root.push_back(ServiceEntry(0));
  TPaletteEntry components;
  components.Kind = TPaletteKind::ComponentsGroup;
  components.Caption = Translate("Components");
  components.Color = kBtnFace;
  root.push_back(components);
  return root;
}

std::vector<TPaletteEntry> TSelectorDesign::PaletteChildren(const TPaletteEntry& parent) const {
  std::vector<TPaletteEntry> children;
  if (CurrentSelector() == nullptr) return children;
  switch (parent.Kind) {
    case TPaletteKind::TradeGroup:
      for (TReferentItem* item : PaletteGroup(parent.TradeKind)) {
        TPaletteEntry e;
        e.Kind = TPaletteKind::TradeItem;
        e.TradeKind = parent.TradeKind;
        e.Item = item;
        e.Caption = item->GetCaption(false);
        e.Color = kNoColour;
        // The entry looks as its button will.
        if (auto* visual = ObjectAs<TCustomVisualNamedClassifierItem>(static_cast<TObject*>(item))) {
          e.Caption = visual->GetVisualText();
          e.Color = visual->GetBColor().Value();
        }
        children.push_back(e);
      }
      break;
    case TPaletteKind::ServiceGroup: {
      std::set<TServiceButtonType> onPage;
      if (showOnce_)
        for (THallButton* b : Buttons()) onPage.insert(b->BtnType());
      for (int kind = 1; kind <= 6; ++kind)
        if (!onPage.contains(static_cast<TServiceButtonType>(kind))) children.push_back(ServiceEntry(kind));
      break;
    }
    case TPaletteKind::ComponentsGroup:
      for (const char* cls : kComponentClasses) {
        TPaletteEntry e;
        e.Kind = TPaletteKind::Component;
        e.Caption = cls;
        e.ClassName = cls;
        e.Color = kBtnFace;
        children.push_back(e);
      }
      break;
    default:
      break;
  }
  return children;
}

bool TSelectorDesign::IsPlaced(TReferentItem* item) const { return placedItems_.contains(item); }

void TSelectorDesign::PlaceDetail(TSelectorDetail* detail) {
  if (detail == nullptr || placed_.contains(detail)) return;
  TReferentItem* item = detail->GetTradeItem();
  placed_[detail] = item;
  ++placedItems_[item];
}

void TSelectorDesign::UnplaceDetail(TSelectorDetail* detail) {
  const auto it = placed_.find(detail);
  if (it == placed_.end()) return;
  if (--placedItems_[it->second] <= 0) placedItems_.erase(it->second);
  placed_.erase(it);
}

void TSelectorDesign::RebuildPlacedList() {
  placed_.clear();
  placedItems_.clear();
  TSelector* current = CurrentSelector();
  for (const TSelectorPage& page : pages_) {
    if (page.Selector == current) continue;
    for (TSelectorDetail* d : page.Selector->GetDetails())
      if (d->GetPlacedOnForm() && Linked<TSelector>(d) == nullptr) PlaceDetail(d);
  }
  for (THallButton* b : Buttons())
    if (TSelectorDetail* d = DetailOf(std::abs(b->ObjID()))) PlaceDetail(d);
  RefreshPalette();
}

// --- placing

void TSelectorDesign::Arm(const TPaletteEntry& entry) {
  if (armed_ && armedEntry_ == entry) {
    Disarm();
    return;
  }
  if (readOnly_ || entry.Kind == TPaletteKind::TradeGroup || entry.Kind == TPaletteKind::ServiceGroup ||
      entry.Kind == TPaletteKind::ComponentsGroup)
    return;
  armed_ = true;
  armedEntry_ = entry;
  surface_->SetPendingClass(entry.Kind == TPaletteKind::Component ? entry.ClassName : "THallButton");
  StateChanged();
}

void TSelectorDesign::Disarm() {
  armed_ = false;
  armedEntry_ = {};
  surface_->SetPendingClass({});
  StateChanged();
}

TVisualComponent* TSelectorDesign::InsertArmed(std::int32_t left, std::int32_t top, std::int32_t width,
                                               std::int32_t height) {
  if (!armed_ || readOnly_) return nullptr;
  const std::string cls = armedEntry_.Kind == TPaletteKind::Component ? armedEntry_.ClassName : "THallButton";
  TClass type = armedEntry_.Kind == TPaletteKind::Component ? GetClass(cls) : THallButton::StaticClass();
  if (type == nullptr || !type->InheritsFrom(TVisualComponent::StaticClass())) return nullptr;
  auto* c = static_cast<TVisualComponent*>(type->CreateOwned(form_.get()));
  c->SetParent(panel_);
  c->SetBounds(left, top, width, height);
  AfterInsert(c);
  return c;
}

void TSelectorDesign::AfterInsert(TVisualComponent* component) {
  // Whatever lands on the page is designed with it (moves, size checks, deletes).
  component->IncludeState(csDesigning);
  SetModified();
  auto* button = ObjectAs<THallButton>(component);
  if (armed_ && CurrentSelector() != nullptr && button != nullptr) {
    button->SetTransparent(true);
    button->SetButtonLayout(blGrad);
    button->SetBorderWidth(1);
    HookButton(button);
    if (armedEntry_.Kind == TPaletteKind::Service) {
      button->SetText(armedEntry_.Caption);
      button->SetColor(armedEntry_.Color);
      button->SetBtnType(armedEntry_.Service);
    } else {
      ApplyLook(button, armedEntry_.Item);
    }
    if (TSelectorDetail* d = DetailOf(button->ObjID())) {
      PlaceDetail(d);
      if (showOnce_) RefreshPalette();
    } else if (showOnce_) {
      RefreshPalette();
    }
  }
  if (!placingAll_) Disarm();
  CheckBounds(component);
}

void TSelectorDesign::BeforeDelete(TVisualComponent* component) {
  if (!component->Designing()) return;
  SetModified();
  if (auto* button = ObjectAs<THallButton>(component)) {
    if (TSelectorDetail* d = DetailOf(std::abs(button->ObjID()))) UnplaceDetail(d);
    if (showOnce_) RefreshPalette();
  }
}

bool TSelectorDesign::DeleteSelection() { return surface_->DeleteSelection(); }

bool TSelectorDesign::ClearAll() {
  if (readOnly_) return false;
  if (!Ask || !Ask(Translate("Are you sure you want to clear the form contents?"))) return false;
  surface_->ClearSelection();
  panel_->ClearChildren();
  panel_->SetColor(kWhite);
  SetModified();
  RebuildPlacedList();
  return true;
}

bool TSelectorDesign::AlignSelection(TDesignAlign mode) {
  // The page is no component to line up with.
  if (readOnly_ || surface_->Selection().empty() || surface_->Selection().front() == panel_) return false;
  bool moved = false;
  AlignSelectionToFirst(*surface_, mode, [this, &moved](TVisualComponent* c) {
    moved = true;
    CheckBounds(c);
  });
  if (moved) SetModified();
  return moved;
}

bool TSelectorDesign::PlaceAll() {
  if (readOnly_ || CurrentSelector() == nullptr) return false;
  if (panel_->ControlCount() > 0) {
    if (!Ask || !Ask(Translate("The operation will require clearing of the form contents. Do you wish continue?")))
      return false;
    surface_->ClearSelection();
    panel_->ClearChildren();
    RebuildPlacedList();
  }
  const TPlaceAllGrid grid =
      PlaceAllGridFor(panel_->Width(), panel_->Height(), static_cast<std::int32_t>(PaletteItemCount()));
  {
    placingAll_ = true;
    ScopeExit done([this] {
      placingAll_ = false;
      Disarm();
    });
    // The groups can not change under the loop while placing all.
    const std::vector<std::vector<TReferentItem*>> groups = groups_;
    // Each item's detail looked up once, not once per button.
    std::unordered_map<TReferentItem*, TSelectorDetail*> details;
    for (TSelectorDetail* d : CurrentSelector()->GetDetails())
      if (TReferentItem* item = d->GetTradeItem(); item != nullptr && d->FTradeObject == GetTradeObjOf(item))
        details.emplace(item, d);
    placingDetails_ = &details;
    ScopeExit forget([this] { placingDetails_ = nullptr; });
    std::int32_t column = 0, row = 0;
    for (int kind = 1; kind < kTradeObjKinds; ++kind) {
      const auto& items = groups[std::size_t(kind)];
      for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TPaletteEntry e;
        e.Kind = TPaletteKind::TradeItem;
        e.TradeKind = static_cast<TTradeObj>(kind);
        e.Item = *it;
        armed_ = true;
        armedEntry_ = e;
        InsertArmed((grid.Width + 5) * column + 5, (grid.Height + 5) * row + 5, grid.Width, grid.Height);
        if (++column >= grid.Columns) {
          column = 0;
          ++row;
        }
      }
    }
  }
  RebuildPlacedList();
  return true;
}

int TSelectorDesign::AddDefaultButtons() {
  TSelector* s = CurrentSelector();
  if (readOnly_ || s == nullptr) return 0;
  std::vector<TSelectorDetail*> details;
  s->AddDefaultButtons(details);
  int made = 0;
  for (TSelectorDetail* d : details) {
    TReferentItem* item = d->GetTradeItem();
    const std::vector<THallButton*> buttons = Buttons();
    if (item == nullptr ||
        std::any_of(buttons.begin(), buttons.end(), [&](THallButton* b) { return b->Data() == item; }))
      continue;
    TPaletteEntry e;
    e.Kind = TPaletteKind::TradeItem;
    e.TradeKind = d->FTradeObject;
    e.Item = item;
    armed_ = true;
    armedEntry_ = e;
    if (TVisualComponent* c = InsertArmed(0, 0, kDropWidth, kDropHeight)) {
      c->SetBounds(5 * made, 5 * made, c->Width(), c->Height());
      ++made;
    }
  }
  Disarm();
  return made;
}

bool TSelectorDesign::AcceptsDrop(const std::vector<TReferentItem*>& items) const {
  if (readOnly_ || items.size() != 1 || group_ == nullptr || CurrentSelector() == nullptr) return false;
  const TTradeObj kind = GetTradeObjOf(items.front());
  const std::int32_t type = group_->GetSelectorType();
  if (kind == toNone || type < 0 || type > 255) return false;
  return BuildSelectorUsageTable()[std::size_t(type)].test(std::size_t(kind));
}

THallButton* TSelectorDesign::Drop(TReferentItem* item, std::int32_t x, std::int32_t y) {
  if (!AcceptsDrop({item})) return nullptr;
  CurrentSelector()->AddDetailFor(item);
  TPaletteEntry e;
  e.Kind = TPaletteKind::TradeItem;
  e.TradeKind = GetTradeObjOf(item);
  e.Item = item;
  armed_ = true;
  armedEntry_ = e;
  return ObjectAs<THallButton>(InsertArmed(x, y, kDropWidth, kDropHeight));
}

// --- size, grid and look

void TSelectorDesign::CheckBounds(TVisualComponent* component) {
  if (resizing_ || component == nullptr || !component->Designing()) return;
  resizing_ = true;
  ScopeExit done([this] { resizing_ = false; });
  if (component == panel_) {
    std::int32_t right = panel_->Width(), bottom = panel_->Height();
    for (int i = 0; i < panel_->ControlCount(); ++i) {
      right = std::max(right, panel_->Controls(i)->Left() + panel_->Controls(i)->Width());
      bottom = std::max(bottom, panel_->Controls(i)->Top() + panel_->Controls(i)->Height());
    }
    panel_->SetBounds(0, 0, right, bottom);
  } else if (ObjectAs<THallButton>(component) != nullptr) {
    const std::int32_t pw = panel_->Width(), ph = panel_->Height();
    std::int32_t w = std::min(component->Width(), pw), h = std::min(component->Height(), ph);
    std::int32_t l = component->Left(), t = component->Top();
    if (l + w > pw) l = pw - w;
    if (t + h > ph) t = ph - h;
    l = std::max(l, 0);
    t = std::max(t, 0);
    if (snapToGrid_ && gridStep_ != 0 && mouseReleased_) {
      l -= l % gridStep_;
      t -= t % gridStep_;
    }
    mouseReleased_ = false;
    component->SetBounds(l, t, w, h);
  }
  SetModified();
}

void TSelectorDesign::Blink() {
  const std::int32_t page = panel_->ColorValue();
  const std::int32_t alarm = page == kRed ? kWhite : kRed;
  for (THallButton* b : Buttons())
    if (b->ObjID() < 0) b->SetColor(b->ColorValue() == alarm ? page : alarm);
}

void TSelectorDesign::Tick(std::int64_t nowMs) {
  if (lastBlink_ >= 0 && nowMs - lastBlink_ < kBlinkMs) return;
  lastBlink_ = nowMs;
  Blink();
}

void TSelectorDesign::PageColorChanged() {
  if (loading_ > 0 || askingColour_) return;
  const std::vector<THallButton*> buttons = Buttons();
  SetModified();
  if (buttons.empty() || !Ask) return;
  askingColour_ = true;
  ScopeExit done([this] { askingColour_ = false; });
  if (!Ask(Translate("Do you want buttons to be of the same color?"))) return;
  for (THallButton* b : buttons) {
    b->SetSyncProperties(false);
    b->SetColor(panel_->ColorValue());
  }
}

std::vector<TObject*> TSelectorDesign::InspectedSelection() const {
  std::vector<TObject*> objects;
  const auto& selection = surface_->Selection();
  for (TVisualComponent* c : selection)
    if (c != form_.get() && (c != panel_ || selection.size() == 1)) objects.push_back(c);
  return objects;
}

bool TSelectorDesign::InspectorShows(TObject* object, const std::string& propName) const {
  if (object == panel_) {
    for (const char* name : {"color", "width", "height", "SelectorPageMName", "SelectorPageAName"})
      if (SameText(propName, name)) return true;
    return false;
  }
  if (ObjectAs<THallButton>(object) != nullptr) return !SameText(propName, "picture") && !SameText(propName, "objid");
  return ObjectAs<TGBMPPanel>(object) != nullptr || ObjectAs<TGLabel>(object) != nullptr ||
         ObjectAs<TGStaticText>(object) != nullptr || ObjectAs<TGButton>(object) != nullptr ||
         ObjectAs<TGFont>(object) != nullptr;
}

bool TSelectorDesign::InspectorEditable(TObject* object, const std::string& propName) {
  if (ObjectAs<TSavingPanel>(object) != nullptr && (SameText(propName, "Width") || SameText(propName, "Height")))
    return false;
  return !SameText(propName, "CharSet") || ObjectAs<TGFont>(object) != nullptr;
}

void TSelectorDesign::InspectedPropertyChanged(const std::string& propName, const std::vector<TObject*>& objects) {
  bool look = false;
  for (const char* name : {"Color", "ImageIndex", "FontColor", "Text"}) look = look || SameText(propName, name);
  if (look)
    for (TObject* object : objects)
      if (auto* button = ObjectAs<THallButton>(object)) button->SetSyncProperties(false);
  SetModified();
}

namespace {
std::vector<TComponent*> AsComponents(const std::vector<TVisualComponent*>& selection) {
  return {selection.begin(), selection.end()};
}
bool IsLoad(TSelectorDesign::TTemplateCommand command) {
  return command == TSelectorDesign::tcLoadStyle || command == TSelectorDesign::tcLoadPlacement;
}
}  // namespace

void TSelectorDesign::TemplateCommandState(TTemplateCommand command, TCommonActionState& state) const {
  UpdateCommonAction(*templates_[command], AsComponents(surface_->Selection()), state);
  if (readOnly_ && IsLoad(command)) state.Enabled = false;
}

bool TSelectorDesign::RunTemplateCommand(TTemplateCommand command) {
  TCommonActionState state;
  TemplateCommandState(command, state);
  if (!state.Enabled) return false;
  templates_[command]->Execute(AsComponents(surface_->Selection()));
  if (IsLoad(command)) {
    for (TVisualComponent* c : surface_->Selection()) CheckBounds(c);
    SetModified();
  }
  return true;
}

void TSelectorDesign::SetGridStepsText(const std::string& text) {
  std::set<std::int32_t> steps{0, 4, 8};
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    try {
      std::size_t used = 0;
      const int value = std::stoi(part, &used);
      if (value >= 0) steps.insert(value);
    } catch (const std::exception&) {
      // Not a number: left out.
    }
  }
  gridSteps_.assign(steps.begin(), steps.end());
  gridStepsText_.clear();
  for (std::int32_t step : gridSteps_) gridStepsText_ += (gridStepsText_.empty() ? "" : ",") + std::to_string(step);
  StateChanged();
}

void TSelectorDesign::SetGridStepValue(std::int32_t value) {
  gridStep_ = value;
  panel_->SetGridStep(value);
  panel_->SetShowGrid(value != 0);
  StateChanged();
}

void TSelectorDesign::AddGridStep(std::int32_t value) {
  if (value < 0) return;
  SetGridStepsText(gridStepsText_ + "," + std::to_string(value));
}

void TSelectorDesign::RemoveCurrentGridStep() {
  if (!std::count(gridSteps_.begin(), gridSteps_.end(), gridStep_)) return;
  std::string text;
  for (std::int32_t step : gridSteps_)
    if (step != gridStep_) text += (text.empty() ? "" : ",") + std::to_string(step);
  SetGridStepsText(text);
  SetGridStepValue(0);
}

std::string TSelectorDesign::GridStepActionName(std::int32_t step) { return Format("aGridStep%d", {TVarRec(step)}); }

std::string TSelectorDesign::GridStepButtonName(std::int32_t step) { return Format("bbGridStep%d", {TVarRec(step)}); }

// --- other stations

void TSelectorDesign::SelectorsChanged(const TNotifyArgs& args) {
  if (args.Origin >= 2 || group_ == nullptr) return;
  auto* s = ObjectAs<TSelector>(static_cast<TObject*>(args.Item));
  if (s == nullptr) s = ObjectAs<TSelector>(static_cast<TObject*>(FindItemByRefNo(kSelectorsRefNo, args.Ident, false)));
  switch (args.ChangeType) {
    case nUpdated:
      if (s == nullptr) break;
      if (!single_ && IsPageOf(s))
        AddPage(s);
      else if (!IsPage(s, group_, operation_, parameter_) && PageIndexOf(s) >= 0 && !single_)
        RemovePage(s);
      else
        PagesChanged();
      break;
    case nDeleted:
      if (s != nullptr) RemovePage(s);
      break;
    case nBlobChanged: {
      const int index = PageIndexOf(s);
      if (index < 0 || args.Origin == 0 || !pages_[std::size_t(index)].Loaded) break;
      s->DropFormCache();
      const std::string text = store_->ReadLayout(s);
      if (index != current_) {
        pages_[std::size_t(index)].Layout = text;
        break;
      }
      if (modified_ &&
          (!Ask || !Ask(Translate("Current layout was modified by another user. Would you like to reload it?"))))
        break;
      try {
        LoadLayout(text);
      } catch (const Exception& e) {
        // An unreadable text leaves the page as it was.
        if (ShowError) ShowError(e.Message());
        break;
      }
      pages_[std::size_t(index)].Layout = text;
      ValidateButtons(false);
      modified_ = false;
      StateChanged();
      break;
    }
    case nAddedAsChild:
      if (s != nullptr && args.Other == group_ && !single_ && IsPageOf(s)) AddPage(s);
      break;
    default:
      break;
  }
}

void TSelectorDesign::DetailsChanged(const TNotifyArgs& args) {
  if (args.Origin >= 2) return;
  auto* d = ObjectAs<TSelectorDetail>(static_cast<TObject*>(args.Item));
  switch (args.ChangeType) {
    case nUpdated:
      if (d == nullptr) break;
      if (d->GetPlacedOnForm())
        PlaceDetail(d);
      else
        UnplaceDetail(d);
      RefreshPalette();
      break;
    case nDeleted:
      if (d != nullptr) UnplaceDetail(d);
      RefreshPalette();
      break;
    case nCollectionLoaded:
      RebuildPlacedList();
      break;
    case nAddedAsChild:
      if (auto* s = ObjectAs<TSelector>(static_cast<TObject*>(args.Other)); s && PageIndexOf(s) >= 0) RefreshPalette();
      break;
    default:
      break;
  }
}

void TSelectorDesign::PagesChanged() const {
  if (OnPagesChanged) OnPagesChanged();
}

void TSelectorDesign::PaletteChanged() const {
  if (OnPaletteChanged) OnPaletteChanged();
}

void TSelectorDesign::StateChanged() const {
  if (OnStateChanged) OnStateChanged();
}

}  // namespace vq
