// The cash server's records beside the check: their rules, their stored
// form, the script copies of an order and its visit, and the task setters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/cashmid.h"
#include "check/checkitemerror.h"
#include "check/custprops.h"
#include "check/dishkinds.h"
#include "check/midserver.h"
#include "check/orders.h"
#include "check/tasksett.h"
#include "check/visits.h"
#include "checkrefs_fixture.h"
#include "core/data/sortcollection.h"
#include "core/values/fixedfmt.h"
#include "domain/halls/halls.h"
#include "domain/menu/menuitems.h"
#include "domain/periphery/checklists.h"
#include "domain/stations/stations.h"
#include "refs/storage/memprovider.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/typinfo.h"

namespace vq::test {
namespace {

constexpr double kHour = 1.0 / 24;

class MidServer : public CheckRefsFixture {
 protected:
  MidServer() {
    RegisterCheckItemClasses();
    auto* checkListItems = NewCollection(kCheckListItemsRefNo, "CheckListItems", TCheckListItemRefItem::StaticClass());
    AddNamed<TCheckListItemRefItem>(checkListItems, 1, "Floor clean")->FRating = 2;
    AddNamed<TCheckListItemRefItem>(checkListItems, 2, "Lights on")->FRating = 0;
    tables_ = NewCollection(kTablesRefNo, "Tables", Tvq7Table::StaticClass());
    menu_ = NewCollection(kMenuItemsRefNo, "MenuItems", TVQ7MenuItem::StaticClass());
  }

  TCheckListDataDetail* Detail(TCheckListData& list, int32_t item, int32_t value) {
    auto* detail = new TCheckListDataDetail;
    detail->Sifr = item;
    detail->Value = value;
    list.GetDetails()->Add(detail);
    return detail;
  }

