#include "designers/hallplan/hallplandesign.h"

#include <QBuffer>

#include "cashscreen/hallplanmap.h"
#include "core/data/lzw.h"
#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/halls/halls.h"
#include "kernel/taskkernel.h"
#include "refedit/wait/waitservices.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

tErrorDescr eHallPlanSave{.Code = 5113, .Raise = 1, .Format = "Hallplan save error"};

namespace {

constexpr const char* kPictureBlob = "HALLPLANIMAGE24";
constexpr std::int32_t kHallNoColour = static_cast<std::int32_t>(clNone);

class TReferenceHallPlanStore : public IHallPlanStore {
 public:
  std::string ReadBlob(THallPlan* plan, const std::string& name) override {
    std::string data;
    plan->GetServBLOB(nullptr, name, data);
    return data;
  }
  void BeginEdit(THallPlan* plan) override { plan->BeginEdit(); }
  void WriteBlob(THallPlan* plan, const std::string& name, const std::string& data) override {
    plan->SetBlobString(name, data);
  }
  void Post(THallPlan* plan) override { plan->Post(); }
  void Cancel(THallPlan* plan) override { plan->Cancel(); }
};

Tvq7Table* TableOf(std::int32_t ident) {
  bool found = false;
  return ObjectAs<Tvq7Table>(TryFindItemByRefNo(kTablesRefNo, ident, found));
}

bool IsActiveItem(TReferentItem* item) {
  auto* named = ObjectAs<TCustomNamedClassifierItem>(item);
  return named != nullptr && named->GetStatus() == rsActive;
}

}  // namespace

// The map panel's handlers need an object to be bound to.
struct THallPlanDesignEvents : TObject {
  THallPlanDesign* Design = nullptr;
  // The table's look without marking the item synchronised: the panel does
  // that after this handler, and marking it here would call back again.
  void Synchronize(TObject*, TMapItem* item) {
    Tvq7Table* table = TableOf(item->Ident());
    if (table == nullptr) return;
    item->SetImageIndex(table->GetVisualType_Image().Value());
    item->SetText(table->FName.Value());
    item->SetFontColor(screen::TColor(table->GetTextColor().Value()));
    item->SetTextAlign(MapAlignOfButtonStyle(table->GetVisualFlags()));
    SetMapItemTouchZoneColor(item, table);
  }
  void IsSynchronizing(TObject*, TMapItem*, const std::string& name, bool& synchronizing) {
    synchronizing = IsSynchronizedProperty(name);
  }
  void Moved(TObject*, TMapItem*) {
    if (Design->OnItemMoved) Design->OnItemMoved();
    Design->SetModified();
  }
  void Selected(TObject*, TMapItem*) {
    if (Design->OnStateChanged) Design->OnStateChanged();
  }
  // Table pictures come from the program's image provider (picture type 0).
  void GetImage(TObject*, std::int32_t index, TBMP* image) {
    IPtr<tNewReusableBitmap> picture;
    ImageProvider(0, index, picture);
    if (QImage shown = PictureImage(picture.Get()); !shown.isNull()) image->SetImage(shown);
  }
};

namespace {
THallPlanDesignEvents& EventsOf(std::unique_ptr<TObject>& holder) {
  return static_cast<THallPlanDesignEvents&>(*holder);
}
}  // namespace

std::unique_ptr<IHallPlanStore> NewReferenceHallPlanStore() { return std::make_unique<TReferenceHallPlanStore>(); }

std::string HallPlanPictureBytes(const QImage& image) {
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}

QImage HallPlanPictureFromBytes(const std::string& bytes) {
  if (bytes.empty()) return {};
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "BMP");
}

THallPlanDesign::THallPlanDesign(std::unique_ptr<IHallPlanStore> store)
    : store_(std::move(store)),
      ownPanel_(std::make_unique<THallPlanMapPanel>()),
      panel_(ownPanel_.get()),
      events_(new THallPlanDesignEvents) {
  auto& events = EventsOf(events_);
  events.Design = this;
  panel_->SetDragMode(dmAutomatic);
  panel_->OnSynchronize = MethodOf<&THallPlanDesignEvents::Synchronize>(&events);
  panel_->OnIsSynchronizing = MethodOf<&THallPlanDesignEvents::IsSynchronizing>(&events);
  panel_->OnItemMoved = MethodOf<&THallPlanDesignEvents::Moved>(&events);
  panel_->SetOnGetImage(MethodOf<&THallPlanDesignEvents::GetImage>(&events));
  panel_->OnSelectItem = MethodOf<&THallPlanDesignEvents::Selected>(&events);
  if (THallPlanNotifier* notifier = HallPlanNotifier())
    notifier->AddListener(this, [this](const THallPlanEvent& event) { HallEventReceived(event); });
}

