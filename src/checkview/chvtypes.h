// The view items of receipt lines and screen-list items, and the two check
// items that exist only in views: the empty line that fills a view under its
// last item and the caption line above its items.
#pragma once

#include <string>
#include <unordered_map>

#include "check/checkitem.h"
#include "checkview/vwitem.h"

namespace vq {

class TModiItems;

class TEmptyLine : public TCheckItem {
  VQ_OBJECT(TEmptyLine, TCheckItem)

 public:
  TEmptyLine() { PutState(disNone); }
  std::string SeatName;
};

class TCaptionLine : public TCheckItem {
  VQ_OBJECT(TCaptionLine, TCheckItem)

 public:
  std::string Caption;
};

// The base of the view items of check items: more excluded fields, the
// alternative character set for seat names and readable colours.
class TVwCheckItem : public TVwItem {
  VQ_OBJECT(TVwCheckItem, TVwItem)

 public:
  TVwCheckItem();
  std::uint8_t GetCharSet(const std::string& FieldName) override;
  // Equal background and text become black text (white on black).
  void GetColors(const std::string& FieldName, bool Selected, TVwColors& Colors) override;
};

class TVwEmptyLine : public TVwCheckItem {
  VQ_OBJECT(TVwEmptyLine, TVwCheckItem)

 public:
  TVwEmptyLine();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

class TVwCaptionLine : public TVwItem {
  VQ_OBJECT(TVwCaptionLine, TVwItem)

 public:
  TVwCaptionLine();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

class TVwSession : public TVwCheckItem {
  VQ_OBJECT(TVwSession, TVwCheckItem)

 public:
  TVwSession();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

class TVwPayLine : public TVwCheckItem {
  VQ_OBJECT(TVwPayLine, TVwCheckItem)

 public:
  TVwPayLine();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
  bool IsVisible() override;
  bool IsFieldAllowed(const std::string& FieldName) override;
};

class TVwCurrLine : public TVwPayLine {
  VQ_OBJECT(TVwCurrLine, TVwPayLine)

 public:
  TVwCurrLine();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
  std::uint8_t GetCharSet(const std::string& FieldName) override;
  void GetColors(const std::string& FieldName, bool Selected, TVwColors& Colors) override;
  bool IsVisible() override;
};

// Sub-items of a dish never show as selected.
class TVwDishSubItem : public TVwCheckItem {
  VQ_OBJECT(TVwDishSubItem, TVwCheckItem)

 public:
  TVwDishSubItem();
  void GetColors(const std::string& FieldName, bool Selected, TVwColors& Colors) override;
};

class TVwModiItem : public TVwDishSubItem {
  VQ_OBJECT(TVwModiItem, TVwDishSubItem)

 public:
  TVwModiItem();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
  bool IsVisible() override;
  std::uint8_t GetCharSet(const std::string& FieldName) override;
};

class TVwVoidItem : public TVwDishSubItem {
  VQ_OBJECT(TVwVoidItem, TVwDishSubItem)

 public:
  TVwVoidItem();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
  bool IsVisible() override;
};

class TVwDiscountItem : public TVwDishSubItem {
  VQ_OBJECT(TVwDiscountItem, TVwDishSubItem)

 public:
  TVwDiscountItem();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

class TVwConsumItem : public TVwDishSubItem {
  VQ_OBJECT(TVwConsumItem, TVwDishSubItem)

 public:
  TVwConsumItem();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

class TVwDish : public TVwCheckItem {
  VQ_OBJECT(TVwDish, TVwCheckItem)

 public:
  TVwDish();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
  // Binding a dish merges its modifiers into its display list.
  void SetItem(TObject* item) override;
  // The display modifiers in the place of Modifiers.
  void GetChildLists(std::vector<TDrawItemList*>& lists) override;

 private:
  // What the modifiers of each display list looked like when they were merged.
  std::unordered_map<const TModiItems*, std::uint64_t> merged_;
};

class TVwPortion : public TVwDish {
  VQ_OBJECT(TVwPortion, TVwDish)

 public:
  TVwPortion();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

class TVwPurchaseDish : public TVwDish {
  VQ_OBJECT(TVwPurchaseDish, TVwDish)

 public:
  TVwPurchaseDish();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

class TVwPrintCheckItem : public TVwCheckItem {
  VQ_OBJECT(TVwPrintCheckItem, TVwCheckItem)

 public:
  TVwPrintCheckItem();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
  void GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) override;
};

class TVwOrder : public TVwCheckItem {
  VQ_OBJECT(TVwOrder, TVwCheckItem)

 public:
  TVwOrder();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
  std::uint8_t GetCharSet(const std::string& FieldName) override;
  void GetColors(const std::string& FieldName, bool Selected, TVwColors& Colors) override;
  const TPropInfo* GetPropInfo(TObject* Instance, const std::string& Name, TTypeKinds Kinds) override;
  void GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) override;
};

class TVwDishRest : public TVwCheckItem {
  VQ_OBJECT(TVwDishRest, TVwCheckItem)

 public:
  TVwDishRest();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

class TVwMenuGroup : public TVwCheckItem {
  VQ_OBJECT(TVwMenuGroup, TVwCheckItem)

 public:
  TVwMenuGroup();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

class TVwBookItem : public TVwCheckItem {
  VQ_OBJECT(TVwBookItem, TVwCheckItem)

 public:
  TVwBookItem();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

// Registers the view-only check items and the view items above.
void RegisterCheckViewItems();

}  // namespace vq
