// The demo's print layouts as a user meets them in Options, Printing,
// Documents and Layouts: every layout of every document opens in its designer
// from its "Maket" row without an error and previews text; the fiscal
// receipt's preview prices its dishes and prints to a PDF whose text can be
// found; a memo of it moves by mouse and by arrow keys and the server keeps
// where it went; the printer codes of the manager's folder are offered in a
// memo's content editor.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scenario.h"
#include "support/childprocess.h"

namespace vq::test {
namespace {

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The demo's layouts by the document whose tree node holds them, and a text
// their preview shows. The demo stores no layout text for its service prints
// and its old receipt yet: their designer opens on an empty page, whose
// preview has no lines (null here).
struct TDemoLayout {
  const char* Document;
  const char* Layout;
  bool Graphic;
  const char* Shows;
};
constexpr TDemoLayout kLayouts[] = {
    {"Bill", "Bill", false, "To pay in Euro"},
    {"Service print", "Service slip", false, nullptr},
    {"Internal print", "Internal slip", false, nullptr},
    {"Kitchen order", "Kitchen ticket", false, nullptr},
    {"Kitchen order/Kitchen copy", "Kitchen copy", false, nullptr},
    {"Fiscal receipt", "Fiscal receipt", false, "TOTAL"},
    {"Fiscal receipt", "Fiscal receipt (old)", false, nullptr},
    {"Fiscal receipt", "Graphic receipt", true, "Riverside Bistro"},
};

// The demo's "Fiscal receipt" layout in MAKETS.
constexpr int kFiscalReceiptLayout = 6;

// "x,y" of a "spot" answer ("OK x,y wxh"); false when it is none.
bool SpotAt(const std::string& answer, int& x, int& y, int& width) {
  int height = 0;
  return std::sscanf(answer.c_str(), "OK %d,%d %dx%d", &x, &y, &width, &height) == 4;
}

class LayoutScenario : public Scenario {
 protected:
  // Selects the layout's row in the open Documents and Layouts window and
  // runs its "Maket" row: the designer's answer ("OK dialog <title>: ...").
  std::string OpenDesigner(const TDemoLayout& layout) {
    if (!A().Do({std::string("tree ") + layout.Document, "tab Maket", std::string("row ") + layout.Layout})) return "";
    return A().Ask("edit Maket");
  }

  // The text the active preview shows, as its Save writes it to a file.
  std::string SavedPreview(const std::string& name) {
    const std::string file = folder_.File(name + ".txt");
    const std::string save = A().Ask("button Save");
    if (!StartsWith(save, "OK dialog Save")) {
      ADD_FAILURE() << "Save in the preview: " << save;
      return "";
    }
    if (!A().Do({"file " + file})) return "";
    return ReadAll(file);
  }

  // The fiscal receipt's designer, opened from Documents and Layouts on its
  // Properties tab, and where the memo is on its page; false (the failure
  // added) when it did not get there.
  bool DesignFiscalReceiptAt(const std::string& memo, int& x, int& y, int& width) {
    if (!A().Do({"menu Options/Printing/Documents and Layouts"})) return false;
    const std::string opened = OpenDesigner(kLayouts[5]);
    if (!StartsWith(opened, "OK dialog Maket designer")) {
      ADD_FAILURE() << opened;
      return false;
    }
    if (!A().Do({"tab Properties"})) return false;
    const std::string spotted = A().Ask("spot " + memo);
    if (!SpotAt(spotted, x, y, width)) {
      ADD_FAILURE() << spotted;
      return false;
    }
    return true;
  }