THallPlanDesign::~THallPlanDesign() {
  if (THallPlanNotifier* notifier = HallPlanNotifier()) notifier->RemoveListeners(this);
  // A panel handed on outlives the handlers' object.
  panel_->OnSynchronize = {};
  panel_->OnIsSynchronizing = {};
  panel_->OnItemMoved = {};
  panel_->OnGetImage = {};
  panel_->OnSelectItem = {};
}

std::string THallPlanDesign::Caption() const {
  if (plan_ == nullptr) return {};
  return Format(Translate("Hall '%s'"), {plan_->FName.Value()});
}

void THallPlanDesign::SetPlan(THallPlan* plan) {
  if (plan == nullptr || plan == plan_) return;
  plan_ = plan;
  pictureChanged_ = false;
  LoadPlan(true);
}

void THallPlanDesign::LoadPlan(bool readText) {
  if (plan_ == nullptr) return;
  panel_->SetVisible(false);
  if (readText || dfm_.empty()) ReadText();
  panel_->LoadFromString(dfm_);
  // A picture that does not unpack (logged) or decode leaves the one of the stream.
  if (const std::string packed = store_->ReadBlob(plan_, kPictureBlob); !packed.empty()) {
    if (QImage image = HallPlanPictureFromBytes(THallPlan::UnpackBlob(kPictureBlob, packed)); !image.isNull())
      SetPicture(image);
  }
  pictureKey_ = PictureKey();
  panel_->ClearChildren();
  FillMapPanelFromHallPlan(panel_, plan_, nullptr);
  if (panel_->ColorValue() == kHallNoColour) panel_->SetColor(0);
  panel_->SetVisible(true);
  modified_ = false;
  Changed();
  PaletteChanged();
}

void THallPlanDesign::ReadText() {
  RunWithWaitWindow([this] { dfm_ = store_->ReadBlob(plan_, THallPlan::kDFMBlob); }, "Loading hall plan...", {});
}

void THallPlanDesign::WritePlan() {
  store_->BeginEdit(plan_);
  // Whatever ends the save early cancels the edit.
  ScopeFail cancel([this] { store_->Cancel(plan_); });
  try {
    // The picture has a blob of its own: the text is written without it.
    std::unique_ptr<TBMP> picture;
    // No own picture while the panel shows a shared image.
    const bool ownPicture = panel_->Picture() != nullptr;
    if (TBMP* shown = panel_->Picture(); shown != nullptr && !shown->Empty()) {
      picture = std::make_unique<TBMP>();
      picture->Assign(shown);
    }
    panel_->SetPicture(nullptr);
    panel_->SetTransparent(false);
    panel_->SetHorAlign(thLeft);
    panel_->SetVerAlign(tvTop);
    const std::string text = panel_->SaveToString();
    panel_->SetPicture(picture.get());
    const bool textChanged = text != dfm_;
    if (textChanged) store_->WriteBlob(plan_, THallPlan::kDFMBlob, text);
    StoreMapPanelToHallPlan(plan_, panel_);
    if (pictureChanged_ && ownPicture) {
      // A cleared background is stored empty, so it does not come back.
      std::string packed;
      if (picture) LZWCompressBytes(HallPlanPictureBytes(picture->Image()), packed);
      store_->WriteBlob(plan_, kPictureBlob, packed);
    }
    pictureKey_ = PictureKey();
    store_->Post(plan_);
    if (textChanged) dfm_ = text;
  } catch (const TTaskTerminate&) {
    throw;
  } catch (const Exception&) {
    // A failed save is reported as the save error (5113).
    ProcessErrorDescrNoArgs(eHallPlanSave);
  }
}

bool THallPlanDesign::SavePlan() {
  if (!modified_ || plan_ == nullptr) return true;
  try {
    RestoreOnExit<bool> saving(saving_, true);
    RunWithWaitWindow([this] { WritePlan(); }, "Saving hall plan...", {});
  } catch (const Exception& e) {
    panel_->CancelDrag();
    if (Ask && Ask(e.Message() + "\n" + Translate("Undo changes and continue?"))) {
      LoadPlan(false);
      return true;
    }
    return false;
  }
  modified_ = false;
  Changed();
  return true;
}

