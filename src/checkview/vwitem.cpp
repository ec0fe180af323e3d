#include "checkview/vwitem.h"

#include <algorithm>
#include <map>

#include "cashscreen/gfonts.h"
#include "check/checkitem.h"
#include "checkview/checkview.h"
#include "checkview/formatpanel.h"
#include "rtl/variant.h"

namespace vq {

namespace {

struct TVwRegistry {
  std::unique_ptr<TStringList> Names;
  std::map<TClass, std::unique_ptr<TVwItem>> Instances;
  // The winning view-item class per item class (every Suitable is a class test).
  std::map<TClass, TClass> Winner;
};

TVwRegistry& Registry() {
  static TVwRegistry r;
  return r;
}

TVwItem* Instance(TClass cls) {
  auto& slot = Registry().Instances[cls];
  if (!slot) slot.reset(static_cast<TVwItem*>(cls->Create().release()));
  return slot.get();
}

}  // namespace

void RegisterVwItemClasses(std::initializer_list<TClass> classes) {
  TVwRegistry& r = Registry();
  if (!r.Names) {
    r.Names = std::make_unique<TStringList>();
    r.Names->SetSorted(true);
    r.Names->SetDuplicates(dupIgnore);
  }
  for (TClass cls : classes) {
    r.Names->Add(cls->ClassName());
    RegisterClass(cls);
  }
  r.Winner.clear();
}

std::vector<std::string> VwItemClassNames() {
  std::vector<std::string> names;
  if (const auto& list = Registry().Names)
    for (int i = 0; i < list->Count(); ++i) names.push_back(list->Strings(i));
  return names;
}

TVwItem* GetVwItemForCheckItem(std::int32_t FormatKey, TObject* Item, TCheckView* View) {
  if (!Item) AssertFailed("No item to view", "vq7vcl/CheckCmp", 0);
  try {
    TVwRegistry& r = Registry();
    if (!r.Names) return nullptr;
    TClass itemClass = Item->ClassType();
    auto known = r.Winner.find(itemClass);
    TClass winner = nullptr;
    if (known != r.Winner.end()) {
      winner = known->second;
    } else {
      for (int i = 0; i < r.Names->Count() && !winner; ++i) {
        TClass cls = GetClass(r.Names->Strings(i));
        if (cls && Instance(cls)->Suitable(Item)) winner = cls;
      }
      r.Winner[itemClass] = winner;
    }
    if (!winner) return nullptr;
    TVwItem* vw = Instance(winner);
#ifndef NDEBUG
    // The instance is shared: rebinding it while it lays out or paints is a fault of the caller.
    if (vw->busy_ > 0 && vw->Item != Item) AssertFailed("A view item was rebound while in use", "vq7vcl/CheckCmp", 0);
#endif
    vw->Format = View ? View->FormatPanel() : SharedFormats().GetByKey(FormatKey);
    vw->View = View;
    vw->SetItem(Item);
    if (TLineFormat* line = vw->GetLineFormat()) {
      line->SetCheckItem(Item);
      line->SetVwItem(vw);
    }
    return vw;
  } catch (const Exception&) {
    return nullptr;
  }
}

void FreeVwItemRegistry() {
  FreeSharedFormats();
  TVwRegistry& r = Registry();
  r.Instances.clear();
  r.Winner.clear();
  r.Names.reset();
}

bool IsLineShown(TLineFormat* line) { return line && line->Visible() && line->Enabled(); }

bool IsItemShown(TVwItem* vw, TObject* obj) {
  bool suitable = vw->IsVisible();
  if (suitable && vw->View) {
    TCheckView* view = vw->View;
    if (view->OnSuitableObject) view->OnSuitableObject(view, obj, suitable);
    if (suitable && view->OnSuitableObjectScript) view->OnSuitableObjectScript(view, obj, suitable);
  }
  return suitable;
}

bool HasVisibleSubItems(TVwItem* owner, TDrawItemList* list) {
  const std::int32_t key = owner->FormatKey();
  for (int i = 0; i < list->Count(); ++i)
    if (TDrawItem* sub = list->Items(i))
      if (TVwItem* vw = GetVwItemForCheckItem(key, sub, owner->View); vw && vw->IsVisible()) return true;
  return false;
}

// --- TVwItem

TVwItem::TVwItem() {
  ExcludedFields.SetSorted(true);
  ExcludedFields.SetDuplicates(dupIgnore);
  ExcludedFields.SetCaseSensitive(false);
  Exclude({"State", "UNI"});
}

TVwItem::~TVwItem() = default;

void TVwItem::Exclude(std::initializer_list<const char*> names) {
  for (const char* n : names) ExcludedFields.Add(n);
}

std::int32_t TVwItem::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

std::uint8_t TVwItem::GetCharSet(const std::string&) { return ProgramCharSet(); }

void TVwItem::SetItem(TObject* item) {
  Item = item;
  ColorsStale = true;
}

std::int32_t TVwItem::FormatKey() const { return Format ? Format->FormatKey : 0; }

TLineFormat* TVwItem::GetLineFormat() { return Format ? Format->GetLine(GetLineNo()) : nullptr; }

bool TVwItem::HasLine(int no) const { return Format && Format->GetLine(no); }

bool TVwItem::LineHasElements(int no) const {
  TLineFormat* line = Format ? Format->GetLine(no) : nullptr;
  return line && !line->Children().empty();
}

void TVwItem::SchemeColors(bool Selected, TVwColors& Colors) {
  if (!Format) AssertFailed("A view item without a format", "vq7vcl/CheckCmp", 0);
  auto* drawn = ObjectAs<TDrawItem>(Item);
  const TDrawItemState state = drawn ? drawn->GetState() : disNone;
  TColorScheme* scheme = Format->ColorScheme();
  switch (state) {
    case disLocked:
    case disDeleted:
      scheme = Format->DeletedScheme();
      break;
    case disFixed:
      scheme = Format->FixedScheme();
      break;
    case disPrinted:
      scheme = Format->PrintedScheme();
      break;
    case disPartClosed:
    case disClosed:
      scheme = Format->ClosedScheme();
      break;
    default:
      break;
  }
  Colors.Color = Selected ? scheme->SelColor.Value() : scheme->Color.Value();
  Colors.FontColor = Selected ? scheme->SelFontColor.Value() : scheme->FontColor.Value();
}

void TVwItem::GetColors(const std::string&, bool Selected, TVwColors& Colors) {
  // The pair is kept per binding and selection.
  if (!ColorsStale && cachedSelected_ == Selected) {
    Colors = {CachedColor, CachedFontColor};
    return;
  }
  SchemeColors(Selected, Colors);
  if (TLineFormat* line = GetLineFormat(); line && line->WoScheme()) Colors.Color = line->ColorValue();
  if (View && View->OnGetColors) {
    TColor color = static_cast<TColor>(Colors.Color), font = static_cast<TColor>(Colors.FontColor);
    View->OnGetColors(View, Item, Selected, color, font);
    Colors = {static_cast<std::int32_t>(color), static_cast<std::int32_t>(font)};
  }
  CachedColor = Colors.Color;
  CachedFontColor = Colors.FontColor;
  cachedSelected_ = Selected;
  ColorsStale = false;
}

bool TVwItem::IsFieldAllowed(const std::string& FieldName) { return ExcludedFields.IndexOf(FieldName) < 0; }

const TPropInfo* TVwItem::GetPropInfo(TObject* Instance, const std::string& Name, TTypeKinds Kinds) {
  if (!Instance) return nullptr;
  const TPropInfo* p = Instance->ClassType()->FindProperty(Name);
  return p && Kinds.Contains(p->Kind) ? p : nullptr;
}

void TVwItem::GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) {
  Text.clear();
  const TPropInfo* p = Instance ? Instance->ClassType()->FindProperty(Name) : nullptr;
  if (!p) return;
  switch (p->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
      Text = std::to_string(GetOrdProp(Instance, p));
      break;
    case tkInt64:
      Text = std::to_string(GetInt64Prop(Instance, p));
      break;
    case tkFloat:
      Text = FloatToStr(GetFloatProp(Instance, p));
      break;
    case tkString:
    case tkLString:
    case tkWString:
      GetStrProp(Instance, p, Text);
      break;
    case tkSet:
      Text = GetSetProp(Instance, p, true);
      break;
    case tkVariant: {
      Variant v;
      GetVariantProp(Instance, p, v);
      Text = VarToStr(v);
      break;
    }
    default:
      break;
  }
}

