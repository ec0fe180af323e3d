#include "ui/about.h"

#include <QLabel>

#include "core/rpc_support.h"
#include "core/system/rpc.h"
#include "kernel/libmanager.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

// A loopback reference server ("B") that answers "RPCGetManVersions" with
// the first `elements` of a full answer.
class AboutTest : public GuiFixture {
 protected:
  AboutTest() {
    RegisterOwnServerFunction("RPCGetManVersions", [this](const TArrayOfConst&, TArrayOfConst& results) {
      ++calls;
      if (fail) ProcessErrorDescr(test::NotFound, {TVarRec("VERSIONS")});
      const TArrayOfConst full = {TVarRec("7.6.5.400"),
                                  TVarRec("765000081"),
                                  TVarRec("806050010"),
                                  TVarRec("12"),
                                  TVarRec("C:\\vq7\\modules\\stock.dll\r\n1.2.3\r\n/opt/vq7/loyalty.so\r\n4.5"),
                                  TVarRec("cube 3.1")};
      SetRPCValues(TArrayOfConst(full.begin(), full.begin() + elements), results);
    });
    test::StartStationPair(a_, b_);
    context.Server = "B";
    context.StationName = "MANAGER1";
    context.IniFile = "/etc/vq7/vq7man.ini";
  }
  ~AboutTest() override {
    test::StopStationPair(*a_, *b_);
    a_.reset();
    b_.reset();
    ClearServerFunctions();
  }
  std::string Value(const std::vector<TAboutRow>& rows, const std::string& caption) {
    for (auto& r : rows)
      if (r.Caption == caption) return r.Value;
    return "<no row " + caption + ">";
  }

  std::unique_ptr<TNetKernel> a_, b_;
  std::atomic<int> calls{0};
  size_t elements = 6;
  bool fail = false;
  TAboutContext context;
};

TEST_F(AboutTest, ServerVersionsAndWorkModulesComeFromTheReferenceServer) {
  TfmAbout about(context);
  const auto& rows = about.Rows();
  EXPECT_EQ(Value(rows, "Manager Station"), "7.6.5.459");
  EXPECT_EQ(Value(rows, "Reference Server"), "7.6.5.400");
  EXPECT_EQ(Value(rows, "References DB"), "765000081");
  EXPECT_EQ(Value(rows, "Checks DB"), "806050010");
  EXPECT_EQ(Value(rows, "Dealer Presets DB"), "12");
  EXPECT_EQ(Value(rows, "Cube engine of the server"), "cube 3.1");
  EXPECT_EQ(Value(rows, "Cube engine"), "Not loaded");
  // What the program loads, by the names it has here, not another system's files.
  EXPECT_EQ(Value(rows, "Qt"), qVersion());
  EXPECT_NE(Value(rows, "Network kernel"), "");
  for (const TAboutRow& r : AboutTemplateRows()) EXPECT_EQ(r.Caption.find(".dll"), std::string::npos) << r.Caption;
  EXPECT_EQ(Value(rows, "stock.dll"), "1.2.3");
  EXPECT_EQ(Value(rows, "loyalty.so"), "4.5");
  EXPECT_EQ(Value(rows, "Station Name"), "MANAGER1");
  EXPECT_EQ(Value(rows, "Current Server"), "B");
  const std::string text = AboutRowsText(rows);
  EXPECT_NE(text.find("Work Modules\r\n\tstock.dll: 1.2.3\r\n\tloyalty.so: 4.5\r\nSettings\r\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.substr(0, 42), "Versions\r\nModules\r\n\tManager Station: 7.6.5");
  // The product's web address under its name opens in the system's browser.
  auto* web = about.findChild<QLabel*>("lblWebAddress");
  ASSERT_NE(web, nullptr);
  EXPECT_TRUE(web->openExternalLinks());
  EXPECT_NE(web->text().toStdString().find("href=\"" + context.WebAddress + "\""), std::string::npos)
      << web->text().toStdString();
  about.show();
  SaveScreenshot(about, "about_box");
}

TEST_F(AboutTest, AShortAnswerShowsNotAvailableAndALostConnectionAsksNothing) {
  elements = 2;
  std::vector<TAboutRow> rows = AboutTemplateRows();
  FillAboutRows(rows, context);
  EXPECT_EQ(Value(rows, "References DB"), "765000081");
  EXPECT_EQ(Value(rows, "Checks DB"), "N/A");
  EXPECT_EQ(Value(rows, "Cube engine of the server"), "N/A");
  EXPECT_EQ(rows.size(), AboutTemplateRows().size()) << "no work modules without element 4";

  const int before = calls;
  context.ConnectionLost = true;
  rows = AboutTemplateRows();
  FillAboutRows(rows, context);
  EXPECT_EQ(calls, before);
  EXPECT_EQ(Value(rows, "Reference Server"), "");
  EXPECT_EQ(Value(rows, "INI File"), "/etc/vq7/vq7man.ini");
}

TEST_F(AboutTest, AFailingServerCallRaisesBeforeTheSettingsAreFilled) {
  fail = true;
  std::vector<TAboutRow> rows = AboutTemplateRows();
  EXPECT_THROW(FillAboutRows(rows, context), ERPCRunCdeclException);
  EXPECT_EQ(Value(rows, "Station Name"), "");
}

}  // namespace
}  // namespace vq::uitest
