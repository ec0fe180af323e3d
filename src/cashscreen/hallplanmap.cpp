#include "cashscreen/hallplanmap.h"

#include <QByteArray>
#include <QImage>
#include <cassert>

#include "core/system/rpc.h"
#include "domain/halls/halls.h"
#include "domain/halls/imagelists.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/scopeguard.h"
#include "ui/shitem.h"

namespace vq {

namespace {

IPtr<tNewReusableBitmap> PictureFromBytes(const std::string& bytes) {
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) return {};
  IPtr<TReusableBitmap> picture(new TReusableBitmap);
  picture->GetBitmap()->SetImage(image);
  return IPtr<tNewReusableBitmap>(picture.Get());
}

// The first count characters of a UTF-8 text.
std::string CutCharacters(const std::string& text, int count) {
  size_t at = 0;
  for (int n = 0; at < text.size(); ++n) {
    if (n == count) return text.substr(0, at);
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text;
}

// The collection of a picture kind, loaded from the server while empty; null when it has no items.
TReferentCollection* PictureCollection(std::int32_t kind) {
  TReferentCollection* collection = CollectionByRefNo(PictureCollectionNumber(kind));
  if (!collection) return nullptr;
  if (collection->GetCount() == 0 && IsConnected(RefServerName))
    collection->LoadFromServer(false, "ImagesCollectionExists");
  return collection->GetCount() == 0 ? nullptr : collection;
}

}  // namespace

std::int32_t PictureCollectionNumber(std::int32_t kind) {
  if (kind == 0) return kImageNodesRefNo;
  if (kind >= 1 && kind <= 4) return kHallPlansRefNo;
  return 0;
}

std::int32_t HallPlanTypeOfKind(std::int32_t kind) {
  switch (kind) {
    case 1:
      return 0;
    case 3:
      return 2;
    case 4:
      return 3;
    default:
      return 1;
  }
}

void GetPicture(std::int32_t kind, std::int32_t ident, IPtr<tNewReusableBitmap>& picture) {
  picture = nullptr;
  if (kind == 5) {
    // Built-in pictures are numbered as negative indexes.
    if (ident > 0) GetResBitmap(false, -ident, picture);
    return;
  }
  // Nothing stores into the shared slots, so kind 6 has no picture; 250 to 255 mean none.
  if (kind < 0 || kind > 4) return;
  TReferentCollection* collection = PictureCollection(kind);
  if (!collection) return;
  TReferentItem* item = FindItem(collection, ident, false);
  if (kind == 0) {
    if (auto* node = ObjectAs<TImageNode>(item)) {
      picture = PictureFromBytes(node->GetPictureBytes());
    } else if (ident < 0) {
      GetResBitmap(false, ident, picture);
    }
    return;
  }
  auto* plan = ObjectAs<THallPlan>(item);
  if (!plan) return;
  plan->SetHPType(static_cast<THallPlanImageType>(HallPlanTypeOfKind(kind)));
  std::shared_ptr<IHallPlanBitmap> bitmap = plan->GetPicture();
  if (auto* bytes = dynamic_cast<THallPlanBytesBitmap*>(bitmap.get())) picture = PictureFromBytes(bytes->Bytes);
}

void SetGraphicFromPicture(std::int32_t kind, std::int32_t ident, IGraphicTarget& target) {
  IPtr<tNewReusableBitmap> picture;
  GetPictureHook(kind, ident, picture);
  if (!picture) return;
  if (PictureIsEmpty(picture.Get()))
    target.ClearGraphic();
  else
    target.SetGraphic(*picture);
}

TMapItemTextAlign MapAlignOfButtonStyle(TButtonStyle style) {
  switch (style) {
    case bsPictureTop:
      return mtaBottom;
    case bsPictureLeft:
      return mtaRight;
    case bsPictureRight:
      return mtaLeft;
    case bsPictureBottom:
      return mtaTop;
    default:
      return mtaCenter;
  }
}

void SetMapItemTouchZoneColor(TMapItem* item, Tvq7Table* table) {
  const bool synchronized = item->Synchronized();
  std::int32_t colour = static_cast<std::int32_t>(clNone);
  if (table->FBColor.Value() != clNoColor) {
    colour = table->FBColor.Value();
  } else if (THallPlan* plan = table->GetHallPlan(); plan && plan->FTZColor.Value() != clNoColor) {
    colour = plan->FTZColor.Value();
  }
  item->SetTouchZoneColor(screen::TColor(colour));
  item->SetSynchronized(synchronized);
}

void SyncMapItemFromTable(TMapItem* item, Tvq7Table* table, bool full) {
  if (full) {
    item->SetImageIndex(table->GetVisualType_Image().Value());
    item->SetText(table->FName.Value());
    item->SetFontColor(screen::TColor(table->GetTextColor().Value()));
    item->SetTextAlign(MapAlignOfButtonStyle(table->GetVisualFlags()));
  }
  SetMapItemTouchZoneColor(item, table);
  item->SetSynchronized(true);
}

void FillHallPlanItemFromTable(THallPlanItem* item, Tvq7Table* table) {
  item->FImageIndex = table->GetVisualType_Image().Value();
  item->FText = String40(CutCharacters(table->FName.Value(), 40));
  item->FFontColor = table->GetTextColor().Value();
  item->FTextAlign = static_cast<THallItemTextAlign>(MapAlignOfButtonStyle(table->GetVisualFlags()));
  item->FSynchronized = true;
}

void FillMapPanelFromHallPlan(TMapPanel* panel, THallPlan* plan, const std::function<bool(THallPlanItem*)>& filter) {
  panel->BeginUpdate();
  ScopeExit end([&] { panel->EndUpdate(); });
  panel->ClearItems();
  THallPlanItems* items = plan->GetItems();
  for (int i = 0; i < items->GetCount(); ++i) {
    THallPlanItem* source = items->At(i);
    if (filter && !filter(source)) continue;
    TMapItem* item = panel->AddItem(source->GetIdent());
    item->SetPosition(source->FLeft, source->FTop);
    item->SetFontType(static_cast<TFontType>(source->FFontType));
    item->SetTouchRange(source->FTouchRange);
    bool found = false;
    if (auto* table = ObjectAs<Tvq7Table>(TryFindItemByRefNo(kTablesRefNo, source->GetIdent(), found)))
      SyncMapItemFromTable(item, table, source->FSynchronized);
    item->SetSynchronized(source->FSynchronized);
    if (!source->FSynchronized) {
      item->SetImageIndex(source->FImageIndex);
      item->SetText(source->FText.Value());
      item->SetFontColor(screen::TColor(source->FFontColor));
      item->SetTextAlign(static_cast<TMapItemTextAlign>(source->FTextAlign));
    }
  }
}

void StoreMapPanelToHallPlan(THallPlan* plan, TMapPanel* panel) {
  assert(plan && panel);
  THallPlanItems* items = plan->GetItems();
  items->FreeAll();
  for (int i = 0; i < panel->GetItemCount(); ++i) {
    TMapItem* source = panel->GetItem(i);
    auto* item = static_cast<THallPlanItem*>(items->CreateItem(source->Ident()));
    if (!item) continue;
    item->FLeft = source->Left();
    item->FTop = source->Top();
    item->FImageIndex = source->ImageIndex();
    item->FText = String40(CutCharacters(source->Text(), 40));
    item->FTextAlign = static_cast<THallItemTextAlign>(source->TextAlign());
    item->FFontColor = source->FontColor().Value();
    item->FFontType = static_cast<std::int32_t>(source->FontType());
    item->FTouchRange = source->TouchRange();
    item->FSynchronized = source->Synchronized();
  }
}

bool IsSynchronizedProperty(std::string_view name) {
  return name == "ImageIndex" || name == "Text" || name == "FontColor" || name == "TextAlign";
}

void InstallPictureHooks() {
  GetPictureHook.Set([](std::int32_t kind, std::int32_t ident, IPtr<tNewReusableBitmap>& picture) {
    GetPicture(kind, ident, picture);
  });
  SetGraphicFromPictureHook.Set([](std::int32_t kind, std::int32_t ident, IGraphicTarget& target) {
    SetGraphicFromPicture(kind, ident, target);
  });
}

}  // namespace vq