void TVwItem::GetChildLists(std::vector<TDrawItemList*>& lists) {
  lists.clear();
  if (auto* drawn = ObjectAs<TDrawItem>(Item)) lists = drawn->SubLists();
}

void TVwItem::AddRow(TLineFormat* line, TVisualComponent* Canvas) {
  if (IsLineShown(line)) PosY += line->CalcHeight(Canvas);
  RowX = 0;
}

std::int32_t TVwItem::RowWidth(TCycleFormat* cycle, TVisualComponent* Canvas) const {
  std::int32_t shift = 0, width = 0;
  for (TxFormat* child : cycle->Children()) {
    if (!child->Enabled()) continue;
    const std::int32_t calc = child->CalcWidth(Canvas);
    width = std::max(width, calc + RowX + child->Left() - shift);
    if (width > cycle->Width()) break;
    if (auto* field = ObjectAs<TFieldFormat>(child); field && field->AutoSize() == astPure)
      shift += field->Width() - calc;
  }
  return width;
}

namespace {

void SetLastRow(TObject* sub, bool value) {
  if (const TPropInfo* p = sub->ClassType()->FindProperty("IsLastRow"); p && p->Kind == tkEnumeration)
    SetOrdProp(sub, p, value ? 1 : 0);
}

bool HasLastRow(TObject* sub) { return sub->ClassType()->FindProperty("IsLastRow") != nullptr; }

// Marks a view item as in use while it lays out or paints.
struct TInUse {
  explicit TInUse(int& n) : n_(n) { ++n_; }
  ~TInUse() { --n_; }
  int& n_;
};

}  // namespace

