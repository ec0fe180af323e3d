// Button lines of cash-station panels, notices and the reservation chart:
// the names they look up, the flags they derive, what they copy and what
// they own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "check/checkbtn.h"
#include "check/noticepanelitems.h"
#include "check/ordbtn.h"
#include "check/orders.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "check/reservechartitems.h"
#include "check/tasksett.h"
#include "check/visits.h"
#include "checkrefs_fixture.h"
#include "domain/halls/halls.h"
#include "domain/menu/menuitems.h"
#include "domain/staff/employees.h"
#include "domain/stations/devices.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

class ButtonLines : public CheckRefsFixture {
 protected:
  ButtonLines() {
    RegisterCheckItemClasses();
    devices_ = NewCollection(kDevicesRefNo, "Devices", TNamedClassifierItem::StaticClass());
    employees_ = NewCollection(kEmployeesRefNo, "Employees", TNamedClassifierItem::StaticClass());
    tables_ = NewCollection(kTablesRefNo, "Tables", Tvq7Table::StaticClass());
    menu_ = NewCollection(kMenuItemsRefNo, "MenuItems", TVQ7MenuItem::StaticClass());
  }
  ~ButtonLines() override { TOrder::SetCurrentOrder(nullptr); }

  TReferentCollection* devices_ = nullptr;
  TReferentCollection* employees_ = nullptr;
  TReferentCollection* tables_ = nullptr;
  TReferentCollection* menu_ = nullptr;
};

TEST_F(ButtonLines, OrderControlLineNamesTheQuickCheckAndFindsTheOrder) {
  AddNamed(employees_, 3, "Anna");
  TOrderControlBtnLine line;
  line.iAuthor = 3;
  line.iStation = 9;
  EXPECT_EQ(line.GetAuthor(), "Anna");
  EXPECT_EQ(line.GetStation(), "id = 9");
  EXPECT_EQ(line.GetKurs(), "") << "ident 0 has no name";
  EXPECT_EQ(line.GetTable(), "Quick check");
  EXPECT_EQ(line.GetOrderName(), "Quick check") << "without an order the table stands in";

  TOrder order;
  order.FinishedService = true;
  order.SetIdent(512);
  TOrder::SetCurrentOrder(&order);
  EXPECT_EQ(line.GetOrderName(), "0/2") << "the current order answers every lookup";
  // Names are read each time, so a later reference item shows at once.
  AddNamed(employees_, 4, "Boris");
  line.iAuthor = 4;
  EXPECT_EQ(line.GetAuthor(), "Boris");
}

TEST_F(ButtonLines, PayLineFlagsFollowTheExtraInfo) {
  struct Case {
    bool needsInfo, fullyPaid;
    const char* extraInfo;
    bool infoNeeded, paid, notPaid;
  };
  const Case cases[] = {
      {true, true, "", true, false, false},  // still needs information: neither paid nor unpaid
      {true, false, "", true, false, false},
      {true, true, "x", false, true, false},  // information given: the stored flag decides
      {true, false, "x", false, false, true},
      {false, true, "", false, true, false},
      {false, false, "", false, false, true},
  };
  for (const Case& c : cases) {
    TPayBtnLine line;
    line.SetExtraInfoNeeded(c.needsInfo);
    line.SetFullyPaid(c.fullyPaid);
    line.ExtraInfo = c.extraInfo;
    EXPECT_EQ(line.GetExtraInfoNeeded(), c.infoNeeded) << c.needsInfo << c.fullyPaid << c.extraInfo;
    EXPECT_EQ(line.GetFullyPaid(), c.paid) << c.needsInfo << c.fullyPaid << c.extraInfo;
    EXPECT_EQ(line.GetNotFullyPaid(), c.notPaid) << c.needsInfo << c.fullyPaid << c.extraInfo;
  }
}

