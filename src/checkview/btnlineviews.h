// The view items of the button lines of cash-station panels: which line
// format of a panel's format draws each button and which of its fields a
// format may not show. GUI thread only, as every view item.
#pragma once

#include <cstdint>
#include <string>

#include "checkview/chvtypes.h"

namespace vq {

class TVwCheckBtnLine : public TVwCheckItem {
  VQ_OBJECT(TVwCheckBtnLine, TVwCheckItem)

 public:
  TVwCheckBtnLine();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override { return 1; }
  // Test runs compare screens: the receipt number and order name are fixed.
  void GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) override;
};

class TVwPayBtnLine : public TVwCheckItem {
  VQ_OBJECT(TVwPayBtnLine, TVwCheckItem)

 public:
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override { return 1; }
  std::uint8_t GetCharSet(const std::string& FieldName) override;
};

class TVwVisitLine : public TVwCheckItem {
  VQ_OBJECT(TVwVisitLine, TVwCheckItem)

 public:
  TVwVisitLine();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override { return 1; }
  std::uint8_t GetCharSet(const std::string& FieldName) override;
};

// A field whose name holds "gen" shows the custom property named after it
// of the line's order, as a text; without one, the field's own name.
class TVwTariffBtnLine : public TVwCheckItem {
  VQ_OBJECT(TVwTariffBtnLine, TVwCheckItem)

 public:
  TVwTariffBtnLine();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override { return 1; }
  const TPropInfo* GetPropInfo(TObject* Instance, const std::string& Name, TTypeKinds Kinds) override;
  void GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) override;
};

// Line 4 for a finished order (when the format draws that line); else by
// how long the order is past its nominal time against the thresholds of
// system parameters 228 (line 1 up to it, 2 beyond) and 229 (3 beyond it).
class TVwOrderControlBtnLine : public TVwCheckItem {
  VQ_OBJECT(TVwOrderControlBtnLine, TVwCheckItem)

 public:
  TVwOrderControlBtnLine();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

// The coupon's type chooses the line; a format without that line draws the
// button with its first line.
class TVwCouponBtnLine : public TVwCheckItem {
  VQ_OBJECT(TVwCouponBtnLine, TVwCheckItem)

 public:
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
};

class TVwInventoryLine : public TVwCheckItem {
  VQ_OBJECT(TVwInventoryLine, TVwCheckItem)

 public:
  TVwInventoryLine();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override { return 2; }
};

// Line 2 for a menu item with a rest text when the format's line 2 draws
// something, else 1. Fields the button line lacks are read on its menu item
// (a property path from it).
class TVwMenuItem : public TVwCheckItem {
  VQ_OBJECT(TVwMenuItem, TVwCheckItem)

 public:
  TVwMenuItem();
  bool Suitable(TObject* obj) const override;
  std::uint8_t GetLineNo() override;
  // The line's property, else the menu item's.
  const TPropInfo* GetPropInfo(TObject* Instance, const std::string& Name, TTypeKinds Kinds) override;
  void GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) override;
};

// Registers the view items above.
void RegisterButtonLineViewItems();

}  // namespace vq
