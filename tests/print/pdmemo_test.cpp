#include <gtest/gtest.h>

#include <map>

#include "print/esc_fixture.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"

namespace vq {
namespace {

// A report whose values come from a table; it records the decimal separator
// in force when each value is asked for.
class TableReport : public TPDReport {
 public:
  std::map<std::string, VarType> values;
  std::string separators;
  VarType GetValue(const std::string& name) override {
    separators += FormatSettings().DecimalSeparator;
    auto it = values.find(name);
    return it == values.end() ? NullVar() : it->second;
  }
};

class MemoOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadPrinterCodesFromText(
        "W1 = #20;\nW2 = #15;\nH1 = #21;\nH2 = #16;\nColor1 = #22;\nColor2 = #17;\nCut = #25;\n"
        "MainLang = #18;\nAltLang = #19;\n",
        "test table");
    SaveFormatSettings(saved_);
    doc_ = report_.AddPage();
    band_ = new TPDBand(doc_);
    band_->StoreTop(1);
    band_->SetBandType(btMasterData);
    band_->Body()->StoreSize(3);
    memo_ = new TPDMemo(band_);
    memo_->SetTop(1);
    memo_->SetWidth(10);
    report_.Printer()->BeginDoc();
    report_.SetStage(stShowing);
  }
  void TearDown() override {
    ClearPrinterCodes();
    RestoreFormatSettings(saved_);
  }

  // The printed lines without their CR LF.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    TOutBuffer* b = report_.Printer()->CurrentBuffer();
    for (int i = 0; i < b->LineCount(); ++i) {
      std::string t = b->GetLineText(i);
      if (t.size() >= 2 && t.substr(t.size() - 2) == "\r\n") t.resize(t.size() - 2);
      out.push_back(t);
    }
    return out;
  }
  // The plain attribute prefix of a single-size, single-colour line.
  static std::string Plain() { return Esc(20) + Esc(21) + Esc(22); }

  TFormatSettings saved_;
  TableReport report_;
  TPDDocument* doc_;
  TPDBand* band_;
  TPDMemo* memo_;
};

TEST_F(MemoOutput, AlignmentAndTheFirstRowOfAPart) {
  report_.values["Name"] = VarFromStr("abc");
  memo_->Content()->Add("[Name]");
  memo_->Alignment = taRightJustify;
  memo_->SetTop(2);  // the first memo of the part: rows above it are not output
  memo_->Print();
  EXPECT_EQ(Lines(), (std::vector<std::string>{Plain() + "       abc"}));
  EXPECT_EQ(band_->FirstMemoOffset, 2);
  EXPECT_EQ(band_->OutputRows, 1);
}

TEST_F(MemoOutput, ValuesPrintLiterallyTagsOnlyFromTheLayout) {
  report_.values["Dish"] = VarFromStr("<Cut>\x1b\x19!");
  memo_->SetWidth(20);
  memo_->Content()->Add("<W2>[Dish]");
  memo_->Print();
  EXPECT_EQ(Lines(), (std::vector<std::string>{Plain() + Esc(15) + "<Cut>!"}));
}

TEST_F(MemoOutput, LineBreaksWrappingAndEmptyLines) {
  report_.values["Sum"] = VarFromInt(5);
  report_.values["Ret"] = VarFromStr("\r\n");
  memo_->Content()->Add("[Sum] [Ret]end");
  memo_->Content()->Add("");
  memo_->Content()->Add("hello world");
  memo_->SetWidth(8);
  memo_->WordWrap = true;
  band_->Body()->HideEmptyLines = true;
  memo_->Print();
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{Plain() + "5", Plain() + "end", "", Plain() + "hello", Plain() + "world"}));
  // Row 2 (the empty content line) stays blank: no attributes were set on it.
  EXPECT_EQ(report_.Printer()->CurrentBuffer()->LineAttr(2), 0);
}

TEST_F(MemoOutput, SectionAttributesAndHiddenZeros) {
  band_->Body()->Colored = true;
  band_->Body()->DoubleWidth = true;
  report_.values["Qty"] = VarFromInt(0);
  memo_->Content()->Add("x[Qty]y");
  memo_->HideZeros = true;
  memo_->Print();
  EXPECT_EQ(Lines(), (std::vector<std::string>{Esc(15) + Esc(21) + Esc(17) + "xy"}));
}

TEST_F(MemoOutput, AlternativeLanguageMemos) {
  report_.AltFormat.DecimalSeparator = ',';
  report_.MainFormat.DecimalSeparator = '.';
  RestoreFormatSettings(report_.MainFormat);
  report_.values["Price"] = VarFromFrac(2500000);
  memo_->Content()->Add("[Price]");
  memo_->AltLang = true;
  memo_->Print();
  EXPECT_EQ(report_.separators, ",");
  EXPECT_EQ(FormatSettings().DecimalSeparator, '.');  // the main settings are back
  EXPECT_EQ(Lines(), (std::vector<std::string>{Plain() + Esc(19) + "2,50" + Esc(18)}));
}

TEST_F(MemoOutput, OutsideTheShowingStageNothingIsWritten) {
  report_.values["Name"] = VarFromStr("abc");
  memo_->Content()->Add("[Name]!");
  report_.SetStage(stPrecalc);
  memo_->Print();
  ASSERT_EQ(memo_->OutputLines().size(), 1u);
  EXPECT_EQ(memo_->OutputLines()[0].Text(), "abc!");
  EXPECT_EQ(report_.Printer()->CurrentBuffer()->LineCount(), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{""}));
  memo_->SetText("<Cut>by script");
  report_.SetStage(stShowing);
  memo_->Print();  // script text is not expanded again, and its tags are the layout's
  EXPECT_EQ(Lines()[0], Plain() + Esc(25) + "by script");
}

}  // namespace
}  // namespace vq
