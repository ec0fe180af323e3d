// The root of a check (the order-session list) and the order session with
// its lines: a session hands itself to its lines; the list is its own root,
// hands out new UNIs and finds items by UNI and GUID across the check, with
// a UNI cache while it binds a check.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "check/checkenums.h"
#include "check/checkitem.h"
#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "rtl/datetime.h"

namespace vq {

class IUNIGenerator;
class TKurs;
class TLongSet256;
class TMcrCoupons;
class TMcrPays;
class TOrder;
class TTradeGroup;

// The lines of one session: dishes, order-level discount and charge lines,
// payments and printed checks.
class tSessionLines : public TCheckItemList {
  VQ_OBJECT(tSessionLines, TCheckItemList)

 public:
  tSessionLines() = default;
  // Removing a closed or partly closed discount line raises 2211; a removed
  // discount line leaves every dish's bindings; a dish or charge line that
  // comes or goes keeps sfDishExists of its session. A line added while its
  // check binds joins the check's UNI cache.
  void OnChange(TChangeKind kind, TDrawItem* item) override;
};

// The session holds a line that counts: a dish not deleted with a positive
// quantity or nothing ordered yet, or a charge line with an amount or not
// added automatically. A line being removed (excluded) does not count.
bool SessionHasCountingLine(const TOrderSession* session, const TDrawItem* excluded = nullptr);

// One order session: who added its lines, where, under which price type,
// trade group and course, and how its kitchen printing stands. It is its
// own session and is bound to the list that holds it.
class TOrderSession : public TCheckItem {
  VQ_OBJECT(TOrderSession, TCheckItem)

 public:
  TOrderSession();
  ~TOrderSession() override;
  static std::string GetCollectionName() { return "OrderSessions"; }
  // The list the session is in; null before it joins one.
  TOrderSessions* GetSessions() const { return FSessions; }
  void SetSessions(TOrderSessions* sessions);
  TOrderSessions* GetRoot() const override { return FSessions; }
  tSessionLines* GetLines() const { return FLines.get(); }
  // Binds every line present at the start: the line's session becomes this
  // one and the line's own SessionLoaded runs (failures as BindCheckItem).
  void SessionLoaded(TOrderSessions* root) override;
  // With recursive, every line follows.
  void SetState(TDrawItemState newState, bool recursive) override;

  // Null unbound; the root's order in OneOrder mode or without an order;
  // else the order of the root order's visit with this OrderIdent.
  TOrder* GetOrder() const;
  // Flags above 15 read false and are not changed.
  bool HasSessionFlag(TSessionFlag flag) const;
  void SetSessionFlag(TSessionFlag flag, bool value);

  // The author's name and a blank, then the course's name; a course that
  // allows times adds the print time, with its date when not today.
  std::string GetItemName(bool alternative) const override;
  // Fixed for the whole check, or, for a session of another order than the
  // root's, by the root's fixed seats as that order would read them.
  bool IsSeatFixedHere(int32_t seat) const;
  // Waits for the trade groups to load; null when missing.
  TTradeGroup* GetTradeGroupItem() const;
  // Without waiting; null when missing or not loaded.
  TKurs* GetCourse() const;

  TSessionType GetSessionTypeValue() const { return iSessionType; }
  bool GetKdsState(int32_t state) const { return KDSState == state; }
  std::string GetSessionTypeCaption() const;
  int32_t GetAuthorCode() const;
  std::string GetAuthorName() const;
  std::string GetCreatorName() const;
  int32_t GetCreatorCode() const;
  std::string GetPriceScaleName() const;
  std::string GetTradeGroupName() const;
  std::string GetStationName() const;
  std::string GetKdsStateName() const;
  // OpenKursName when set, else the course's display name.
  std::string GetKursName() const;
  // The stored values; 0 reads the visit of the order and the session's UNI.
  int32_t GetCommonVisit() const;
  void SetCommonVisit(int32_t value) { FCommonVisit = value; }
  int32_t GetCommonUNI() const;
  void SetCommonUNI(int32_t value) { FCommonUNI = value; }

  int32_t OrderIdent = 0;
  TSessionType iSessionType = stAuto;
  TDateTime StartService{0};
  TDateTime EndService{0};
  int32_t iPriceScale = 0;
  int32_t iTradeGroup = 0;
  int32_t iStation = 0;
  TKDSDishState KDSState = kdsNone;
  int32_t UniqueID = 0;
  std::string TransferInfo;
  int32_t ExtraVisit = 0;
  int32_t ExtraOrderIdent = 0;
  int32_t ExtraUNI = 0;
  int32_t iKurs = 0;
  dynstr040 OpenKursName;
  TPrintFlag PrintFlag = pfNo;
  TDateTime PrintAt{0};
  TPrintFlag RemindFlag = pfNo;
  TDateTime RemindAt{0};
  TPrintFlag ReadyFlag = pfNo;
  TDateTime ReadyAt{0};
  int32_t NormTime = 0;
  TSessionFlags SessionFlags;
  int32_t iPrintServiceScheme = 0;
  int32_t iRemindServiceScheme = 0;
  TDateTime PrintNowDelta{0};
  TDateTime RemindNowDelta{0};
  TDateTime ReadyNowDelta{0};
  int32_t iCostScale = 0;

 private:
  TOrderSessions* FSessions = nullptr;
  std::unique_ptr<tSessionLines> FLines;
  int32_t FCommonVisit = 0;
  int32_t FCommonUNI = 0;
};

// The list of an order's sessions: the root of the check.
class TOrderSessions : public TCheckItemList {
  VQ_OBJECT(TOrderSessions, TCheckItemList)

