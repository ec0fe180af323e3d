// Classes with published properties for the object stream tests: a plain
// object, a keyed item and its sorted collection, items with nested
// collections, older and newer versions of a class, a sub-object holder.
#pragma once

#include <string>
#include <vector>

#include "core/data/sortcollection.h"
#include "core/values/stdtypes.h"
#include "refs/streams/netreader.h"
#include "rtl/classes.h"
#include "rtl/streams.h"

namespace vq::test {

class TFoo : public TPersistent {
  VQ_OBJECT(TFoo, TPersistent)
 public:
  int32_t Code = 0;
  std::string Name;
};

// TFoo as an older program knew it (no Name) and a newer one (Extra).
class TFooV1 : public TPersistent {
  VQ_OBJECT(TFooV1, TPersistent)
 public:
  int32_t Code = 0;
};
class TFooV3 : public TPersistent {
  VQ_OBJECT(TFooV3, TPersistent)
 public:
  int32_t Extra = 77;
  std::string Name;
  int32_t Code = 0;
};

class TBar : public TIntegerID {
  VQ_OBJECT(TBar, TIntegerID)
 public:
  explicit TBar(int32_t ident = 0) : TIntegerID(ident) {}
  int32_t Code = 0;
  std::string Note;
};

// Items of further classes that a TBarList holds beside plain TBars.
class TBarPlus : public TBar {
  VQ_OBJECT(TBarPlus, TBar)
 public:
  using TBar::TBar;
  int32_t Extra = 0;
};
class TBarList;
class TBarTagged : public TBar {
  VQ_OBJECT(TBarTagged, TBar)
 public:
  explicit TBarTagged(int32_t ident = 0);
  ~TBarTagged() override;
  std::string Tag;
  TBarList* Parts;  // a nested collection that only this class has
};

class TBarV1 : public TIntegerID {
  VQ_OBJECT(TBarV1, TIntegerID)
 public:
  explicit TBarV1(int32_t ident = 0) : TIntegerID(ident) {}
  int32_t Code = 0;
};

// A sorted collection that records what the reader told it.
class TBarList : public TSortCollection, public INetReadNotify {
  VQ_OBJECT(TBarList, TSortCollection)
 public:
  TBarList();
  ~TBarList() override { FreeAll(); }
  TBar* Bar(int32_t ident) { return dynamic_cast<TBar*>(FindItem(ident)); }
  TBar* Add(int32_t ident, int32_t code, std::string note = {});

  bool BeforeItemChange(TIdentItem*& item, int change) override;
  void EndUpdate(TObject* updater, int32_t removedCount) override;
  void ItemRead(TIdentItem* item, bool isNew, bool changed) override;
  bool DetectsChanges(TNetReader&) override { return Detect; }

  std::string Caption;
  int32_t RefuseIdent = -1;
  bool Detect = false;
  int32_t Removed = -1;
  int EndUpdates = 0;
  std::vector<std::string> Reads;  // "ident:new:changed"
};

class TBarV1List : public TSortCollection {
  VQ_OBJECT(TBarV1List, TSortCollection)
 public:
  TBarV1List();
  ~TBarV1List() override { FreeAll(); }
  std::string Caption;
};

class TLine : public TCollectionItem {
  VQ_OBJECT(TLine, TCollectionItem)
 public:
  explicit TLine(TCollection* collection = nullptr) : TCollectionItem(collection) {}
  int32_t Qty = 0;
};

// An item holding a sorted collection and a collection of its own.
class TOrder : public TIntegerID {
  VQ_OBJECT(TOrder, TIntegerID)
 public:
  explicit TOrder(int32_t ident = 0);
  ~TOrder() override;
  std::string Name;
  TBarList* Subs;
  TCollection* Lines;
};

class TOrderList : public TSortCollection {
  VQ_OBJECT(TOrderList, TSortCollection)
 public:
  TOrderList();
  ~TOrderList() override { FreeAll(); }
  TOrder* Order(int32_t ident) { return dynamic_cast<TOrder*>(FindItem(ident)); }
};

class TFontObj : public TPersistent {
  VQ_OBJECT(TFontObj, TPersistent)
 public:
  int32_t Size = 10;
  int32_t Color = 0;
};

// Values of many kinds, a sub-object, defined properties.
class TStyled : public TAutoCreatePersistent {
  VQ_OBJECT(TStyled, TAutoCreatePersistent)
 public:
  TStyled();
  ~TStyled() override;
  void DefineProperties(TFiler& filer) override;
  void ReadBlob(TStream& s);
  void WriteBlob(TStream& s);
  void ReadTags(TReader& r);
  void WriteTags(TWriter& w);

  int32_t Code = 0;
  int32_t CodeAlt = 0;
  std::string Name;
  TFontObj* Font;
  bool Active = false;
  double When = 0;   // TDateTime
  double Ratio = 0;  // extended
  int64_t Big = 0;
  std::string Blob;               // defined binary property "Data"
  std::vector<std::string> Tags;  // defined list property "Tags"
};

// Enumerations whose values named False and True stand elsewhere than 0 and 1.
VQ_ENUM(TKindsVerdict, Unsure, False, True);
VQ_ENUM(TKindsFlip, tRUE, fALSE);

// An object that is not persistent: a property holding one writes nothing.
class TLoose : public TObject {
  VQ_OBJECT(TLoose, TObject)
};

// Values of the kinds the writer takes directly, between kinds it does not
// (a sub-object, an interval, a plain object), and one property not stored.
class TKinds : public TIntegerID {
  VQ_OBJECT(TKinds, TIntegerID)
 public:
  explicit TKinds(int32_t ident = 0);
  ~TKinds() override;
  int32_t Code = 0;
  int64_t Big = 0;
  std::string Name;
  TFontObj* Font;
  double Ratio = 0;
  double When = 0;  // TDateTime
  TDTInterval Span;
  bool Active = false;
  TOperation Op = opInsert;
  TKindsVerdict Verdict = Unsure;
  TKindsFlip Flip = tRUE;
  int32_t Hidden = 0;  // not stored
  TLoose* Loose = nullptr;
  std::string Tail;
};

// TKinds with one more property: its names begin with those of TKinds.
class TKindsPlus : public TKinds {
  VQ_OBJECT(TKindsPlus, TKinds)
 public:
  using TKinds::TKinds;
  int32_t Extra = 0;
};

class TKindsList : public TSortCollection {
  VQ_OBJECT(TKindsList, TSortCollection)
 public:
  TKindsList();
  ~TKindsList() override { FreeAll(); }
  TKinds* Add(int32_t ident, TClass cls = nullptr);
};

}  // namespace vq::test