  TReferentCollection* tables_ = nullptr;
  TReferentCollection* menu_ = nullptr;
};

TEST_F(MidServer, CheckListQuality) {
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> details;  // check-list item, value
    TCheckListFillingQuality quality;
    bool finished;
  };
  const Case cases[] = {
      {{}, clqEmpty, true},
      {{{1, 0}, {2, 0}}, clqEmpty, false},
      {{{1, 0}, {1, 2}}, clqPartly, false},
      {{{1, 2}, {2, 1}}, clqFully, true},  // a rating of 0 is full at 1
      {{{1, 1}, {2, 1}}, clqPartly, true},
      {{{2, 3}}, clqPartly, true},
  };
  for (const Case& c : cases) {
    TCheckListData list;
    for (auto [item, value] : c.details) Detail(list, item, value);
    EXPECT_EQ(list.GetFillingQuality(), c.quality) << c.details.size();
    EXPECT_EQ(list.GetFinished(), c.finished) << c.details.size();
  }
}

TEST_F(MidServer, SmallRulesOfTheRecords) {
  TCashInOutItem cash;
  for (auto [sum, deposit] : std::vector<std::pair<int64_t, bool>>{{0, true}, {100, true}, {-1, false}}) {
    cash.OriginalSum = TMoney(sum);
    EXPECT_EQ(cash.GetIsDeposit(), deposit) << sum;
  }
  cash.OpenReasonName = "Change fund";
  EXPECT_EQ(cash.GetReasonName(), "Change fund");

  TInvoice invoice;
  invoice.SetPrinted(true);
  EXPECT_EQ(invoice.GetState(), disPrinted);
  invoice.SetPrinted(false);
  EXPECT_EQ(invoice.GetState(), disOpened);
  EXPECT_FALSE(invoice.GetPrinted());

  TDishRest rest;
  EXPECT_EQ(rest.MidServer, GetMidServerIdent()) << "a new rest belongs to this program";
  rest.Sifr = 77;
  EXPECT_EQ(rest.GetIdent(), 77);
  EXPECT_EQ(rest.GetQntFormat(), 3) << "without a menu item";
  EXPECT_TRUE(rest.GetAbsent());

  AddNamed(tables_, 4, "T4");
  AddNamed(tables_, 9, "T9");
  TBookItem booking;
  booking.GetTables()->AddValues(std::vector<int32_t>{9});
  booking.GetTables()->AddValues(std::vector<int32_t>{4});
  EXPECT_EQ(booking.GetTableName(), "T4, T9");

  TCardInfoObj card;
  card.SetEventInfoString(std::string(1210, '\1'));
  EXPECT_EQ(card.GetEventInfoString().size(), 1210u);
  EXPECT_THROW(card.SetEventInfoString(std::string(1211, '\1')), EConvertError);

  TWaiterMessage message;
  for (int i = 0; i < 3; ++i) message.GetButtons()->Add(new TWaiterMessageButton);
  message.NumberButtons();
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(message.GetButtons()->CheckItem(i)->GetUNI(), i + 1);
}

TEST_F(MidServer, ClockRecordDurations) {
  // Shift 09:00 for 8 hours; durations in hundredths of an hour.
  struct Case {
    double start, end, maxShift;
    int64_t duration, right, delay;
    bool late;
  };
  const Case cases[] = {
      {9 * kHour, 17 * kHour, 12 * kHour, 800, 800, 0, false},
      {9.5 * kHour, 18 * kHour, 12 * kHour, 850, 750, 50, true},
      {8 * kHour, 20 * kHour, 10 * kHour, 1000, 800, 0, false},  // capped by the longest shift
      {10 * kHour, 10 * kHour, 12 * kHour, 0, 0, 100, true},
  };
  for (const Case& c : cases) {
    TClockRec rec;
    rec.ShiftStartTime = TDateTime(46000 + 9 * kHour);
    rec.ShiftDuration = TDateTime(8 * kHour);
    rec.StartTime = TDateTime(46000 + c.start);
    rec.EndTime = TDateTime(46000 + c.end);
    rec.MaxShiftDuration = TDateTime(c.maxShift);
    EXPECT_EQ(rec.GetDuration(), c.duration) << c.start;
    EXPECT_EQ(rec.GetRightDuration(), c.right) << c.start;
    EXPECT_EQ(rec.GetDelay(), c.delay) << c.start;
    EXPECT_EQ(rec.GetLateness(), c.late) << c.start;
  }
  TClockRec nobody;
  EXPECT_EQ(nobody.GetCaption(false), "");
}

TEST_F(MidServer, TaskSetterFlagsKeysAndExpiry) {
  TTaskSetterItem task(5);
  task.SetFlag(int32_t(tifFrozen), true);
  task.SetFlag(8, true);
  EXPECT_TRUE(task.HasFlag(int32_t(tifFrozen)));
  EXPECT_FALSE(task.HasFlag(8));
  EXPECT_EQ(task.Flags, TTariffItemFlags{tifFrozen}) << "flag numbers above 7 are ignored";
  task.SetFlag(int32_t(tifFrozen), false);
  task.Visit = 3;
  task.OrderIdent = 512;
  EXPECT_EQ(task.GetOrderKey(), (int64_t(3) << 32) | 512);

  const TDateTime start(46000.5);
  task.StartTime = start;
  EXPECT_TRUE(task.IsExpired(true, start)) << "a table without a tariff";
  auto* table = AddNamed<Tvq7Table>(tables_, 5, "Billiards");
  auto* tariff = AddNamed<TVQ7MenuItem>(menu_, 900, "Hour of billiards");
  table->FTariff = TLinkToVQ7MenuItemTarif(900);
  table->FDeviceFlags = TVQ7RatedDeviceFlags{};
  EXPECT_EQ(task.GetTariffMenuItem(), tariff);
  EXPECT_EQ(task.GetCaption(false), "Billiards");

  task.TimeLimit = TDateTime(30 * kMinute);
  struct Case {
    bool shutsDown, frozen, flag;
    int32_t maxTimeMs;
    double endLimit, at;
    bool expired;
  };
  const Case cases[] = {
      {false, false, false, 0, 0, 29 * kMinute, false},
      {false, false, false, 0, 0, 30 * kMinute, true},  // the limit counts without the flag
      {true, false, true, 0, 0, 30 * kMinute, true},
      {false, true, true, 0, 0, 31 * kMinute, true},
      {false, false, true, 0, 0, 31 * kMinute, false},  // the flag ignores the time limit
      {false, false, true, 3600000, 0, 59 * kMinute, false},
      {false, false, true, 3600000, 0, 60 * kMinute, true},
      {false, false, true, 0, 45 * kMinute, 44 * kMinute, false},
      {false, false, true, 0, 45 * kMinute, 45 * kMinute, true},
  };
  for (const Case& c : cases) {
    table->FDeviceFlags = c.shutsDown ? TVQ7RatedDeviceFlags{rdfShutDownOnLimitExceeded} : TVQ7RatedDeviceFlags{};
    task.SetFlag(int32_t(tifFrozen), c.frozen);
    tariff->FMaximumTarifTime = tIntTime(c.maxTimeMs);
    task.SetEndLimit(TDateTime(c.endLimit == 0 ? 0 : start.Value() + c.endLimit));
    EXPECT_EQ(task.IsExpired(c.flag, TDateTime(start.Value() + c.at)), c.expired)
        << c.shutsDown << c.frozen << c.flag << " " << c.maxTimeMs << " " << c.at / kMinute;
  }
  TTaskSetterItem doser(5);
  doser.ItemType = tsikDoser;
  EXPECT_EQ(doser.GetTariffMenuItem(), nullptr);
  EXPECT_EQ(doser.GetCaption(false), "") << "no dosing devices here";
}

TEST_F(MidServer, ScriptCopiesOfAnOrderAndItsVisit) {
  IPtr<IOrderProps> none(new TOrderProps(nullptr));
  EXPECT_EQ(none->GetOrderProps()->CreatorID, 9001);
  EXPECT_EQ(none->GetOrderProps()->MainWaiterID, 9001);
  EXPECT_EQ(none->GetOrderProps()->COTID, 10069);

  TVisit visit(7);
  visit.SetStartGuestCnt(2);
  visit.GuestType = 4;
  visit.Holder = String35("Mr. Smith");
  visit.GetSeatsClosed()->Include(2);
  visit.StartTime = TDateTime(46000.75);
  visit.ReservDuration = 90;
  auto* order = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(512));
  order->iCreator = 11;
  order->MainWaiter = 12;
  order->TableID = 3;
  order->SetCOT(6);
  order->Brigade = 1;
  order->SetFlags({ofCalcBySeats, ofPaid, ofDelivery, ofLock});
  order->ZoneName = "North";
  order->GetCustomProps()->SetValue("Note", "window");
  order->GetOtherWaiters()->AddValues(std::vector<int32_t>{14});