TEST_F(ButtonLines, CheckLineCopiesAPrintedCheckOnly) {
  AddNamed(devices_, 2, "Kitchen printer");
  AddNamed(employees_, 5, "Clara");
  tPrintCheckItem bill;
  bill.IsBill = true;
  bill.BillDateTime = TDateTime(46000.25);
  bill.CloseDateTime = TDateTime(46001.75);
  bill.CheckNum = 1234;
  bill.PrintNumber = 17;
  bill.GlobalFiscalID = "FISC-1";
  bill.iPrinter = 2;
  bill.iAuthor = 5;
  bill.iDrawer = 7;
  bill.Seat = 2;
  bill.InvoicePrinted = true;
  bill.SetUNI(-31);
  auto* curr = new TCheckCurrLine();
  curr->SetBasicSum(TMoney(12345));
  bill.GetCurrLines()->Add(curr);

  TCheckBtnLine line;
  line.OrderName = "kept";
  line.BindedSum = TMoney(500);
  line.Assign(&bill);
  EXPECT_EQ(line.CloseDateTime.Value(), 46000.25) << "a bill shows its bill time";
  EXPECT_EQ(line.CheckUNI, -31);
  EXPECT_EQ(line.CheckNum, 1234);
  EXPECT_EQ(line.PrintNumber, 17);
  EXPECT_EQ(line.GlobalFiscalID, "FISC-1");
  EXPECT_EQ(line.GetPrinter(), "Kitchen printer");
  EXPECT_EQ(line.GetAuthor(), "Clara");
  EXPECT_EQ(line.GetDrawer(), "id = 7");
  EXPECT_EQ(line.GetPrintStation(), "");
  EXPECT_EQ(line.GetSeatName(), "2");
  EXPECT_TRUE(line.InvoicePrinted);
  EXPECT_EQ(line.GetGuidString(), bill.GetGuidString());
  ASSERT_EQ(line.GetCurrLines()->Count(), 1);
  EXPECT_NE(line.GetCurrLines()->Items(0), curr) << "the line holds its own copies";
  EXPECT_EQ(ObjectAs<TCheckCurrLine>(line.GetCurrLines()->Items(0))->GetBasicSum().Value(), 12345);
  EXPECT_EQ(line.OrderName, "kept");
  EXPECT_EQ(line.BindedSum.Value(), 500);

  bill.IsBill = false;
  line.Assign(&bill);
  EXPECT_EQ(line.CloseDateTime.Value(), 46001.75);
  EXPECT_EQ(line.GetCurrLines()->Count(), 1) << "currency lines are replaced, not added";

  TPayBtnLine other;
  line.Assign(&other);
  EXPECT_EQ(line.CheckNum, 1234) << "anything but a printed check is ignored";

  // The names are taken when the ident is set and kept.
  line.SetPrinterId(7);
  EXPECT_EQ(line.GetPrinter(), "id = 7");
  AddNamed(devices_, 7, "Bar printer");
  EXPECT_EQ(line.GetPrinter(), "id = 7");
}

TEST_F(ButtonLines, CheckLineTakesTheInvoiceOfItsOrder) {
  TCheckBtnLine line;
  line.InvoiceNum = "before";
  line.SetOrder(42);
  EXPECT_EQ(line.GetOrder(), 42);
  EXPECT_EQ(line.InvoiceNum, "before") << "no order: the texts stay";

  TOrder order;
  order.InvoiceNum = "INV-7";
  order.InvoiceRegNo = "REG";
  order.InvoiceName = "Firm";
  order.InvoiceAddr = "Street 1";
  order.InvoiceComment = "c";
  order.InvoiceInfo = "i";
  order.FinishedService = true;
  order.SetIdent(256);
  TOrder::SetCurrentOrder(&order);
  line.SetOrder((int64_t(3) << 32) | 256);
  EXPECT_EQ(line.InvoiceNum, "INV-7");
  EXPECT_EQ(line.InvoiceRegNo, "REG");
  EXPECT_EQ(line.InvoiceName, "Firm");
  EXPECT_EQ(line.InvoiceAddr, "Street 1");
  EXPECT_EQ(line.InvoiceComment, "c");
  EXPECT_EQ(line.InvoiceInfo, "i");
  EXPECT_EQ(line.OrderName, "0/1");
}

