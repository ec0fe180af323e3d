// Closed receipts kept by the reference server for the receipt viewer, end to
// end: vq7refserv on a copy of the demo data (its Riverside cash server's
// receipts 1001 and 1002 of visit 4711, the second invoiced) and stations of
// the test station program logged in as the demo's manager Maria (who may
// view receipts) and the waiter Anna (who may not).
#include <gtest/gtest.h>

#include "demoserver.h"

namespace vq::test {
namespace {

class KeptReceipts : public DemoServerSuite {
 protected:
  KeptReceipts() : DemoServerSuite("vqe2ercp") {}

  // RefGetReceiptData's answer with its texts in hex.
  static std::string Receipt(TChildProcess& station, int cashGroup, const std::string& receipt,
                             const std::string& orderName, int shift, int shiftDay, const std::string& invoice) {
    return station.Ask("callhex RefGetReceiptData " + std::to_string(cashGroup) + " " + Hex(receipt) + " " +
                       Hex(orderName) + " " + std::to_string(shift) + " " + std::to_string(shiftDay) + " " +
                       Hex(invoice));
  }

  // The UNI the answer names after its two texts: "none" without one,
  // "empty" when the visit text is empty, the answer itself when it failed.
  static std::string AskedUNI(const std::string& answer) {
    if (answer.rfind("OK ", 0) != 0) return answer;
    const std::size_t bar = answer.find('|');
    if (bar == std::string::npos || bar == 3) return "empty";
    const std::size_t second = answer.find('|', bar + 1);
    if (bar + 1 == answer.size() || answer[bar + 1] == '|') return "no sessions";
    return second == std::string::npos ? "none" : answer.substr(second + 1);
  }
};

constexpr int kShiftDay = 46346;  // 2026-11-20, the demo receipts' day

TEST_F(KeptReceipts, AReceiptIsFoundByNumberShiftOrderNameOrInvoice) {
  auto maria = Station("A", "Maria");
  const struct {
    const char* what;
    int cashGroup;
    const char* receipt;
    const char* orderName;
    int shift, shiftDay;
    const char* invoice;
    const char* uni;
  } cases[] = {
      {"by number", 1, "1002", "", 0, 0, "", "202"},
      {"the other check", 1, "1001", "", 0, 0, "", "201"},
      {"in its shift and day", 1, "1001", "", 7, kShiftDay, "", "201"},
      {"another shift", 1, "1001", "", 8, 0, "", "empty"},
      {"another day", 1, "1001", "", 0, kShiftDay + 1, "", "empty"},
      {"another cash server", 2, "1001", "", 0, 0, "", "empty"},
      {"an unknown number", 1, "999", "", 0, 0, "", "empty"},
      {"with its invoice number", 1, "1002", "", 0, 0, "INV-2026-0042", "202"},
      {"with another invoice number", 1, "1001", "", 0, 0, "INV-2026-0042", "empty"},
      {"the order by name", 1, "", "4711/1", 0, 0, "", "none"},
      {"an unknown order", 1, "", "4711/2", 0, 0, "", "empty"},
      {"the invoice alone", 1, "", "", 0, 0, "INV-2026-0042", "202"},
      {"nothing named", 1, "", "", 0, 0, "", "empty"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AskedUNI(Receipt(*maria, c.cashGroup, c.receipt, c.orderName, c.shift, c.shiftDay, c.invoice)), c.uni)
        << c.what;
  // The kept invoice's text; none for another UNI.
  EXPECT_EQ(maria->Ask("callhex RefGetInvoiceData 1 900"),
            "OK " + Hex("INVOICE INV-2026-0042\r\nRiverside\r\nReceipt 1002\r\n").substr(4));
  EXPECT_EQ(maria->Ask("callhex RefGetInvoiceData 1 901"), "OK ");
  EXPECT_EQ(maria->Ask("callhex RefGetInvoiceData 2 900"), "OK ");
}

TEST_F(KeptReceipts, OnlyAViewerOfReceiptsAsksAndOnlyWellFormedRequests) {
  auto anna = Station("B", "Anna");
  EXPECT_EQ(Receipt(*anna, 1, "1002", "", 0, 0, "").substr(0, 8), "ERR 610 ");
  EXPECT_EQ(anna->Ask("callhex RefGetInvoiceData 1 900").substr(0, 8), "ERR 610 ");
  auto maria = Station("A", "Maria");
  const std::string empty = Hex("");
  const struct {
    const char* what;
    std::string call;
  } refused[] = {
      {"a number for the receipt number", "RefGetReceiptData 1 1002 " + empty + " 0 0 " + empty},
      {"a text for the cash server",
       "RefGetReceiptData " + Hex("1") + " " + Hex("1002") + " " + empty + " 0 0 " + empty},
      {"five arguments", "RefGetReceiptData 1 " + Hex("1002") + " " + empty + " 0 0"},
      {"seven arguments", "RefGetReceiptData 1 " + Hex("1002") + " " + empty + " 0 0 " + empty + " 1"},
      {"a receipt number of 65 characters",
       "RefGetReceiptData 1 " + Hex(std::string(65, '1')) + " " + empty + " 0 0 " + empty},
      {"a text for the invoice UNI", "RefGetInvoiceData 1 " + Hex("900")},
      {"one argument", "RefGetInvoiceData 1"},
  };
  for (const auto& r : refused) EXPECT_EQ(maria->Ask("callhex " + r.call).substr(0, 9), "ERR 5114 ") << r.what;
  // A number of 64 characters is only not found.
  EXPECT_EQ(AskedUNI(Receipt(*maria, 1, std::string(64, '1'), "", 0, 0, "")), "empty");
}

}  // namespace
}  // namespace vq::test
