// Class infos (collection 96, grouped in collection 95): one item per
// collection and per item class with its display names, property lists
// (hidden, read-only, required, logged, ...), hidden items, property
// restrictions and the unique-name switch; and the item-history records the
// change-history window shows. The rest of the program reaches a class's
// caption through its class info.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/values/vqclass.h"
#include "domain/model/nameditems.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/linktypes.h"
#include "refs/items/refnotify.h"
#include "refs/storage/dataprovider.h"
#include "rtl/datetime.h"
#include "rtl/stringlist.h"

namespace vq {

inline constexpr int32_t kClassInfoGroupsRefNo = 95;
inline constexpr int32_t kClassInfosRefNo = 96;
inline constexpr int32_t kGlobalClassInfo = 1;

// The property lists of a class info, by list index.
enum : int {
  ciplHidden = 0,
  ciplRepOnly = 1,
  ciplEngPref = 2,
  ciplSpecEdit = 3,
  ciplCompLog = 4,
  ciplReadOnly = 5,
  ciplHideLogVals = 6,
  ciplReq = 7,
  ciplMaskLog = 8,
  ciplUnpublished = 9,
  ciplLog = 10,
  ciplDontCheck = 11,
  kClassInfoListCount = 12
};

VQ_ENUM(TClassInfoOption, cifEditAliases, cifExportToSQL);
VQ_SET(TClassInfoOptions, TClassInfoOption);
VQ_ENUM(TPropertyRestrictionFlag, prfUseMinValue, prfUseMaxValue, prfQuestionMsg);
VQ_SET(TPropertyRestrictionFlags, TPropertyRestrictionFlag);
VQ_ENUM(TLogPartType, lptInteger, lptString, lptComp, lptBlob, lptParent);

// (Boolean system parameter ident) -> the lists of an info with that
// condition are merged: always for 0, otherwise while the parameter is off
// (a missing parameter counts as on).
bool ClassInfoConditionHolds(int32_t parameter);

class TClassInfoGroup : public TNameOnlyClassifierItem, public IPresetItem {
  VQ_OBJECT(TClassInfoGroup, TNameOnlyClassifierItem)

 public:
  using TNameOnlyClassifierItem::TNameOnlyClassifierItem;
  // Neither deleted nor extended, whoever asks.
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return lfPresetLocks; }
  VQ_PRESET_ITEM_INTF
};

class THideItem : public TIntegerID {
  VQ_OBJECT(THideItem, TIntegerID)
 public:
  explicit THideItem(int32_t ident = 0) : TIntegerID(ident) {}
};

class THideItems : public TFieldedSortCollection {
  VQ_OBJECT(THideItems, TFieldedSortCollection)
 public:
  THideItems() : TFieldedSortCollection(THideItem::StaticClass(), 4, 4) {}
  std::string GetFieldName(std::string_view propName) const override;
};

class TItemPropertyRestriction : public TIntegerID {
  VQ_OBJECT(TItemPropertyRestriction, TIntegerID)
 public:
  explicit TItemPropertyRestriction(int32_t ident = 0) : TIntegerID(ident) {}
  TPropertyRestrictionFlags FUsageFlags;
  int32_t FItemIdent = 0;
  std::string FPropertyName;
  int32_t FMinPropValue = 0;
  int32_t FMaxPropValue = 0;
  std::string FPropsWarning;
};

class TItemPropertyRestrictions : public TFieldedSortCollection {
  VQ_OBJECT(TItemPropertyRestrictions, TFieldedSortCollection)
 public:
  TItemPropertyRestrictions() : TFieldedSortCollection(TItemPropertyRestriction::StaticClass(), 4, 4) {}
  std::string GetFieldName(std::string_view propName) const override;
};

// The SQL help of one external base configuration (the ident is the
// configuration's) for the class.
class TSQLProp : public TIntegerID {
  VQ_OBJECT(TSQLProp, TIntegerID)
 public:
  explicit TSQLProp(int32_t ident = 0);
  ~TSQLProp() override;
  TStringList* GetSQLPropHelp() const { return help_.get(); }
  void SetSQLPropHelp(TStringList* value);

 private:
  std::unique_ptr<TStringList> help_;
};

class TSQLProps : public TFieldedSortCollection {
  VQ_OBJECT(TSQLProps, TFieldedSortCollection)
 public:
  TSQLProps() : TFieldedSortCollection(TSQLProp::StaticClass(), 4, 4) {}
  std::string GetFieldName(std::string_view propName) const override;
};

// A class info. (The runtime's class record already bears the name
// TClassInfo, so the domain's item class is TClassInfoItem.)
class TClassInfoItem : public TReferentItem, public IPresetItem {
  VQ_OBJECT(TClassInfoItem, TReferentItem)

 public:
  TClassInfoItem();
  explicit TClassInfoItem(int32_t ident);
  ~TClassInfoItem() override;