  IPtr<IVisitOrderProps> both(new TVisitOrderProps(order));
  TOrderProps* props = both->GetOrder()->GetOrderProps();
  EXPECT_EQ(props->CreatorID, 11);
  EXPECT_EQ(props->MainWaiterID, 12);
  EXPECT_EQ(props->TableID, 3);
  EXPECT_EQ(props->COTID, 6);
  EXPECT_TRUE(props->CommonForBrigade);
  EXPECT_EQ(props->Flags, (TOrderFlags{ofCalcBySeats, ofDelivery})) << "only the flags scripts may see";
  EXPECT_EQ(props->UVO, (int64_t(7) << 32) | 512);
  EXPECT_EQ(props->ZoneName, "North");
  EXPECT_EQ(props->GetCustomProps()->GetValue("note"), "window");
  EXPECT_NE(props->GetCustomProps(), order->GetCustomProps()) << "a copy";
  EXPECT_EQ(props->GetOtherWaiters()->GetCount(), 1);

  TVisitProps* visitProps = both->GetVisit()->GetVisitProps();
  EXPECT_EQ(visitProps->CreatorID, 9001);
  EXPECT_EQ(visitProps->GuestTypeID, 4);
  EXPECT_EQ(visitProps->Holder, "Mr. Smith");
  EXPECT_EQ(visitProps->GetGuests()->GetCount(), 2);
  EXPECT_TRUE(visitProps->GetSeatsClosed()->Contains(2));
  EXPECT_EQ(visitProps->StartTime.Value(), 0) << "no reservation";

  visit.SetFinished(vfReservation);
  IPtr<IVisitProps> reserved(new TVisitProps(&visit));
  EXPECT_EQ(reserved->GetVisitProps()->StartTime.Value(), 46000.75);
  EXPECT_EQ(reserved->GetVisitProps()->GetReservMinutes(), 90);

  // The interfaces answer by their GUIDs.
  void* found = nullptr;
  ASSERT_EQ(both->QueryInterface(IOrderProps::IID, &found), E_NOINTERFACE);
  ASSERT_EQ(both->QueryInterface(IVisitOrderProps::IID, &found), S_OK);
  IPtr<IVisitOrderProps> again = IPtr<IVisitOrderProps>::Adopt(static_cast<IVisitOrderProps*>(found));
  EXPECT_EQ(again->GetVisitOrderProps(), both->GetVisitOrderProps());
}

