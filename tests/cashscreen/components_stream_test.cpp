// Stored screens keep the map panel, the mask and date-time editors, the
// progress bar, the report, QR-code and web panels: written, read back into
// the same classes and values, and written again to the same text.
#include <gtest/gtest.h>

#include <sstream>

#include "cashscreen/mappanel.h"
#include "cashscreen/maskedit.h"
#include "cashscreen/progressbar.h"
#include "cashscreen/qrcodepanel.h"
#include "cashscreen/reppanel.h"
#include "cashscreen/screenio.h"
#include "cashscreen/webbrowser.h"
#include "core/data/componentio.h"

namespace vq::test {
namespace {

template <class C>
C* Add(TSavingPanel& root, const char* name) {
  auto* c = new C(&root);
  c->SetName(name);
  c->SetParent(&root);
  return c;
}

TEST(ComponentsStreamTest, TheLastComponentsReadAndWriteBack) {
  TSavingPanel root;
  root.SetName("Screen");
  auto* map = Add<THallPlanMapPanel>(root, "Map");
  map->SetDragMode(dmAutomatic);
  map->AddItem(5)->SetText("not stored: the plan keeps its items");
  auto* mask = Add<TGMaskEditor>(root, "Date");
  mask->SetEditMask("!99/99/00;1;_");
  mask->SetAutoCheck(true);
  auto* time = Add<TGDateTimeEditor>(root, "Time");
  time->SetKind(dtkDate);
  auto* bar = Add<TGProgressBar>(root, "Bar");
  bar->SetMax(40);
  bar->SetPosition(10);
  bar->SetShowText(true);
  auto* report = Add<TReportPanel>(root, "Report");
  report->SetInterval(2500);
  report->SetMaketParams("a=1");
  auto* qr = Add<TQRCodePanel>(root, "QR");
  qr->SetQRCodeData("Table 7");
  qr->SetQRCorrectLvl(2);
  auto* web = Add<TWebBrowserWindow>(root, "Web");
  web->SetBrowserKind(bkCef3);

  const std::string text = SaveScreenText(&root, nullptr);
  EXPECT_EQ(text.find("not stored"), std::string::npos);
  // Params is MaketParams under a second name: written once.
  std::istringstream lines(text);
  int params = 0;
  for (std::string line; std::getline(lines, line);) {
    line.erase(0, line.find_first_not_of(' '));
    params += line.rfind("Params =", 0) == 0;
  }
  EXPECT_EQ(params, 0) << text;
  EXPECT_NE(text.find("MaketParams = 'a=1'"), std::string::npos) << text;
  std::unique_ptr<TVisualComponent> again = CreateScreen(text, nullptr);
  auto find = [&](const char* name) { return again->FindComponent(name); };
  ASSERT_NE(ObjectAs<THallPlanMapPanel>(find("Map")), nullptr);
  EXPECT_EQ(ObjectAs<THallPlanMapPanel>(find("Map"))->DragMode(), dmAutomatic);
  EXPECT_EQ(ObjectAs<THallPlanMapPanel>(find("Map"))->GetItemCount(), 0);
  ASSERT_NE(ObjectAs<TGMaskEditor>(find("Date")), nullptr);
  EXPECT_EQ(ObjectAs<TGMaskEditor>(find("Date"))->EditMask(), "!99/99/00;1;_");
  EXPECT_TRUE(ObjectAs<TGMaskEditor>(find("Date"))->AutoCheck());
  ASSERT_NE(ObjectAs<TGDateTimeEditor>(find("Time")), nullptr);
  EXPECT_EQ(ObjectAs<TGDateTimeEditor>(find("Time"))->Kind(), dtkDate);
  ASSERT_NE(ObjectAs<TGProgressBar>(find("Bar")), nullptr);
  EXPECT_EQ(ObjectAs<TGProgressBar>(find("Bar"))->Position(), 10);
  EXPECT_EQ(ObjectAs<TGProgressBar>(find("Bar"))->Max(), 40);
  ASSERT_NE(ObjectAs<TReportPanel>(find("Report")), nullptr);
  EXPECT_EQ(ObjectAs<TReportPanel>(find("Report"))->Interval(), 2500u);
  EXPECT_EQ(ObjectAs<TReportPanel>(find("Report"))->MaketParams(), "a=1");
  ASSERT_NE(ObjectAs<TQRCodePanel>(find("QR")), nullptr);
  EXPECT_EQ(ObjectAs<TQRCodePanel>(find("QR"))->QRCodeData(), "Table 7");
  EXPECT_EQ(ObjectAs<TQRCodePanel>(find("QR"))->QRCorrectLvl(), 2);
  ASSERT_NE(ObjectAs<TWebBrowserWindow>(find("Web")), nullptr);
  EXPECT_EQ(ObjectAs<TWebBrowserWindow>(find("Web"))->BrowserKind(), bkCef3);
  EXPECT_EQ(SaveScreenText(again.get(), nullptr), text);
}

}  // namespace
}  // namespace vq::test