  // Opens the layout's designer and answers its preview's text; the designer
  // and the preview are closed again.
  std::string Previewed(const TDemoLayout& layout, const std::string& file) {
    const std::string opened = OpenDesigner(layout);
    const std::string title =
        std::string(layout.Graphic ? "Graphic layout" : "Maket designer") + ": \"" + layout.Layout + "\"";
    if (!StartsWith(opened, "OK dialog " + title)) {
      ADD_FAILURE() << layout.Layout << ": " << (opened.empty() ? "(no answer)" : opened);
      // An error box is closed as its user closes it, and the next layout is tried.
      if (StartsWith(opened, "OK dialog ")) A().Ask("close");
      return "";
    }
    std::string text;
    if (layout.Graphic) {
      // The graphic preview is a window of its own, which the modal editor
      // blocks: the user reaches its Save once the editor is closed.
      if (!A().Do({"button Preview", "button Cancel", "until 5 window => Preview"})) return "";
      text = SavedPreview(file);
      EXPECT_TRUE(A().Do({"close"}));
    } else {
      const std::string preview = A().Ask("button Preview");
      EXPECT_TRUE(StartsWith(preview, "OK dialog Preview")) << layout.Layout << ": " << preview;
      text = SavedPreview(file);
      EXPECT_TRUE(A().Do({"close", "button Cancel"}));
    }
    EXPECT_TRUE(A().Do({"until 5 window => Documents and Layouts"}));
    return text;
  }
};

TEST_F(LayoutScenario, EveryDemoLayoutOpensFromItsRowAndPreviewsText) {
  ASSERT_TRUE(A().Do({"menu Options/Printing/Documents and Layouts"}));
  int n = 0;
  for (const TDemoLayout& layout : kLayouts) {
    SCOPED_TRACE(layout.Layout);
    const std::string text = Previewed(layout, "layout" + std::to_string(++n));
    if (layout.Shows != nullptr) {
      EXPECT_TRUE(Contains(text, layout.Shows)) << text;
    }
    if (std::string(layout.Layout) == "Bill") {
      EXPECT_TRUE(Contains(text, "Bill, table ")) << text;
      // The dishes, each with its amount, and what is to be paid.
      static const std::regex dish("^\\S.* [0-9]+\\.[0-9][0-9] +[0-9]+\\.[0-9][0-9]$");
      int dishes = 0;
      for (const std::string& line : Lines(text)) dishes += std::regex_match(line, dish) ? 1 : 0;
      EXPECT_GT(dishes, 0) << text;
      EXPECT_TRUE(Contains(text, "To pay")) << text;
    }
  }
}

// The fiscal receipt's preview as a user reads it: the rows between the title's
// rule and the payments are the dishes; the payments and the summary follow.
struct TReceiptText {
  std::vector<std::string> Dishes, Paid;
  std::string Total;
};
TReceiptText ReadReceipt(const std::string& text) {
  TReceiptText receipt;
  int rules = 0;
  for (const std::string& line : Lines(text)) {
    if (StartsWith(line, "----")) {
      ++rules;
    } else if (StartsWith(line, "Paid")) {
      receipt.Paid.push_back(line);
    } else if (StartsWith(line, "TOTAL")) {
      receipt.Total = line;
    } else if (rules == 1 && !line.empty()) {
      receipt.Dishes.push_back(line);
    }
  }
  return receipt;
}

TEST_F(LayoutScenario, TheFiscalReceiptPreviewPricesItsDishesAndPrintsToAPdfWithText) {
  ASSERT_TRUE(A().Do({"menu Options/Printing/Documents and Layouts"}));
  const std::string opened = OpenDesigner(kLayouts[5]);
  ASSERT_TRUE(StartsWith(opened, "OK dialog Maket designer")) << opened;
  ASSERT_TRUE(StartsWith(A().Ask("button Preview"), "OK dialog Preview"));
  const std::string text = SavedPreview("receipt");
  const TReceiptText receipt = ReadReceipt(text);
  ASSERT_FALSE(receipt.Dishes.empty()) << text;
  static const std::regex priced(".* [0-9]+\\.[0-9][0-9] +[0-9][0-9,]*\\.[0-9][0-9]$");
  for (const std::string& dish : receipt.Dishes) {
    EXPECT_TRUE(std::regex_match(dish, priced)) << dish << "\n" << text;
    EXPECT_FALSE(dish.ends_with(" 0.00")) << dish << "\n" << text;
  }
  // Each payment names its currency, and none prints twice.
  for (const std::string& paid : receipt.Paid)
    EXPECT_TRUE(std::regex_match(paid, std::regex("Paid (Euro|Credit card) .*"))) << paid << "\n" << text;
  for (size_t i = 0; i < receipt.Paid.size(); ++i)
    for (size_t j = i + 1; j < receipt.Paid.size(); ++j) EXPECT_NE(receipt.Paid[i], receipt.Paid[j]) << text;
  // The total is no negative amount. (Some samples leave the receipt's check
  // fields blank, the total among them: a fault of the sample, reported.)
  EXPECT_TRUE(std::regex_match(receipt.Total, std::regex("TOTAL( +[0-9][0-9,]*\\.[0-9][0-9])?"))) << text;

  // Printed to a PDF file from the preview: its text can be found.
  const std::string pdf = folder_.File("receipt.pdf");
  const std::string print = A().Ask("button Print");
  ASSERT_TRUE(StartsWith(print, "OK dialog Print")) << print;
  ASSERT_TRUE(A().Do({"type Name=Print to File (PDF)", "type Output file=" + pdf, "button Print"}));
  const auto [status, found] = RunShell("pdftotext '" + pdf + "' -");
  ASSERT_EQ(status, 0) << found;
  // The first dish as the receipt cuts its name.
  const std::string dish = receipt.Dishes.front().substr(0, receipt.Dishes.front().find("  "));
  EXPECT_TRUE(Contains(found, dish)) << dish << " not in the PDF's text:\n" << found;
  EXPECT_TRUE(Contains(found, "TOTAL")) << found;
  EXPECT_TRUE(A().Do({"close", "button Cancel"}));
}

// A memo's Left in a stored layout text; -1 when the text has none.
int StoredLeft(const std::string& text, const std::string& memo) {
  const std::size_t at = text.find("object " + memo + ":");
  if (at == std::string::npos) return -1;
  std::smatch left;
  const std::string rest = text.substr(at, text.find(" end", at) - at);
  return std::regex_search(rest, left, std::regex("Left = (-?[0-9]+)")) ? std::stoi(left[1]) : -1;
}

TEST_F(LayoutScenario, AMemoMovesByMouseAndArrowKeysAndTheServerKeepsItsPlace) {
  int x = 0, y = 0, width = 0;
  ASSERT_TRUE(DesignFiscalReceiptAt("memTotalSum", x, y, width));
  // The total's amount, pressed where it is and dragged a quarter of its width
  // to the right, into the free columns right of the receipt: the press that
  // selects it also takes hold of it.
  ASSERT_TRUE(A().Do({"drag " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + width / 4) +
                          "," + std::to_string(y),
                      "until 5 inspect Name => memTotalSum"}));
  const std::string dragged = A().Ask("inspect Left");
  ASSERT_TRUE(StartsWith(dragged, "OK ")) << dragged;
  const int left = std::stoi(dragged.substr(3));
  EXPECT_GT(left, 16) << "the memo did not move";
  // Arrow keys move the selected memo a cell.
  ASSERT_TRUE(A().Do({"key Right Right Left", "until 5 inspect Left => " + std::to_string(left + 1)}));
  // OK keeps the layout in the item; Save sends it to the server.
  ASSERT_TRUE(A().Do({"button OK", "until 10 window => Documents and Layouts", "save"}));
  std::string stored;
  for (int i = 0; i < 50 && StoredLeft(stored, "memTotalSum") != left + 1; ++i) {
    stored = ServerBlob("MAKETS", kFiscalReceiptLayout, "Maket");
    if (StoredLeft(stored, "memTotalSum") != left + 1) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(StoredLeft(stored, "memTotalSum"), left + 1) << stored;
}

// The printer control codes of the manager's folder ("escape.dat"), read
// when the manager starts: the content editor of a memo offers them among its
// attributes, under "Escape".
TEST_F(LayoutScenario, ThePrinterCodesOfTheManagersFolderAreOfferedInTheContentEditor) {
  std::ofstream(A().Folder() + "/escape.dat") << "; the receipt printer\nW2 = #15 ; double width\nCut = #105 ; cut\n";
  Restart();
  int x = 0, y = 0, width = 0;
  ASSERT_TRUE(DesignFiscalReceiptAt("memTotalSum", x, y, width));
  const std::string at = std::to_string(x) + "," + std::to_string(y);
  ASSERT_TRUE(A().Do({"drag " + at + " " + at, "until 5 inspect Name => memTotalSum"}));
  const std::string editor = A().Ask("action Content");
  ASSERT_TRUE(StartsWith(editor, "OK dialog Content editor")) << editor;
  const std::string attributes = A().Ask("action Global Variables");
  ASSERT_TRUE(StartsWith(attributes, "OK dialog Attributes")) << attributes;
  EXPECT_TRUE(A().Do({"tree Escape/W2", "tree Escape/Cut"}));
  EXPECT_TRUE(A().Do({"button Cancel", "button Cancel", "button Cancel"}));
}

}  // namespace
}  // namespace vq::test