 public:
  static constexpr int32_t kMaxSessions = 1000;

  TOrderSessions();
  ~TOrderSessions() override;

  // The attached order (not owned). Another order drops the UNI generator;
  // Visit and OrderIdent follow the order (without one: 0, the visit only
  // in OneOrder mode).
  TOrder* GetOrder() const { return FOrder; }
  void SetOrder(TOrder* order);

  TLongSet256* GetSeatsClosed() const { return FSeatsClosed.get(); }
  void SetSeatsClosed(TLongSet256* value);
  TLongSet256* GetSeatsFixed() const { return FSeatsFixed.get(); }
  void SetSeatsFixed(TLongSet256* value);
  // Only with an order and fixed seats: seat 0 (or seat 0 fixed) fixes
  // every seat; a positive seat up to 255 when in SeatsFixed; a negative
  // one when any seat of the visit's guests is fixed or closed.
  bool IsSeatFixed(int32_t seat) const;
  // Seats 0 to 255: fixed, or closed here or in the order's visit.
  bool IsSeatClosed(int32_t seat) const;
  // Removes and frees a line from its session's lines; nothing for null.
  void RemoveFromSession(TCheckItem* item);
  // Card-reader payments and coupons offered for the order; the lists are
  // the list's own for its whole life.
  TMcrPays* GetMcrPays() const { return FMcrPays.get(); }
  TMcrCoupons* GetMcrCoupons() const { return FMcrCoupons.get(); }
  bool GetBySeats() const { return FBySeats; }
  // Also sets or clears ofCalcBySeats in OrderFlags.
  void SetBySeats(bool value);

  // Created on first use and kept.
  IUNIGenerator& GetUNIGenerator();
  // Drops the generator (the list is given another order).
  void DropUNIGenerator();

  // An added session beyond kMaxSessions is taken out again (not freed) and
  // raises 3031 unless the order is a calculation visit; otherwise it joins the check, gets a UNI when it has none
  // and is bound.
  void OnChange(TChangeKind kind, TDrawItem* item) override;
  // Binds the whole check with a UNI cache of ten times the line count,
  // dropped afterwards also when binding fails.
  void SessionLoaded(TOrderSessions* root) override;

  // The kitchen state of each session that is no check session and has
  // lines: kdsReady without dishes of a quantity, else the lowest state
  // other than kdsNone among them (kdsNone when all are).
  void UpdateKDSStates();

  // Sub-items of dish lines may belong to another session than their dish:
  // they let go of their sessions before any entry is freed.
  void Clear() override;

  // The states a stored check does not hold: an open session is printed
  // when its print or remind flag says so, else opened, and its open or
  // printed lines follow it; open sub-items of every line take the line's
  // state. Closed sessions keep theirs.
  void RestoreStates();

  // The sessions, then the sessions' lines in order. While the check binds
  // the UNI cache holds every session and line (lines added meanwhile
  // join it), so it answers alone: a dangling link costs no walk.
  TCheckItem* FindByUNI(int32_t uni) const override;
  // Puts a session or line added while the check binds into the UNI cache.
  void NoteAdded(TCheckItem* item);
  // The first item with that UNI anywhere in the check (sub-items of lines
  // and their lists included, in walk order); null for 0 or none. While the
  // check binds, an index of the whole check built on first use answers.
  TCheckItem* FindAnywhere(int32_t uni) const;
  // A currency line is looked for among the receipts' currency lines first;
  // anything else by FindByUNI and the class test.
  TCheckItem* FindByUNIAndClass(int32_t uni, TClass cls) const override;
  // The sessions, then each session's lines.
  TCheckItem* FindByGUID(const std::string& guid, TClass cls) const override;
  // The session at index; null for an entry that holds no session.
  TOrderSession* Session(int32_t index) const;
  int32_t GetLineCount() const;
  // The line at index counted over all sessions; 3018 beyond the last.
  TCheckItem* GetLine(int32_t index) const;

  int32_t Visit = 0;
  int32_t OrderIdent = 0;
  bool NeedRecalc = false;
  bool OneOrder = true;
  int32_t COT = 0;
  TDateTime StartService{0};
  int32_t Defaulter = 0;
  TMoney PriceListSum{0};
  TMoney ToPaySum{0};
  TMoney PaidSum{0};
  TMoney UnClosedPriceSum{0};
  TMoney UnClosedPrepaySum{0};
  TMoney DiscountSum{0};
  TQuantity TotalDishPieces{0};
  TMoney PromisedSum{0};
  int32_t CRC32 = 0;
  TOrderFlags OrderFlags;
  int32_t iLastUser = 0;
  int32_t Version = 0;
  int32_t LastAddedUNI = 0;

 protected:
  // States first (RestoreStates); the attached order takes over the order
  // type, defaulter, start of service and last user; then the check is bound.
  void AfterLoad() override;

 private:
  TOrder* FOrder = nullptr;
  std::unique_ptr<TLongSet256> FSeatsClosed;
  std::unique_ptr<TLongSet256> FSeatsFixed;
  bool FBySeats = false;
  std::unique_ptr<TMcrPays> FMcrPays;
  std::unique_ptr<TMcrCoupons> FMcrCoupons;
  std::unique_ptr<IUNIGenerator> FUNIGenerator;
  mutable std::unique_ptr<std::unordered_map<int32_t, TCheckItem*>> FUNICache;
  mutable std::unique_ptr<std::unordered_map<int32_t, TCheckItem*>> FDeepCache;
};

}  // namespace vq