void THallPlanDesign::SetModified() {
  if (const std::int64_t key = PictureKey(); key != pictureKey_) {
    pictureChanged_ = true;
    pictureKey_ = key;
  }
  modified_ = true;
  if (panel_->ColorValue() == kHallNoColour) panel_->SetColor(0);
  Changed();
}

void THallPlanDesign::SetPicture(const QImage& image) {
  TBMP bitmap;
  bitmap.SetImage(image);
  panel_->SetPicture(&bitmap);
  pictureChanged_ = true;
  pictureKey_ = PictureKey();
}

std::int64_t THallPlanDesign::PictureKey() const {
  const TBMP* picture = panel_->Picture();
  if (picture == nullptr) return -1;
  return picture->Empty() ? 0 : picture->Image().cacheKey();
}

bool THallPlanDesign::OnMap(std::int32_t ident) const {
  for (int i = 0; i < panel_->GetItemCount(); ++i)
    if (panel_->GetItem(i)->Ident() == ident) return true;
  return false;
}

bool THallPlanDesign::IsPlaceable(TReferentItem* item) const {
  auto* table = ObjectAs<Tvq7Table>(item);
  return plan_ != nullptr && table != nullptr && IsActiveItem(table) && table->FHall.Value() == plan_->GetIdent() &&
         !OnMap(table->GetIdent());
}

std::vector<Tvq7Table*> THallPlanDesign::PaletteTables() const {
  std::vector<Tvq7Table*> result;
  TReferentCollection* tables = CollectionByRefNo(kTablesRefNo);
  if (plan_ == nullptr || tables == nullptr) return result;
  std::vector<Tvq7Table*> candidates;
  for (int i = 0; i < tables->GetCount(); ++i)
    if (auto* table = ObjectAs<Tvq7Table>(tables->Item(i)); table && IsPlaceable(table)) candidates.push_back(table);
  // Grouped as the palette pages show them: active groups in their order, then the rest.
  if (TReferentCollection* groups = CollectionByRefNo(kTableGroupsRefNo)) {
    for (int g = 0; g < groups->GetCount(); ++g) {
      TReferentItem* group = groups->Item(g);
      if (!IsActiveItem(group)) continue;
      for (Tvq7Table*& table : candidates)
        if (table != nullptr && table->FTableGroup.Value() == group->GetIdent()) {
          result.push_back(table);
          table = nullptr;
        }
    }
  }
  for (Tvq7Table* table : candidates)
    if (table != nullptr) result.push_back(table);
  return result;
}

namespace {

// The active table group the item's parent link names; null for none.
TReferentItem* ActiveGroup(std::int32_t ident) {
  if (ident == 0) return nullptr;
  TReferentItem* group = FindItemByRefNo(kTableGroupsRefNo, ident, false);
  return group != nullptr && IsActiveItem(group) ? group : nullptr;
}

std::int32_t ParentGroupIdent(TReferentItem* group) {
  auto* classifier = ObjectAs<TClassifier>(group->GetCollection());
  TClassifierItem* parent = classifier != nullptr ? classifier->GetParentItem(group) : nullptr;
  return parent != nullptr ? parent->GetIdent() : 0;
}

}  // namespace

std::vector<TReferentItem*> THallPlanDesign::PaletteChildren(TReferentItem* node) const {
  std::vector<TReferentItem*> result;
  const std::vector<Tvq7Table*> tables = PaletteTables();
  TReferentCollection* groups = CollectionByRefNo(kTableGroupsRefNo);
  const std::int32_t nodeIdent = node != nullptr ? node->GetIdent() : 0;
  // The level's own group of an item: the nearest active one above it.
  const auto levelOf = [](std::int32_t ident) -> std::int32_t {
    TReferentItem* group = ActiveGroup(ident);
    return group != nullptr ? group->GetIdent() : 0;
  };
  const auto below = [&](TReferentItem* group) {
    // Some table to place has this group on its chain of active groups.
    for (Tvq7Table* table : tables)
      for (std::int32_t g = levelOf(table->FTableGroup.Value()), depth = 0; g != 0 && depth < 64; ++depth) {
        if (g == group->GetIdent()) return true;
        g = levelOf(ParentGroupIdent(FindItemByRefNo(kTableGroupsRefNo, g, false)));
      }
    return false;
  };
  if (groups != nullptr)
    for (int i = 0; i < groups->GetCount(); ++i) {
      TReferentItem* group = groups->Item(i);
      if (IsActiveItem(group) && levelOf(ParentGroupIdent(group)) == nodeIdent && below(group)) result.push_back(group);
    }
  for (Tvq7Table* table : tables)
    if (levelOf(table->FTableGroup.Value()) == nodeIdent) result.push_back(table);
  return result;
}