TEST_F(MidServer, ReservationLengthInMinutes) {
  struct Case {
    double seconds;
    int32_t minutes;
  };
  const Case cases[] = {{90 * 60, 90}, {90 * 60 + 31, 91}, {90 * 60 + 30, 90}, {0, 0}, {31, 1}, {30, 0}};
  for (const Case& c : cases) {
    TVisitProps props;
    props.StartTime = TDateTime(46000.25);
    props.ReservEndTime = TDateTime(46000.25 + c.seconds / 86400);
    EXPECT_EQ(props.GetReservMinutes(), c.minutes) << c.seconds;
  }
  TVisitProps far;
  far.ReservEndTime = TDateTime(5000000.0);
  EXPECT_THROW(far.GetReservMinutes(), ERangeError);
}

TEST_F(MidServer, RecordsTravelInTheCheckStream) {
  TCheckItemList list;
  auto* message = new TWaiterMessage;
  message->SetUNI(1);
  message->SetMsgIdent(44);
  message->Text = "Table 4 asks for the bill";
  message->MsgAuthor = 21;
  message->GetTextParams()->SetMes("Table %d");
  auto* button = new TWaiterMessageButton;
  button->Caption = "OK";
  message->GetButtons()->Add(button);
  list.Add(message);
  auto* cash = new TCashInOutItem;
  cash->SetUNI(2);
  cash->OriginalSum = TMoney(-50000);
  cash->Kind = ckKind3;
  auto* banknotes = new TCashInOutDetail;
  banknotes->BanknoteCount = 5;
  banknotes->OriginalSum = TMoney(-50000);
  cash->GetDetails()->Add(banknotes);
  list.Add(cash);
  auto* checkList = new TCheckListData;
  checkList->SetUNI(3);
  checkList->Number = 8;
  Detail(*checkList, 1, 2)->CheckListUNI = 3;
  list.Add(checkList);
  auto* rest = new TDishRest;
  rest->SetUNI(4);
  rest->Sifr = 100;
  rest->Quantity = TQuantity(2500);
  list.Add(rest);
  auto* invoice = new TInvoice;
  invoice->SetUNI(5);
  invoice->SetPrinted(true);
  invoice->City = String40("Springfield");
  list.Add(invoice);
  const std::string stored = list.SaveToString();

  TCheckItemList loaded;
  loaded.LoadFromString(stored);
  ASSERT_EQ(loaded.Count(), 5);
  auto* message2 = ObjectAs<TWaiterMessage>(loaded.Items(0));
  ASSERT_NE(message2, nullptr);
  EXPECT_EQ(message2->GetMsgIdent(), 44);
  EXPECT_EQ(message2->MsgAuthor, 21);
  EXPECT_EQ(message2->GetTextParams()->GetMes(), "Table %d");
  ASSERT_EQ(message2->GetButtons()->Count(), 1);
  EXPECT_EQ(ObjectAs<TWaiterMessageButton>(message2->GetButtons()->Items(0))->Caption, "OK");
  auto* cash2 = ObjectAs<TCashInOutItem>(loaded.Items(1));
  EXPECT_EQ(cash2->Kind, ckKind3);
  EXPECT_FALSE(cash2->GetIsDeposit());
  ASSERT_EQ(cash2->GetDetails()->Count(), 1);
  EXPECT_EQ(ObjectAs<TCashInOutDetail>(cash2->GetDetails()->Items(0))->BanknoteCount, 5);
  auto* checkList2 = ObjectAs<TCheckListData>(loaded.Items(2));
  EXPECT_EQ(checkList2->Number, 8) << "stored in its own right";
  EXPECT_EQ(checkList2->GetFillingQuality(), clqFully);
  auto* rest2 = ObjectAs<TDishRest>(loaded.Items(3));
  EXPECT_EQ(rest2->GetUNI(), 0) << "a rest's UNI is not stored";
  EXPECT_EQ(rest2->Quantity.Value(), 2500);
  auto* invoice2 = ObjectAs<TInvoice>(loaded.Items(4));
  EXPECT_TRUE(invoice2->GetPrinted());
  EXPECT_EQ(invoice2->City.Value(), "Springfield");
  EXPECT_EQ(loaded.SaveToString(), stored);

  // An error record streams by its class name with its message.
  TCheckItemError error;
  error.UNI = 12;
  error.GetText()->SetMes("Item \"%s\" is not active");
  const std::string bytes = ObjectToNetString(&error);
  size_t consumed = 0;
  std::unique_ptr<TObject> read =
      CreateObjectFromNetBytes(TCheckItemError::StaticClass(), bytes.data(), bytes.size(), consumed);
  auto* error2 = ObjectAs<TCheckItemError>(read.get());
  ASSERT_NE(error2, nullptr);
  EXPECT_EQ(error2->UNI, 12);
  EXPECT_EQ(error2->GetText()->GetMes(), "Item \"%s\" is not active");

  // Its error-text interface answers the stack of its message, uncounted.
  error.GetText()->GetErrorStack()->Add("2303=Item is not active");
  IPtr<IErrorStackText> text;
  ASSERT_TRUE(Supports(static_cast<TObject*>(&error), text));
  EXPECT_EQ(text->GetErrorStack(), error.GetText()->GetErrorStack());
  ASSERT_EQ(text->GetErrorStack()->Count(), 1);
  EXPECT_EQ(text->GetErrorStack()->Strings(0), "2303=Item is not active");
  EXPECT_EQ(text->_AddRef(), -1);
  EXPECT_EQ(text->_Release(), -1);
}