void TVwItem::Flow(TObject* sub, TVwItem* vw, TLineFormat* line, bool last, TVisualComponent* Canvas,
                   std::vector<TObject*>& lastRow) {
  if (!vw || !IsItemShown(vw, sub) || !IsLineShown(line)) return;
  if (HasLastRow(sub)) {
    if (RowX == 0) lastRow.clear();
    lastRow.push_back(sub);
    SetLastRow(sub, false);
  }
  TCycleFormat* cycle = line->Cycle();
  if (!cycle) {
    AddRow(line, Canvas);
    return;
  }
  const std::int32_t width = RowWidth(cycle, Canvas);
  if (width > cycle->Width()) {
    const bool rowOpen = RowX != 0;
    AddRow(line, Canvas);
    if (rowOpen) Flow(sub, vw, line, last, Canvas, lastRow);
  } else if (!last) {
    RowX = width;
  } else {
    AddRow(line, Canvas);
  }
}

void TVwItem::LayOutList(TDrawItemList* list, TVisualComponent* Canvas, std::vector<TObject*>& lastRow) {
  TLineFormat* previous = nullptr;
  const std::int32_t key = FormatKey();
  const int count = list->Count();
  for (int i = 0; i < count; ++i) {
    TDrawItem* sub = list->Items(i);
    if (!sub || !IsItemShown(this, sub)) continue;
    TVwItem* vw = GetVwItemForCheckItem(key, sub, View);
    if (!vw) continue;
    TLineFormat* line = vw->GetLineFormat();
    if (line == previous || !previous || (line && line->Cycle() && previous->Cycle())) {
      Flow(sub, vw, line, i == count - 1, Canvas, lastRow);
    } else {
      if (RowX > 0) AddRow(previous, Canvas);
      AddRow(line, Canvas);
    }
    previous = line;
  }
}

std::int32_t TVwItem::CalcHeight(TVisualComponent* Canvas) {
  TInUse inUse(busy_);
  PosY = 0;
  RowX = 0;
  TLineFormat* own = GetLineFormat();
  if (!IsLineShown(own)) return 0;
  own->SetCheckItem(Item);
  own->SetVwItem(this);
  if (IsItemShown(this, Item)) AddRow(own, Canvas);
  std::vector<TDrawItemList*> lists;
  GetChildLists(lists);
  std::vector<TObject*> lastRow;
  TDrawItemList* firstShown = nullptr;
  for (TDrawItemList* list : lists)
    if (HasVisibleSubItems(this, list)) {
      if (!firstShown && list->Count() > 0) firstShown = list;
      LayOutList(list, Canvas, lastRow);
    }
  for (TObject* sub : lastRow) SetLastRow(sub, true);
  if (firstShown && Format->HasPostLine()) AddRow(Format->GetLine(10), Canvas);
  return PosY;
}