TEST_F(ButtonLines, VisitLineLeavesItsOrdersAlive) {
  // The order lives on the stack: were the line to free it, the order's own
  // end would free it twice.
  TOrder order;
  {
    TVisitLine line;
    line.GetOrders()->Add(&order);
    line.GetOrders()->Add(new TPayBtnLine());  // anything else in the list is the line's
    EXPECT_EQ(line.GetOrders()->Count(), 2);
  }
  order.InvoiceNum = "still here";
  EXPECT_EQ(order.InvoiceNum, "still here");
}

TEST_F(ButtonLines, TariffLineIsNeutralWithoutATaskSetter) {
  TTariffBtnLine line;
  EXPECT_EQ(line.GetOrdID(), 0);
  EXPECT_EQ(line.GetSum().Value(), 0);
  EXPECT_EQ(line.GetPrice().Value(), 0);
  EXPECT_EQ(line.GetLimitInfo(), "");
  EXPECT_EQ(line.GetTarifName(), "");
  EXPECT_FALSE(line.GetTurnedOn());
  EXPECT_FALSE(line.GetTurnedOff());
  EXPECT_FALSE(line.GetComeToEnd());
  EXPECT_FALSE(line.GetLocked());
  EXPECT_EQ(line.GetRefColNum(), kTablesRefNo);
}

TEST_F(ButtonLines, TariffLineLimitsAndRunningStates) {
  ManualClock clock;
  clock.SetDate(TDateTime(46000.5));
  ScopedClock scoped(clock);
  auto* table = AddNamed<Tvq7Table>(tables_, 5, "Billiards");
  AddNamed<TVQ7MenuItem>(menu_, 900, "Hour of billiards");
  table->FTariff = TLinkToVQ7MenuItemTarif(900);

  TTariffBtnLine line;
  line.SetSetter(std::make_unique<TTaskSetterItem>(5));
  TTaskSetterItem& setter = *line.GetSetter();
  setter.TimeLimit = TDateTime(90 * kMinute);
  EXPECT_EQ(line.GetLimitInfo(), "") << "no order, no limit text";
  EXPECT_EQ(line.GetTarifName(), "Hour of billiards");

  TOrder order;
  TOrder::SetCurrentOrder(&order);
  EXPECT_EQ(line.GetLimitInfo(), "00:00/01:30");
  setter.Duration = TDateTime(65 * kMinute);
  EXPECT_EQ(line.GetLimitInfo(), "01:05/01:30");
  setter.MoneyLimit = TMoney(50000);
  setter.Sum = TMoney(12345);
  EXPECT_EQ(line.GetLimitInfo(), "123.45/500.00") << "a money limit comes first";

  // Turned on and running within the limit, then at the end of it.
  setter.StartTime = TDateTime(46000.5 - 30 * kMinute);
  setter.SetFlag(int32_t(tifTurnedOn), true);
  EXPECT_TRUE(line.GetTurnedOn());
  EXPECT_FALSE(line.GetTurnedOff());
  EXPECT_FALSE(line.GetComeToEnd());
  setter.TimeLimit = TDateTime(20 * kMinute);
  EXPECT_TRUE(line.GetComeToEnd());
  EXPECT_TRUE(line.GetExceeded());
  EXPECT_FALSE(line.GetTurnedOn());
  setter.SetFlag(int32_t(tifTurnedOn), false);
  EXPECT_TRUE(line.GetTurnedOff());
  EXPECT_FALSE(line.GetComeToEnd());

  order.SetFlags(TOrderFlags{ofLock, ofBillExists});
  EXPECT_TRUE(line.GetLocked());
  EXPECT_TRUE(line.GetBillExists());
  EXPECT_FALSE(line.GetUnclosedReceipts());
}