// The stream form is the published properties in declaration order: each
// class's own ones after its parent's, and the ones it does not store.
TEST_F(MidServer, PublishedPropertiesInTheirStoredOrder) {
  struct Case {
    TClass cls;
    std::vector<std::string> own;
    std::vector<std::string> notStored;
  };
  const Case cases[] = {
      {TInvoice::StaticClass(),
       {"InvoiceNum", "Visit", "OrderIdent", "CheckUNI", "Printed", "MaketData", "Country", "Region", "City",
        "MetroStation", "Street", "House", "Building", "Entry", "Intercom", "Floor", "Apartments", "AddrDopInfo",
        "ZipCode"},
       {}},
      {TCashInOutItem::StaticClass(),
       {"IsDeposit",  "OriginalSum",  "NationalSum",   "RealOriginalSum", "iCashier",     "iStation", "iCommonShift",
        "iShift",     "Kind",         "iPrinter",      "FiscDev",         "ExtFiscID",    "iDrawer",  "PrintNumber",
        "iFiscShift", "DateTime",     "IntfID",        "CardCode",        "AccountIdent", "iReason",  "OpenReasonName",
        "ReasonName", "iDrawerShift", "PayGUIDString", "Details",         "Encashier"},
       {"ReasonName"}},
      {TDishRest::StaticClass(),
       {"Quantity", "Weight", "DateTime", "Noticed", "IsQntRest", "Absent", "iReason", "iCommonShift", "Author",
        "MinRestQnt", "QntFormat", "MidServer"},
       {"UNI"}},
      {TWaiterMessage::StaticClass(),
       {"Ident", "iEmployee", "ExpireDate", "Text", "MessageType", "Parameter", "FromStation", "StationID", "AddedAt",
        "RepeatCount", "Buttons", "ExtID", "Visit", "OrderIdent", "OnDeleteURL", "TextParams", "CaptionParams",
        "MsgBoxFlags", "Caption"},
       {}},
      {TCheckListData::StaticClass(), {"MidServer", "iCommonShift", "Finished", "Details", "FillingQuality"}, {}},
      {TCheckListDataDetail::StaticClass(),
       {"MidServer", "CheckListUNI", "Value", "DateTime", "EmpID", "StationID"},
       {}},
      {TCustomProp::StaticClass(),
       {"Sifr", "UNI", "ExtSource", "ExtID", "PropName", "Value", "VQPropKind", "Value_UTF8"},
       {"PropName", "Value"}},
      {TTaskSetterItem::StaticClass(),
       {"Visit", "OrderIdent", "DishUNI", "Flags", "TarifDetailID", "TariffTypeID", "Duration", "TimeLimit", "Sum",
        "OrderSum", "MoneyLimit", "ExtNumber", "StartTime", "EndTime", "AutoResumeAt", "MessageID", "ItemType",
        "PrevTariffTypeID", "PrevTimeLimit"},
       {}},
      {TCheckItemError::StaticClass(), {"UNI", "RefID", "Sifr", "Text"}, {}},
  };
  for (const Case& c : cases) {
    const auto& all = c.cls->Properties();
    const auto& inherited = c.cls->ClassParent()->Properties();
    std::vector<std::string> own;
    for (size_t i = inherited.size(); i < all.size(); ++i) own.push_back(all[i]->Name);
    EXPECT_EQ(own, c.own) << c.cls->ClassName();
    std::unique_ptr<TObject> object = c.cls->Create();
    std::vector<std::string> notStored;
    // Own properties, and the UNI a dish rest redeclares unstored.
    for (size_t i = 0; i < all.size(); ++i)
      if ((i >= inherited.size() || all[i]->Name == "UNI") && !IsStoredProp(object.get(), all[i]))
        notStored.push_back(all[i]->Name);
    EXPECT_EQ(notStored, c.notStored) << c.cls->ClassName();
  }
  // Redeclared in place: a waiter message's author and a check list's number
  // keep their ancestor's place; the check list stores its number.
  EXPECT_EQ(TWaiterMessage::StaticClass()->Properties()[10]->Name, "iAuthor");
  const TPropInfo* number = TCheckListData::StaticClass()->FindProperty("Number");
  TCheckListData list;
  EXPECT_TRUE(IsStoredProp(&list, number));
  EXPECT_EQ(TCheckListData::StaticClass()->Properties()[2], number);
}

