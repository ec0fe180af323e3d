// View items: the renderer of one kind of check item in a check view. For a
// bound item a view item names the line format that draws it, says whether it
// is shown and which fields a format may show, gives its colours, its height
// with all its sub-items, and paints it. The registry keeps one instance per
// view-item class and rebinds it to each item it is asked for: use a view
// item before asking for the next one of its class.
// GUI thread only: the registry and its instances are shared.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "checkview/checkfmt.h"
#include "rtl/stringlist.h"

namespace vq {

class TCheckView;
class TDfmFormat;
class TDrawItemList;

class TVwItem : public TPersistent, public IVwItem {
  VQ_OBJECT(TVwItem, TPersistent)

 public:
  TVwItem();
  ~TVwItem() override;

  TCheckView* View = nullptr;
  TObject* Item = nullptr;
  TStringList ExcludedFields;
  TDfmFormat* Format = nullptr;
  std::int32_t CachedColor = 0, CachedFontColor = 0;
  bool ColorsStale = true;
  std::int32_t RowX = 0;
  std::int32_t PosY = 0;

  virtual std::uint8_t GetLineNo() { return 0; }
  std::uint8_t GetCharSet(const std::string& FieldName) override;
  virtual void SetItem(TObject* item);
  void GetColors(const std::string& FieldName, bool Selected, TVwColors& Colors) override;
  bool IsFieldAllowed(const std::string& FieldName) override;
  // Asked of the class: whether it renders obj.
  virtual bool Suitable(TObject* obj) const { return false; }
  virtual bool IsVisible() { return true; }
  const TPropInfo* GetPropInfo(TObject* Instance, const std::string& Name, TTypeKinds Kinds) override;
  void GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) override;
  // Height of the bound item with its sub-items; lays out the sub-item rows.
  virtual std::int32_t CalcHeight(TVisualComponent* Canvas);
  // Paints the bound item and its sub-items at (Left, Top).
  virtual void Paint(std::int32_t Left, std::int32_t Top, std::int32_t Width, std::int32_t Height, bool Selected,
                     TVisualComponent* Canvas, std::int32_t Number);
  // The child lists laid out under the bound item (its registered sub-lists).
  virtual void GetChildLists(std::vector<TDrawItemList*>& lists);
  virtual bool OptionalQuery(TObject*) { return false; }
  virtual bool OptionalQueryEx(TObject*, TObject*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    return false;
  }

  // The line format that draws the bound item (nil without a format).
  TLineFormat* GetLineFormat();
  // The format key of the bound format (0 without one).
  std::int32_t FormatKey() const;
  // The format has a line with that number.
  bool HasLine(int no) const;
  // The format's line holds at least one element.
  bool LineHasElements(int no) const;

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return 1; }
  std::int32_t _Release() override { return 1; }

 protected:
  void Exclude(std::initializer_list<const char*> names);
  // The colours of the state's scheme before readability and view events.
  void SchemeColors(bool Selected, TVwColors& Colors);

 private:
  void AddRow(TLineFormat* line, TVisualComponent* Canvas);
  void LayOutList(TDrawItemList* list, TVisualComponent* Canvas, std::vector<TObject*>& lastRow);
  void Flow(TObject* sub, TVwItem* vw, TLineFormat* line, bool last, TVisualComponent* Canvas,
            std::vector<TObject*>& lastRow);
  void PaintList(TDrawItemList* list, std::int32_t Left, bool Selected, TVisualComponent* Canvas);
  void PaintSub(TObject* sub, TVwItem* vw, TLineFormat* line, bool last, std::int32_t Left, bool Selected,
                TVisualComponent* Canvas);
  std::int32_t RowWidth(TCycleFormat* cycle, TVisualComponent* Canvas) const;
  bool cachedSelected_ = false;
  int busy_ = 0;
  friend TVwItem* GetVwItemForCheckItem(std::int32_t, TObject*, TCheckView*);
};

using TVwItemClass = TClass;

// Whether the line format exists and is Visible and Enabled.
bool IsLineShown(TLineFormat* line);
// IsVisible of the view item, then the view's suitability events.
bool IsItemShown(TVwItem* vw, TObject* obj);
// At least one item of the list has a view item that is visible.
bool HasVisibleSubItems(TVwItem* owner, TDrawItemList* list);

// Adds view-item classes to the registry (kept in class-name order).
void RegisterVwItemClasses(std::initializer_list<TClass> classes);
// The view item bound to Item (the shared format of FormatKey when View is
// null), or null when no class renders it or binding fails. A null Item fails
// an assertion.
TVwItem* GetVwItemForCheckItem(std::int32_t FormatKey, TObject* Item, TCheckView* View);
// Frees the shared formats, every cached view item and the registry.
void FreeVwItemRegistry();
// The registered view-item class names, in lookup order.
std::vector<std::string> VwItemClassNames();

}  // namespace vq