TEST_F(ButtonLines, StoredPanelsNameSixOfTheClasses) {
  for (const char* name :
       {"TCheckBtnLine", "TPayBtnLine", "TVisitLine", "TTariffBtnLine", "TOrderControlBtnLine", "TInventoryLine"})
    EXPECT_NO_THROW(FindCheckClass(name)) << name;
  // These two wrap live objects and never travel.
  for (const char* name : {"TMenuItemBtnLine", "TCouponBtnLine"}) EXPECT_ANY_THROW(FindCheckClass(name)) << name;

  // A stored button line comes back with its fields.
  TInventoryLine line;
  line.BarCode = "1234567890123";
  line.Name = "Good name";
  line.Quantity = TQuantity(2500);
  TInventoryLine copy;
  copy.LoadFromString(line.SaveToString());
  EXPECT_EQ(copy.BarCode, "1234567890123");
  EXPECT_EQ(copy.Name, "Good name");
  EXPECT_EQ(copy.Quantity.Value(), 2500);
}

TEST_F(ButtonLines, CouponAndMenuItemLinesReadWhatTheyWrap) {
  TMcrCoupon coupon;
  coupon.CouponName = "Shelter coupon";
  coupon.Value = 12.5;
  coupon.MaxCount = 10;
  coupon.AddedCount = 9;
  TCouponBtnLine line;
  EXPECT_EQ(line.GetCouponValue(), "");
  line.Coupon = &coupon;
  EXPECT_EQ(line.GetCouponName(), "Shelter coupon");
  EXPECT_EQ(line.GetCouponValue(), "12.50");
  // Eight significant digits: a large value loses its last decimal.
  coupon.Value = 1234567.891;
  EXPECT_EQ(line.GetCouponValue(), "1234567.90");

  auto* item = AddNamed<TVQ7MenuItem>(menu_, 31, "Soup");
  TMenuItemBtnLine menuLine(item);
  EXPECT_EQ(menuLine.Sifr, 31);
  EXPECT_EQ(menuLine.GetIdent(), 31);
  EXPECT_EQ(menuLine.GetName(), "Soup");
}

TEST_F(ButtonLines, ReserveChartLineHoldsTheTableAndFifteenHours) {
  TReserveChartLine line(12);
  EXPECT_EQ(line.Sifr, 12);
  ASSERT_EQ(line.GetItems()->Count(), 16);
  EXPECT_EQ(line.GetItems()->CheckItem(0)->Sifr, 12);
  for (int32_t i = 1; i < 16; ++i) {
    auto* cell = ObjectAs<TReserveChartPeriodItem>(line.GetItems()->Items(i));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Sifr, 0);
    EXPECT_EQ(cell->Span, 0);
    EXPECT_FALSE(cell->Reserved);
  }
  EXPECT_EQ(line.GetRefColNum(), kTablesRefNo);
}

TEST_F(ButtonLines, NoticeShowsButtonImagesAndCopiesAMessage) {
  TWaiterMessage message;
  message.Text = "Waiter message";
  message.Caption = "Table 4";
  for (int32_t image : {11, 22}) {
    auto* button = new TWaiterMessageButton();
    button->ImageIndex = image;
    button->Caption = "b" + std::to_string(image);
    message.GetButtons()->Add(button);
  }
  TNoticeItem notice(&message);
  EXPECT_EQ(notice.Text, "Waiter message");
  EXPECT_EQ(notice.Caption, "Table 4");
  ASSERT_EQ(notice.GetButtons()->Count(), 2);
  EXPECT_NE(notice.GetButtons()->Items(0), message.GetButtons()->Items(0));
  EXPECT_EQ(notice.GetButton1ImageIndex(), 11);
  EXPECT_EQ(notice.GetButton2ImageIndex(), 22);
  EXPECT_EQ(notice.GetButton3ImageIndex(), 0);
  EXPECT_EQ(notice.GetButton5ImageIndex(), 0);
  TNoticeItem empty(nullptr);
  EXPECT_EQ(empty.Text, "");
  EXPECT_EQ(empty.GetButton1ImageIndex(), 0);
}

}  // namespace
}  // namespace vq::test
