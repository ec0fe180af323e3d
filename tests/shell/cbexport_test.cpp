// "Export Cellarby Data": the ".vq7" bytes, the calls in their order with the
// files they leave when one fails, the CBEXPORT section of the ini file, and
// the dialog TfmCBExParams over a fake server.
#include "shell/exchange/cbexport.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "rtl/inifiles.h"
#include "rtl/sysutils.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

namespace vq::shelltest {
namespace {

std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CBExport, TheFilesBytes) {
  using namespace std::string_literals;
  const struct {
    std::string bytes, expected;
  } cases[] = {
      {Vq7String(""), "\0\0\0\0"s},
      {Vq7String("ab\0c"s), "\4\0\0\0ab\0c"s},
      {Vq7String(std::string(300, 'x')), "\x2C\x01\0\0"s + std::string(300, 'x')},
      {SalesDataFileBytes("head", "", 2), "\4\0\0\0head\0\0\0\0\2\0\0\0"s},
      {SalesDataFileBytes("", "r", 1), "\0\0\0\0\1\0\0\0r\1\0\0\0"s},
      {BookFileBytes("fields", "rows"), "\6\0\0\0fields\4\0\0\0rows"s},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bytes, c.expected);
}

class CBExportRun : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    CBExportCallHook.Set(
        [this](const std::string& function, const std::vector<double>& dates, const std::vector<int32_t>& integers) {
          std::string call = function;
          for (double d : dates) call += " " + std::to_string(int(d));
          for (int32_t i : integers) call += " " + std::to_string(i);
          Calls.push_back(call);
          if (function == Failing) throw Exception("the server refused " + function);
          return std::make_pair(function + "-0", function + "-1");
        });
  }
  void TearDown() override { CBExportCallHook.Reset(); }
  std::vector<std::string> Calls;
  std::string Failing = "(none)";
  test::TTempFolder temp_{"vqcbexport"};
};

TEST_F(CBExportRun, SalesThenTheBooksAndAFailureKeepsWhatWasWritten) {
  TCBExportParams p;
  p.Start = EncodeDate(2026, 3, 1);
  p.Stop = EncodeDate(2026, 3, 31);
  p.Grouping = 2;
  p.Folder = temp_.Path() + "/";
  RunCBExport(p);
  const std::string start = std::to_string(int(p.Start.Value())), stop = std::to_string(int(p.Stop.Value()));
  EXPECT_EQ(Calls,
            (std::vector<std::string>{"RPCRefGetSalesData " + start + " " + stop + " 2 0", "RPCRefGetExpendsBook",
                                      "RPCRefGetCOTsBook", "RPCRefGetUOTsBook", "RPCRefGetMenuGroupsBook",
                                      "RPCRefGetModiGroupsBook", "RPCRefGetMenuBook"}));
  EXPECT_EQ(FileBytes(temp_.File("SalesData.vq7")),
            SalesDataFileBytes("RPCRefGetSalesData-0", "RPCRefGetSalesData-1", 2));
  for (const std::string& book : kCBExportBooks)
    EXPECT_EQ(FileBytes(temp_.File(book + ".vq7")),
              BookFileBytes("RPCRefGet" + book + "-0", "RPCRefGet" + book + "-1"));

  for (const std::string& book : kCBExportBooks) std::filesystem::remove(temp_.File(book + ".vq7"));
  Failing = "RPCRefGetUOTsBook";
  EXPECT_THROW(RunCBExport(p), Exception);
  EXPECT_TRUE(std::filesystem::exists(temp_.File("COTsBook.vq7")));
  EXPECT_FALSE(std::filesystem::exists(temp_.File("UOTsBook.vq7")));
  EXPECT_FALSE(std::filesystem::exists(temp_.File("MenuBook.vq7")));
}

TEST_F(CBExportRun, TheDialogNeedsAnExistingFolderAndRemembersOnlyASuccess) {
  const std::string ini = temp_.File("vq7man.ini");
  // Nothing kept yet: today, the program folder's CBExport, by void.
  const TCBExportParams fresh = ReadCBExportParams(ini, "/opt/vq7", EncodeDate(2026, 5, 4));
  EXPECT_EQ(fresh.Start.Value(), EncodeDate(2026, 5, 4).Value());
  EXPECT_EQ(fresh.Stop.Value(), fresh.Start.Value());
  EXPECT_EQ(fresh.Folder, "/opt/vq7/CBExport");
  EXPECT_EQ(fresh.Grouping, 0);

  const std::string out = temp_.File("out");
  TfmCBExParams dialog(ini, temp_.Path());
  EXPECT_FALSE(dialog.OkEnabled()) << "the default folder does not exist";
  dialog.SetFolder(out);
  EXPECT_FALSE(dialog.OkEnabled());
  std::filesystem::create_directory(out);
  dialog.SetFolder(out);
  EXPECT_TRUE(dialog.OkEnabled());
  EXPECT_TRUE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
  dialog.SetDates(EncodeDate(2026, 4, 1), EncodeDate(2026, 4, 30));
  dialog.SetGrouping(1);
  dialog.show();
  EXPECT_TRUE(uitest::SaveScreenshot(dialog, "TfmCBExParams"));

  // A failure: the dialog still closes with OK, the ini file stays as it was.
  Failing = "RPCRefGetMenuBook";
  EXPECT_THROW(dialog.accept(), Exception);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(std::filesystem::exists(ini));
  EXPECT_TRUE(std::filesystem::exists(out + "/SalesData.vq7"));

  // Through the OK button the error waits for the caller.
  dialog.show();
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_TRUE(dialog.Failure());
  EXPECT_THROW(std::rethrow_exception(dialog.Failure()), Exception);
  EXPECT_FALSE(std::filesystem::exists(ini));

  Failing = "(none)";
  dialog.show();
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(std::filesystem::exists(out + "/MenuBook.vq7"));
  const TCBExportParams kept = ReadCBExportParams(ini, "/opt/vq7", EncodeDate(2026, 5, 4));
  EXPECT_EQ(kept.Start.Value(), EncodeDate(2026, 4, 30).Value()) << "the next export starts at the last stop date";
  EXPECT_EQ(kept.Folder, out);
  EXPECT_EQ(kept.Grouping, 1);
  TfmCBExParams again(ini, temp_.Path());
  EXPECT_TRUE(again.OkEnabled());
  EXPECT_EQ(again.Params().Grouping, 1);
  EXPECT_EQ(again.Params().Start.Value(), EncodeDate(2026, 4, 30).Value());
}

}  // namespace
}  // namespace vq::shelltest
