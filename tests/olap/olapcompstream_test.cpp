// The report text: quoting and long texts, floats whatever the separator,
// tolerant reading, and telling the forms apart.
#include "olap/cube/olapcompstream.h"

#include <gtest/gtest.h>

#include "core/data/componentstream.h"
#include "olap/cube/cubemodel.h"
#include "olap/report/olaprepglobs.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

// The user's decimal separator for the life of a test.
class CommaSeparator {
 public:
  CommaSeparator() : saved_(FormatSettings().DecimalSeparator) { FormatSettings().DecimalSeparator = ','; }
  ~CommaSeparator() { FormatSettings().DecimalSeparator = saved_; }

 private:
  char saved_;
};

// A stream that refuses every write.
class TFullStream final : public TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
  void SetSize(int64_t) override {}
};

std::string TextOf(TPersistent* obj) {
  TCompCont container(obj);
  return ComponentToText(&container);
}

TEST(ReportText, QuotedValuesAndLongTextsReadBack) {
  struct Case {
    const char* name;
    std::string title;
    std::string written;  // a part of the text
  };
  const Case cases[] = {
      {"comma and digits", "Sales, 2026 12", "Obj.ReportTitle = 'Sales, 2026 12'"},
      {"quote and control character", "Bob's\tday", "'Bob'#39's'#9'day'"},
      {"a character the code page lacks", "Tea \u2615", "'Tea '#9749"},
      {"70 characters in two runs", std::string(64, 'a') + "bbbbbb",
       "Obj.ReportTitle = \r\n    '" + std::string(64, 'a') + "' +\r\n    'bbbbbb'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOLAPRepParams params;
    params.FReportTitle = c.title;
    const std::string text = TextOf(&params);
    EXPECT_NE(text.find(c.written), std::string::npos) << text;
    TOLAPRepParams back;
    TCompCont container(&back);
    ReadComponentFromString(&container, text);
    EXPECT_EQ(back.FReportTitle, c.title);
  }
}

TEST(ReportText, FloatsUseThePointWhateverTheSeparator) {
  CommaSeparator comma;
  TOlapChartParams chart;
  chart.FYOrigin = 0.5;
  EXPECT_NE(TextOf(&chart).find("Obj.YOrigin = 0.500000000000000000"), std::string::npos) << TextOf(&chart);
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
  TCompCont container(&chart);
  TFullStream full;
  EXPECT_THROW(WriteComponentAsText(&container, full), EWriteError);
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

TEST(ReportText, UnknownPropertiesAreSkippedAndTheRestRead) {
  TOLAPRepParams params;
  params.FReportTitle = "before";
  params.FColWidth = 7;
  TCompCont container(&params);
  ReadComponentFromString(&container,
                          "object TCompCont\r\n"
                          "  Obj.FontSize = 12\r\n"
                          "  Obj.NoLongerKnown = 'x'\r\n"
                          "  Obj.GroupCount = 'not a number'\r\n"
                          "  Obj.ReportTitle = 'Daily'\r\n"
                          "end\r\n");
  EXPECT_EQ(params.FFontSize, 12);
  EXPECT_EQ(params.FReportTitle, "Daily");
  EXPECT_EQ(params.FGroupCount, 0);
  EXPECT_EQ(params.FColWidth, 7) << "values the text does not name stay";
}

TEST(ReportText, FormsAreToldApartWithoutConsumingTheStream) {
  TOLAPRepParams params;
  params.FReportTitle = "Binary";
  TCompCont source(&params);
  const std::string binary = ComponentTextToBinary(ComponentToText(&source));
  struct Case {
    const char* name;
    std::string bytes;
    TComponentStreamFormat format;
  };
  const Case cases[] = {
      {"binary", binary, TComponentStreamFormat::Binary},
      {"object", "object TCompCont\r\nend\r\n", TComponentStreamFormat::Text},
      {"OBJECT in capitals", "OBJECT TCompCont\r\nend\r\n", TComponentStreamFormat::Text},
      {"inherited", "inherited TCompCont\r\nend\r\n", TComponentStreamFormat::Text},
      {"inline", "inline TCompCont\r\n  Obj.ReportTitle = 'x'\r\nend\r\n", TComponentStreamFormat::Unknown},
      {"empty", "", TComponentStreamFormat::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStringStream stream(c.bytes);
    EXPECT_EQ(TestComponentStreamFormat(stream), c.format);
    EXPECT_EQ(stream.Position(), 0);
    TOLAPRepParams back;
    back.FReportTitle = "untouched";
    TCompCont container(&back);
    ReadComponentFromStream(&container, stream);
    EXPECT_EQ(back.FReportTitle, c.name == std::string("binary") ? "Binary" : "untouched");
  }
}

TEST(ReportText, UnparsableTextRaises) {
  TOLAPRepParams params;
  TCompCont container(&params);
  EXPECT_THROW(ReadComponentFromString(&container, "object TCompCont\r\n  Obj.ReportTitle = 'open\r\n"), Exception);
  EXPECT_NO_THROW(ReadComponentFromString(&container, ""));
}

}  // namespace
}  // namespace vq