void TVwItem::PaintSub(TObject* sub, TVwItem* vw, TLineFormat* line, bool last, std::int32_t Left, bool Selected,
                       TVisualComponent* Canvas) {
  if (!IsLineShown(line)) return;
  TCycleFormat* cycle = line->Cycle();
  if (!cycle && RowX > 0) AddRow(line, Canvas);
  if (RowX == 0) line->PaintTo(Canvas, Selected, Left, PosY);
  if (!cycle) {
    AddRow(line, Canvas);
    return;
  }
  Canvas->ClipToRect(Left + cycle->Left(), PosY + cycle->Top(), cycle->Width(), cycle->Height());
  const std::int32_t width = RowWidth(cycle, Canvas);
  auto record = [&](std::int32_t left) {
    if (auto* drawn = ObjectAs<TDrawItem>(sub)) {
      drawn->PaintLeft = left;
      drawn->PaintTop = PosY;
      drawn->PaintBottom = PosY + cycle->Height();
      drawn->PaintRight = left + cycle->CalcWidth(Canvas);
    }
  };
  if (width > cycle->Width() && RowX != 0) {
    AddRow(line, Canvas);
    PaintSub(sub, vw, line, last, Left, Selected, Canvas);
  } else if (width > cycle->Width()) {
    cycle->PaintTo(Canvas, Selected, Left + cycle->Left(), PosY);
    record(Left + cycle->Left());
    AddRow(line, Canvas);
  } else {
    cycle->PaintTo(Canvas, Selected, Left + RowX + cycle->Left(), PosY);
    record(Left + RowX + cycle->Left());
    RowX = width;
    if (last) AddRow(line, Canvas);
  }
}

void TVwItem::PaintList(TDrawItemList* list, std::int32_t Left, bool Selected, TVisualComponent* Canvas) {
  TLineFormat* previous = nullptr;
  const std::int32_t key = FormatKey();
  const int count = list->Count();
  for (int i = 0; i < count; ++i) {
    TDrawItem* sub = list->Items(i);
    if (!sub) continue;
    TVwItem* vw = GetVwItemForCheckItem(key, sub, View);
    if (!vw || !IsItemShown(vw, sub)) continue;
    TLineFormat* line = vw->GetLineFormat();
    if (line != previous && RowX != 0 && previous && !(line && line->Cycle() && previous->Cycle()))
      AddRow(previous, Canvas);
    PaintSub(sub, vw, line, i == count - 1, Left, Selected, Canvas);
    previous = line;
  }
}

void TVwItem::Paint(std::int32_t Left, std::int32_t Top, std::int32_t, std::int32_t, bool Selected,
                    TVisualComponent* Canvas, std::int32_t Number) {
  TInUse inUse(busy_);
  TLineFormat* own = GetLineFormat();
  if (!IsLineShown(own)) return;
  auto* drawn = ObjectAs<TDrawItem>(Item);
  if (own->Numerate() && drawn) drawn->FNumber = Number;
  own->SetCheckItem(Item);
  own->SetVwItem(this);
  Canvas->ClipToClientRect();
  PosY = Top;
  RowX = 0;
  if (IsItemShown(this, Item)) {
    own->PaintTo(Canvas, Selected, Left, PosY);
    AddRow(own, Canvas);
  }
  RowX = 0;
  std::vector<TDrawItemList*> lists;
  GetChildLists(lists);
  for (TDrawItemList* list : lists)
    if (HasVisibleSubItems(this, list)) PaintList(list, Left, Selected, Canvas);
  if (!lists.empty() && Format->HasPostLine()) {
    TLineFormat* post = Format->GetLine(10);
    post->SetCheckItem(Item);
    post->SetVwItem(this);
    post->PaintTo(Canvas, Selected, Left, PosY);
  }
}

VQ_BEGIN_CLASS(TVwItem)
VQ_IMPLEMENTS(IVwItem);
VQ_END_CLASS

}  // namespace vq