  // The collection described: ident div 256; ERangeError from 65536 on.
  int32_t GetRefNo() const;
  // Upper-cased and cut to 32 characters.
  void SetNameOfClass(const String32& value);
  // Order 0: ciNameOfClass.
  void GetSecondaryKey(int32_t orderType, std::string& key) override;
  std::string GetCaption(bool alternative) override;
  // Everything but 01 hex, whoever asks.
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return 0x7C; }
  // The list of that index; the first call on an info of a loaded collection
  // appends the same list of every related info (the global info, the
  // collection's info and the conditional infos of the collection).
  TStringList& GetPropList(int index);
  // The raw list, never merged.
  TStringList& List(int index) { return *lists_[size_t(index)]; }
  // The path up to its first "^" (kept) is in list 4, or else not in ciLogProps.
  bool IsPropertyLogged(const std::string& path);
  void SetPropertyLogged(const std::string& path, bool logged);

  THideItems* GetHideItems() const { return hideItems_.get(); }
  void SetHideItems(THideItems* value);
  TItemPropertyRestrictions* GetPropRestricts() const { return restricts_.get(); }
  void SetPropRestricts(TItemPropertyRestrictions* value);
  TSQLProps* GetSQLProps() const { return sqlProps_.get(); }
  void SetSQLProps(TSQLProps* value);

  VQ_PRESET_ITEM_INTF

  TLinkToClassInfoGroup FGroup{0};
  String32 FNameOfClass;
  dynstr040 FUserName;
  dynstr040 FUserPlName;
  String32 FDefaultProp;
  String32 FFocusOnProp;
  bool FNamesUnique = false;
  bool FParentPowCode = false;
  uint8_t FUpdateRight = 0;
  TClassInfoOptions FOptions;
  int32_t FConditionParameter = 0;

 private:
  template <int Index>
  std::string GetListText() const {
    return lists_[Index]->Text();
  }
  template <int Index>
  void SetListText(const std::string& text) {
    lists_[Index]->SetText(text);
  }
  std::unique_ptr<TStringList> lists_[kClassInfoListCount];
  std::unique_ptr<THideItems> hideItems_;
  std::unique_ptr<TItemPropertyRestrictions> restricts_;
  std::unique_ptr<TSQLProps> sqlProps_;
  bool merged_[kClassInfoListCount] = {};

  friend struct TClassInfoRegistration;
};

// Collection 96, with the secondary order by ciNameOfClass.
// Class infos keep one secondary order, by ciNameOfClass, through which
// infos are found by class.
class TClassInfos : public TReferentCollection {
  VQ_OBJECT(TClassInfos, TReferentCollection)
 public:
  TClassInfos();
  // The tables of the nested lists: "ClassInfoHideItems",
  // "ClassInfoPropRestricts" and "ClassInfoSQLProps".
  std::string GetFieldName(std::string_view propName) const override;
};

// The info whose ciNameOfClass is the class name upper-cased; null for nil,
// without collection 96 (never waited for) or when none.
TClassInfoItem* FindClassInfo(TClass cls);
TClassInfoItem* FindClassInfo(const TObject* object);
// The info of collection n as a whole (ident n * 256).
TClassInfoItem* CollectionInfo(int32_t refNo);
// ciParentPowCode of the class's info; false without one.
bool ClassHasParentPowCode(TClass cls);
// Adds "Name", "AltName", "Code" and "Status" to list 4 of every info and
// "AssignChildsOnServer" to its ciLogProps (after class infos are loaded).
void AddStandardLogging();
// Installs the class caption hooks and the unique-name hook of the reference model.
void InitClassInfos();

// --- item history

// Raw bytes read as numbers in memory order, zero-padded.
class TLogValue : public TPersistent {
  VQ_OBJECT(TLogValue, TPersistent)

 public:
  int64_t AsInt64() const;
  int32_t AsInteger() const;
  void SetInt64(int64_t value);
  void SetInteger(int32_t value);
  void Assign(TPersistent* source) override;
  std::string FValue;
};

class THistoryEntry : public TIntegerID {
  VQ_OBJECT(THistoryEntry, TIntegerID)

 public:
  explicit THistoryEntry(int32_t ident = 0);
  ~THistoryEntry() override;
  // Also sets UserProp to the whole text.
  void SetProp(const String32& value);
  TLogValue* GetValue1() const { return value1_.get(); }
  void SetValue1(TLogValue* v) { value1_->Assign(v); }
  TLogValue* GetValue2() const { return value2_.get(); }
  void SetValue2(TLogValue* v) { value2_->Assign(v); }

  TLogPartType FLogPartType = lptInteger;
  String32 FProp;
  std::string FUserProp;

 private:
  std::unique_ptr<TLogValue> value1_, value2_;
};

class THistoryEntries : public TSortCollection {
  VQ_OBJECT(THistoryEntries, TSortCollection)
 public:
  THistoryEntries() { SetItemClass(THistoryEntry::StaticClass()); }
};

class THistoryItem : public TReferentItem {
  VQ_OBJECT(THistoryItem, TReferentItem)

 public:
  THistoryItem();
  explicit THistoryItem(int32_t ident);
  ~THistoryItem() override;
  THistoryEntries* GetEntries() const { return entries_.get(); }
  void SetEntries(THistoryEntries* v) { entries_->Assign(v); }
  // 0: When as a number; 1: the user's caption and When; 2: the mode's caption and When.
  void GetSecondaryKey(int32_t orderType, std::string& key) override;

  int32_t FMode = 0;  // a TNotifyChangeType value
  int32_t FUser = 0;
  TDateTime FWhen{};

 private:
  std::unique_ptr<THistoryEntries> entries_;
};

// The caption of a history mode; empty for the modes without one.
std::string HistoryModeCaption(int mode);
// A child change (modes 8..11) and an as-child change (15, 18).
inline bool IsChildChangeMode(int mode) { return mode >= 8 && mode <= 11; }
inline bool IsAsChildChangeMode(int mode) { return mode == 15 || mode == 18; }

class TItemHistory : public TReferentCollection {
  VQ_OBJECT(TItemHistory, TReferentCollection)

 public:
  TItemHistory();
  void Assign(TPersistent* source) override;
  int32_t FVersion = 0;
  std::string FUpdated;
};

}  // namespace vq