TEST_F(MidServer, APostedTaskLogsItsTariffAndSum) {
  std::vector<std::pair<int32_t, std::string>> logged;
  SetErrorReportHook([&](const TNewErrorInfo& rec, bool&) { logged.emplace_back(rec.Code, rec.FullMessage); });
  auto* table = AddNamed<Tvq7Table>(tables_, 5, "Billiards");
  AddNamed<TVQ7MenuItem>(menu_, 900, "Hour of billiards");
  table->FTariff = TLinkToVQ7MenuItemTarif(900);
  TTaskSetterItem task(5);
  task.Sum = TMoney(12550);
  task.InternalPost(0);
  TTaskSetterItem doser(6);
  doser.ItemType = tsikDoser;
  doser.InternalPost(0);
  SetErrorReportHook(nullptr);
  const std::vector<std::pair<int32_t, std::string>> expected = {
      {76, "TTaskSetterItem.InternalPost(Hour of billiards - 125.50)"}, {76, "TTaskSetterItem.InternalPost( - 0.00)"}};
  EXPECT_EQ(logged, expected);
}

TEST_F(MidServer, ADeletedClockRecordKeepsItsRecordMarked) {
  auto* clocks = NewCollection(200, "ClockRecs", TClockRec::StaticClass());
  auto* provider = new TMemoryDataProvider();
  clocks->OpenDataProvider(provider);
  provider->Records()[5].Fields["EmpID"] = "21";
  auto* rec = static_cast<TClockRec*>(clocks->CreateItem(5));
  rec->InternalDelete();
  ASSERT_EQ(provider->Records().count(5), 1u) << "the record stays";
  EXPECT_EQ(provider->Records().at(5).Fields.at("DBStatus"), "-1");
  EXPECT_EQ(provider->Records().at(5).Fields.at("EmpID"), "21");
  TClockRec loose;
  loose.InternalDelete();  // nowhere to mark: nothing happens
}

TEST_F(MidServer, TheClassesAStoredCheckMayNameAreRegistered) {
  for (const char* name : {"TOrderSessions",
                           "TOrderSession",
                           "TDish",
                           "TPortion",
                           "TModiItem",
                           "TConsumItem",
                           "TVoidItem",
                           "TDiscountItem",
                           "TTaxItem",
                           "tPayBinding",
                           "tChargeLine",
                           "TPayLine",
                           "tPrintCheckItem",
                           "TDiscPartItem",
                           "TRatedDish",
                           "TPurchaseDish",
                           "TCheckCurrLine",
                           "TMcrPay",
                           "TAwardsPenaltiesItem",
                           "tPrintedDocFullInfo",
                           "TInvoice",
                           "TDishRest",
                           "TWaiterMessage",
                           "TWaiterMessageButton",
                           "TMenuGroupLine",
                           "TBookItem",
                           "TCashInOutItem",
                           "TCashInOutDetail",
                           "TCheckListData",
                           "TCheckListDataDetail",
                           "TMcrCoupon",
                           "tDialogCoupon",
                           "TModifyOrderCoupon",
                           "TOpenWebCoupon"})
    EXPECT_EQ(FindCheckClass(name)->ClassName(), name);
  // Streamed by name, but never as an item of a check list.
  for (const char* name : {"TReturnOrderData", "TCheckItemError", "TClockRec", "TCardInfoObj"}) {
    EXPECT_NE(GetClass(name), nullptr) << name;
    EXPECT_THROW(FindCheckClass(name), EClassNotFound) << name;
  }
}

}  // namespace
}  // namespace vq::test
