// The print data of report layouts, built by the reference server, end to
// end: vq7refserv on a copy of the demo data whose layouts collection only
// readers of receipts (privilege 96: the manager Maria, not the waiter Anna)
// may read, and stations of the test station program asking
// "RefBuildDataSource" for the demo's layouts and for a new one of the
// "Daily sales report" document.
#include <gtest/gtest.h>

#include "demoserver.h"
#include "localdb/base/dataset.h"
#include "localdb/sqlite/sqlitekinds.h"

namespace vq::test {
namespace {

constexpr int kBillLayout = 1;           // of the "Bill" document, which is no report
constexpr int kFiscalReceiptLayout = 6;  // of the receipts' "Fiscal receipt" document

class ReportDataSources : public DemoServerSuite {
 protected:
  ReportDataSources() : DemoServerSuite("vqe2erds") {}

  void PrepareData() override {
    RegisterSQLiteKinds();
    const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
    driver.OpenDBAlias(folder_.File("data/vq7.sqlite"), "", "e2erds");
    driver.executeCommand("e2erds", "UPDATE [REFTABLES] SET [SELECTACT] = 96 WHERE [SIFR] = 45", {});
    driver.CloseDBAlias("e2erds");
  }

  // The data text the server builds for the layout; the answer itself when
  // the call fails.
  static std::string DataText(TChildProcess& station, const std::string& layout, bool sampleRows = true) {
    const std::string answer =
        station.Ask("callhex RefBuildDataSource " + layout + " bool:0 " + (sampleRows ? "bool:1" : "bool:0"));
    if (answer.rfind("OK ", 0) != 0) return answer;
    std::string bytes;
    for (std::size_t i = 3; i + 1 < answer.size(); i += 2)
      bytes += static_cast<char>(std::stoi(answer.substr(i, 2), nullptr, 16));
    return bytes;
  }

  // A station of Maria's holding the layouts and documents.
  std::unique_ptr<TChildProcess> Manager() {
    auto maria = Station("A", "Maria");
    for (const char* load : {"load MAKETS", "load DOCUMENTS"}) EXPECT_EQ(maria->Ask(load).rfind("OK ", 0), 0u) << load;
    return maria;
  }
};

TEST_F(ReportDataSources, AReportDocumentsLayoutGetsItsDataSourcesDatasets) {
  auto maria = Manager();
  const std::string added = maria->Ask("newitem MAKETS Document 41");
  ASSERT_EQ(added.rfind("OK ", 0), 0u) << added;
  const std::string layout = added.substr(3);
  for (const bool sampleRows : {true, false}) {
    const std::string text = DataText(*maria, layout, sampleRows);
    EXPECT_NE(text.find("TReportDataSource"), std::string::npos) << text;
    EXPECT_NE(text.find("System"), std::string::npos) << "its dataset";
    EXPECT_NE(text.find("Waiter"), std::string::npos) << "and the dataset's fields";
  }
  // The shift reports' sources are report sources too, each with its dataset.
  const struct {
    const char* source;
    const char* dataSet;
  } shifts[] = {{"TCashShiftDataSource", "CashShifts"}, {"TCommonShiftDataSource", "CommonShift"}};
  for (const auto& c : shifts) {
    EXPECT_EQ(maria->Ask(std::string("set DOCUMENTS 41 DataSourceName ") + c.source), "OK") << c.source;
    const std::string text = DataText(*maria, layout);
    EXPECT_NE(text.find(c.source), std::string::npos) << text;
    EXPECT_NE(text.find(c.dataSet), std::string::npos) << c.source;
  }

  // The server goes by its own document: no text for a document that is no
  // report or whose class is no report data source.
  const struct {
    const char* what;
    const char* change;  // a committed change before the call; nullptr: none
    std::string layout;
  } none[] = {
      {"a document that is no report", nullptr, std::to_string(kBillLayout)},
      {"the receipts' document", nullptr, std::to_string(kFiscalReceiptLayout)},
      {"a report fed by receipts", "set DOCUMENTS 41 DataSourceName TReceiptDataSource", layout},
      {"a report naming no class", "set DOCUMENTS 41 DataSourceName TNoSuchDataSource", layout},
      {"a report naming another class", "set DOCUMENTS 41 DataSourceName TPDReport", layout},
  };
  for (const auto& c : none) {
    if (c.change != nullptr) {
      EXPECT_EQ(maria->Ask(c.change), "OK") << c.what;
    }
    EXPECT_EQ(DataText(*maria, c.layout), "") << c.what;
  }
}

TEST_F(ReportDataSources, OnlyAReaderOfLayoutsAsksAndOnlyWellFormedRequests) {
  auto anna = Station("B", "Anna");
  EXPECT_EQ(DataText(*anna, std::to_string(kBillLayout)).substr(0, 8), "ERR 221 ");
  auto maria = Manager();
  const struct {
    const char* arguments;
    const char* answer;
  } cases[] = {
      {"1", "ERR 5114 "},
      {"1 bool:0", "ERR 5114 "},
      {"1 0 1", "ERR 5114 "},
      {"hex:31 bool:0 bool:1", "ERR 5114 "},
      {"1 bool:0 bool:1 1", "ERR 5114 "},
      {"999 bool:0 bool:1", "ERR 5113 RefBuildDataSource: there is no layout 999"},
      {"1 bool:0 bool:1", "OK "},
  };
  for (const auto& c : cases) {
    const std::string answer = maria->Ask(std::string("call RefBuildDataSource ") + c.arguments);
    EXPECT_EQ(answer.substr(0, std::string(c.answer).size()), c.answer) << c.arguments << ": " << answer;
  }
}

}  // namespace
}  // namespace vq::test
