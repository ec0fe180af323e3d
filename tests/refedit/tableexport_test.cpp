// The table view's export: the file name of each kind, the XML table with
// its texts escaped, and a cancelled or empty export writing nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "domain/money/currencies.h"
#include "inspector/grid/objgrid.h"
#include "refedit/views/tableexport.h"
#include "refs/items/refcollection.h"
#include "rtl/sysutils.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "support/xlsxparts.h"

namespace vq::test {
namespace {

std::string ReadExported(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class TableExport : public ::testing::Test {
 protected:
  TableExport() : collection_(TCurrency::StaticClass(), 4, 4) {
    const char* names[] = {"Euro", "Pound <GBP> & \"sterling\"", "Yen\x01"};
    int32_t ident = 1;
    for (const char* name : names) {
      TObject* item = collection_.CreateItem(ident++);
      SetStrProp(item, item->ClassType()->FindProperty("Name"), name);
      objects_.push_back(item);
    }
  }
  ~TableExport() override {}
  TTempFolder temp_{"vqexport"};
  TReferentCollection collection_;
  std::vector<TObject*> objects_;
  TvqObjectGrid grid_{test::CurrentProgramDialogs()};
};

TEST_F(TableExport, FileNamesTakeTheKindsExtension) {
  const struct {
    const char* chosen;
    TTableExportKind kind;
    const char* written;
  } cases[] = {
      {"/tmp/dishes.xls", TTableExportKind::Excel, "/tmp/dishes.xlsx"},
      {"/tmp/dishes", TTableExportKind::Excel, "/tmp/dishes.xlsx"},
      {"/tmp/dishes.xlsx", TTableExportKind::Excel, "/tmp/dishes.xlsx"},
      {"/tmp/dishes.xls", TTableExportKind::Xml, "/tmp/dishes.xml"},
      {"/tmp/a.b/dishes", TTableExportKind::Xml, "/tmp/a.b/dishes.xml"},
  };
  for (const auto& c : cases) EXPECT_EQ(TableExportFileName(c.chosen, c.kind), c.written) << c.chosen;
}

TEST_F(TableExport, TheXmlTableHoldsEveryRowWithItsTextsEscaped) {
  test::TScriptedContext context;
  grid_.SetObjects(objects_);
  std::vector<std::string> opened;
  context.Dialogs.OnModal(&DefaultOpenExportedFile, [&](const std::string& file) { opened.push_back(file); });
  context.Dialogs.OnFile = [&](const TFileChoice&) { return temp_.File("currencies.xls"); };
  const std::string written = ExportTable(grid_, TTableExportKind::Xml);
  ASSERT_EQ(written, temp_.File("currencies.xml"));
  EXPECT_EQ(opened, std::vector<std::string>{written});
  const std::string xml = ReadExported(written);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<table>\n  <columns><column>", 0), 0u) << xml;
  EXPECT_NE(xml.find("<cell>Euro</cell>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<cell>Pound &lt;GBP&gt; &amp; &quot;sterling&quot;</cell>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<cell>Yen</cell>"), std::string::npos) << "a control character is dropped: " << xml;
  size_t rows = 0;
  for (size_t at = xml.find("<row>"); at != std::string::npos; at = xml.find("<row>", at + 1)) ++rows;
  EXPECT_EQ(rows, 3u);

  // The workbook of the same rows holds the names.
  const std::string xlsx = ExportTable(grid_, TTableExportKind::Excel);
  ASSERT_EQ(xlsx, temp_.File("currencies.xlsx"));
  EXPECT_EQ(ReadExported(xlsx).rfind("PK", 0), 0u);
  const std::string strings = XlsxPart(xlsx, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find(">Euro<"), std::string::npos) << strings;
  EXPECT_NE(strings.find(">Pound &lt;GBP&gt; &amp; \"sterling\"<"), std::string::npos) << strings;
}

TEST_F(TableExport, ACancelledDialogOrAnEmptyGridWritesNothing) {
  test::TScriptedContext context;
  int asked = 0, opened = 0;
  context.Dialogs.OnModal(&DefaultOpenExportedFile, [&](const std::string&) { ++opened; });
  context.Dialogs.OnFile = [&](const TFileChoice&) { return ++asked, std::string(); };
  EXPECT_EQ(ExportTable(grid_, TTableExportKind::Excel), "") << "empty grid";
  EXPECT_EQ(asked, 0) << "not even asked";
  grid_.SetObjects(objects_);
  EXPECT_EQ(ExportTable(grid_, TTableExportKind::Excel), "") << "cancelled";
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(opened, 0);
  context.Dialogs.OnFile = [&](const TFileChoice&) { return temp_.File("missing/folder/x.xml"); };
  EXPECT_THROW(ExportTable(grid_, TTableExportKind::Xml), EFCreateError);
  EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace vq::test