bool THallPlanDesign::AcceptsDrop(const std::vector<TReferentItem*>& items) const {
  return items.size() == 1 && IsPlaceable(items.front());
}

TMapItem* THallPlanDesign::PlaceTable(Tvq7Table* table, std::int32_t x, std::int32_t y) {
  if (!IsPlaceable(table)) return nullptr;
  TMapItem* item = nullptr;
  {
    panel_->BeginUpdate();
    ScopeExit end([&] { panel_->EndUpdate(); });
    item = panel_->AddItem(table->GetIdent());
    SetModified();
    item->SetPosition(x, y);
    SyncMapItemFromTable(item, table, true);
  }
  PaletteChanged();
  return item;
}

void THallPlanDesign::DeleteItem(TMapItem* item) {
  if (item == nullptr) return;
  delete item;
  SetModified();
  PaletteChanged();
}

void THallPlanDesign::ClearAll() {
  if (panel_->GetItemCount() == 0) return;
  panel_->ClearItems();
  SetModified();
  PaletteChanged();
}

void THallPlanDesign::FreeItemsOf(std::int32_t ident) {
  for (int i = panel_->GetItemCount() - 1; i >= 0; --i)
    if (panel_->GetItem(i)->Ident() == ident) delete panel_->GetItem(i);
}

void THallPlanDesign::HallEventReceived(const THallPlanEvent& event) {
  if (plan_ == nullptr) return;
  switch (event.ObjectKind) {
    case 1: {  // a table
      auto* table = ObjectAs<Tvq7Table>(event.Item);
      if (event.ChangeType == nUpdated && table && table->FHall.Value() == plan_->GetIdent()) {
        for (int i = 0; i < panel_->GetItemCount(); ++i)
          if (TMapItem* item = panel_->GetItem(i); item->Ident() == event.Ident && item->Synchronized())
            SyncMapItemFromTable(item, table, true);
        PaletteChanged();
      } else if (event.ChangeType == nDeleted) {
        FreeItemsOf(event.Ident);
        PaletteChanged();
      } else if (event.ChangeType == nAddedAsChild) {
        if (auto* other = ObjectAs<THallPlan>(event.Other); other && other != plan_) FreeItemsOf(event.Ident);
        if (ObjectAs<TServingPosition>(event.Other) && table) {
          for (int i = 0; i < panel_->GetItemCount(); ++i)
            if (panel_->GetItem(i)->Ident() == event.Ident) SetMapItemTouchZoneColor(panel_->GetItem(i), table);
        } else {
          PaletteChanged();
        }
      }
      break;
    }
    case 2:  // a serving position's colour
      if (event.ChangeType != nUpdated) break;
      for (int i = 0; i < panel_->GetItemCount(); ++i) {
        TMapItem* item = panel_->GetItem(i);
        if (Tvq7Table* table = TableOf(item->Ident()); table && table->FServingPosition.Value() == event.Ident)
          SetMapItemTouchZoneColor(item, table);
      }
      break;
    case 3:  // a picture: the items showing it fetch it again
      if (event.ChangeType != nUpdated) break;
      for (int i = 0; i < panel_->GetItemCount(); ++i)
        if (TMapItem* item = panel_->GetItem(i); item->ImageIndex() == event.Ident) item->Recalc();
      panel_->InvalidateLayout(false);
      break;
    case 0:  // the plan's own blobs
      if ((event.ChangeType != nUpdated && event.ChangeType != nBlobChanged) || event.Origin != 1 ||
          event.Ident != plan_->GetIdent())
        break;
      // While the plan saves, what comes in is the echo of an earlier save
      // of this designer, and the save writes its own state over it: no
      // question then (it would wait for the window that waits for the save).
      if (saving_) break;
      if (event.ChangeType == nBlobChanged) ReadText();
      if (!modified_) {
        LoadPlan(false);
      } else if (!asking_) {
        asking_ = true;
        ScopeExit done([&] { asking_ = false; });
        const std::string question = Format(
            Translate("Hall Plan '%s' was changed by another user. Do you want to discard you changes and reload the "
                      "hall plan?"),
            {plan_->FName.Value()});
        if (Ask && Ask(question)) LoadPlan(false);
      }
      break;
    default:
      break;
  }
}

void THallPlanDesign::Changed() const {
  if (OnStateChanged) OnStateChanged();
}

void THallPlanDesign::PaletteChanged() const {
  if (OnPaletteChanged) OnPaletteChanged();
}

}  // namespace vq
