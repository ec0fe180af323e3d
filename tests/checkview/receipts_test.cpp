// Worked receipts shown with the stored receipt format: the printed receipt,
// the bill before it, a cash prepayment and a stored check as a station
// writes it; pictures of each, scrolled to the end with the last line
// selected, go to screenshots/ in the build folder for people to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <fstream>
#include <sstream>

#include "cashscreen/qtcanvas.h"
#include "check/storedcheck.h"
#include "checkview/checkview.h"
#include "checkview/chvtypes.h"
#include "support/receiptfixture.h"

extern const char CHECKVIEW_FORMATS_DIR[];

namespace vq::test {
namespace {

void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "tests_checkview";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // kept for the process, as the other picture tests do
}

std::string ReceiptFormat() {
  std::ifstream in(std::string(CHECKVIEW_FORMATS_DIR) + "/receipt.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The texts drawn on one row band.
std::vector<std::string> TextsNear(const TRecordingCanvas& canvas, std::int32_t top, std::int32_t bottom) {
  std::vector<std::string> out;
  for (const TCanvasCall& c : canvas.Calls)
    if (c.What == TCanvasCall::TextOut && c.Rect.Top >= top && c.Rect.Top < bottom) out.push_back(c.Caption);
  return out;
}

class WorkedReceipts : public ReceiptFixture {
 protected:
  WorkedReceipts() {
    FillLineKinds(7);
    soup = Dish(10, 100, 2000);
    TDish* steak = Dish(11, 201, 1000);
    receipt = Receipt(900);
    receipt->CheckNum = 17;
    TCheckCurrLine* cash = Line(receipt, 901);
    TCheckCurrLine* card = Line(receipt, 902);
    Bind(soup, cash, 910, 2000, 1200, 0, 11, 183);
    Bind(steak, card, 920, 1000, 1000, -100, 11, 137);
    Pay(cash, 950, 1200);
    Pay(card, 960, 900);
  }
  ~WorkedReceipts() override {
    FreeVwItemRegistry();
    RegisterCheckViewItems();
  }
  void Pay(TCheckCurrLine* line, int32_t uni, int64_t basic) {
    auto* pay = new TPayLine;
    pay->SetUNI(uni);
    pay->SetSession(session);
    pay->SetCurrency(Currency());
    pay->OriginalSum = TMoney(basic);
    pay->SetBasicSum(TMoney(basic));
    pay->NationalSum = TMoney(basic);
    session->GetLines()->Add(pay);
    pay->SetCurrLine(line);
    pay->SetPrintCheck(receipt);
    pay->IsPrepay = false;
  }
  // The session and the lines the filter keeps, in a view of the given height.
  void Show(TCheckView& view, TOrderSession* from, std::int32_t height,
            const std::function<bool(TDrawItem*)>& keep = nullptr) {
    view.SetBounds(0, 0, 300, height);
    view.SetFormat(ReceiptFormat());
    view.SetCaption("Table 12");
    auto* list = new TCheckItemList;
    list->AddItem(from);
    for (int i = 0; i < from->GetLines()->Count(); ++i)
      if (!keep || keep(from->GetLines()->Items(i))) list->AddItem(from->GetLines()->Items(i));
    view.SetItems(list);
    view.CalcItemPositions();
  }
  // The picture of the view scrolled to its end with the last line selected.
  void Screenshot(TCheckView& view, const std::string& name) {
    EnsureGuiApplication();
    view.MoveSelection(3, true);
    QDir().mkpath("screenshots");
    const QImage image = PaintScreenImage(&view);
    EXPECT_TRUE(image.save(QString::fromStdString("screenshots/" + name + ".png"))) << name;
  }

  TDish* soup = nullptr;
  tPrintCheckItem* receipt = nullptr;
};

TEST_F(WorkedReceipts, TheReceiptShowsTheSoupWithItsSumOnItsRow) {
  TCheckView view;
  Show(view, session, 400);
  const std::int32_t soupRow = view.ItemTop(view.Items()->IndexOf(soup)) + view.GetClientRect().Top;
  TRecordingCanvas canvas;
  view.PaintVisible(canvas, {TScreenRect::Bounds(0, 0, 300, 400)});
  const std::vector<std::string> row = TextsNear(canvas, soupRow, soupRow + 20);
  EXPECT_NE(std::find(row.begin(), row.end(), "Soup"), row.end());
  EXPECT_NE(std::find(row.begin(), row.end(), "12.00"), row.end());
  const std::vector<std::string> all = TextsNear(canvas, 0, 400);
  EXPECT_NE(std::find(all.begin(), all.end(), "Receipt 17"), all.end());
  Show(view, session, 90);
  Screenshot(view, "receipt");
  EXPECT_GT(view.ScrollPos(), 0);
}

TEST_F(WorkedReceipts, TheBillShowsTheDishesBeforeTheReceipt) {
  TCheckView view;
  Show(view, session, 60, [](TDrawItem* item) { return ObjectAs<TDish>(item) != nullptr; });
  EXPECT_EQ(view.Items()->Count(), 3);
  Screenshot(view, "bill");
  EXPECT_EQ(view.ItemIndex(), 2);
}

TEST_F(WorkedReceipts, ACashPrepaymentShowsAsAPayment) {
  auto* deposit = new TPayLine;
  deposit->SetUNI(970);
  deposit->SetSession(session);
  deposit->SetCurrency(Currency());
  deposit->OriginalSum = TMoney(-2000);
  deposit->IsPrepay = true;
  session->GetLines()->Add(deposit);
  TCheckView view;
  Show(view, session, 80, [&](TDrawItem* item) { return item == deposit; });
  ASSERT_EQ(view.Positions().size(), 2u);
  EXPECT_EQ(view.Positions()[1].Height, 18);
  Screenshot(view, "deposit");
}

TEST_F(WorkedReceipts, AStoredCheckShowsItsSessions) {
  const StoredCheck stored = MakeStoredCheck();
  LoadedCheck check(stored);
  TCheckView view;
  view.SetBounds(0, 0, 300, 120);
  view.SetFormat(ReceiptFormat());
  auto* list = new TCheckItemList;
  for (int s = 0; s < check.sessions->Count(); ++s) {
    auto* from = ObjectAs<TOrderSession>(check.sessions->Items(s));
    list->AddItem(from);
    for (int i = 0; i < from->GetLines()->Count(); ++i) list->AddItem(from->GetLines()->Items(i));
  }
  view.SetItems(list);
  view.CalcItemPositions();
  TRecordingCanvas canvas;
  view.SetBounds(0, 0, 300, 1000);
  view.PaintVisible(canvas, {TScreenRect::Bounds(0, 0, 300, 1000)});
  const std::vector<std::string> all = TextsNear(canvas, 0, 1000);
  EXPECT_NE(std::find(all.begin(), all.end(), "Soup"), all.end());
  view.SetBounds(0, 0, 300, 120);
  Screenshot(view, "storedcheck");
}

// The dark pixels of an image as the box they cover (empty when none).
QRect InkOf(const QImage& image) {
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
  return ink;
}

TEST_F(WorkedReceipts, OnTheScreenATextIsCutAtItsElementsEdgesAndOnlyThere) {
  EnsureGuiApplication();
  // The soup's name in a field at 30,0 of the given size, on a dish line
  // without borders; the view has no caption, border or scroll bar.
  auto shown = [&](std::int32_t width, std::int32_t height) {
    TDfmFormat panel;
    panel.FormatKey = 7;
    auto* dish = new TLineFormat(&panel);
    dish->SetParent(&panel);
    dish->SetLine(3);
    dish->SetBounds(0, 0, 200, 30);
    auto* name = new TFieldFormat(&panel);
    name->SetParent(dish);
    name->SetBounds(30, 0, width, height);
    name->SetFieldName("Name");
    name->SetVerAlign(tvTop);
    TCheckView view;
    view.SetScrollBarWidth(0);
    view.SetBorderWidth(0);
    view.SetBounds(0, 0, 200, 30);
    view.SetFormat(panel.SaveToString());
    auto* list = new TCheckItemList;
    list->AddItem(soup);
    view.SetItems(list);
    view.CalcItemPositions();
    return InkOf(PaintScreenImage(&view));
  };
  const QRect whole = shown(120, 30);
  ASSERT_FALSE(whole.isEmpty());
  EXPECT_GE(whole.left(), 30);
  EXPECT_GT(whole.width(), 12);
  EXPECT_GT(whole.height(), 6);
  // Narrower and lower than its text, the element keeps the ink inside itself.
  const QRect cut = shown(12, whole.top() + 6);
  ASSERT_FALSE(cut.isEmpty());
  EXPECT_EQ(cut.left(), whole.left());
  EXPECT_EQ(cut.top(), whole.top());
  EXPECT_LE(cut.right(), 30 + 12 - 1);
  EXPECT_LE(cut.bottom(), whole.top() + 6 - 1);
}

}  // namespace
}  // namespace vq::test
