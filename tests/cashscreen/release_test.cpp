#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <memory>

#include "cashscreen/bpanels.h"
#include "cashscreen/screenhost.h"
#include "core/data/resources.h"
#include "fakehost.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

// Frees its panel from the panel's own click, as a screen script does.
struct Closer : TObject {
  TGPanel* Panel = nullptr;
  void Click(TObject*, std::int32_t, std::int32_t) { Panel->PostRelease(); }
};

TEST(PanelRelease, APanelFreesItselfOnceItsEventIsOver) {
  EnsureApplication();
  auto root = std::make_unique<TGPanel>();
  root->SetBounds(0, 0, 200, 100);
  auto* dialog = new TGPanel(root.get());
  dialog->SetParent(root.get());
  dialog->SetBounds(10, 10, 100, 50);
  auto* inner = new TGPanel(root.get());
  inner->SetParent(dialog);
  inner->SetBounds(60, 30, 10, 10);
  TGPanel* rootPanel = root.get();
  TScreenHostWidget host(std::move(root));
  Closer closer;
  closer.Panel = dialog;
  dialog->OnClick = MethodOf<&Closer::Click>(&closer);

  host.MousePress(20, 20);
  EXPECT_EQ(rootPanel->ControlCount(), 1) << "still there while its click runs";
  host.MouseRelease(20, 20);
  host.DeliverPosted();
  EXPECT_EQ(rootPanel->ControlCount(), 0);
  EXPECT_EQ(rootPanel->ComponentCount(), 0) << "its children went with it";

  // The root has no owner and no parent: its holder frees it.
  rootPanel->Perform(CM_RELEASE);
  EXPECT_EQ(host.Root(), rootPanel);
}

TEST(ScrollClient, InvalidatesTheClientArea) {
  test::TFakeScreenHost host;
  TGPanel root;
  root.SetHost(&host);
  root.SetBounds(0, 0, 200, 100);
  auto* panel = new TGPanel(&root);
  panel->SetParent(&root);
  panel->SetBounds(10, 20, 50, 40);
  panel->SetBorderWidth(2);
  host.Invalidated.clear();
  panel->ScrollClient(0);
  EXPECT_TRUE(host.Invalidated.empty()) << "nothing moves";
  panel->ScrollClient(-16);
  ASSERT_EQ(host.Invalidated.size(), 1u);
  EXPECT_EQ(host.Invalidated[0], TScreenRect::Bounds(12, 22, 46, 36));
}

TEST(IconResource, LoadsARawDataIconAndLeavesTheIconAloneOtherwise) {
  EnsureApplication();
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(qRgba(200, 10, 10, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "ICO"));
  // Resources must live as long as the program.
  static const QByteArray kIcon = bytes;
  static const QByteArray kNotAnIcon("not an icon");
  RegisterResource(RT_RCDATA, "CASHSCREEN_TEST_ICON",
                   {reinterpret_cast<const uint8_t*>(kIcon.data()), static_cast<size_t>(kIcon.size())});
  RegisterResource(RT_RCDATA, "CASHSCREEN_TEST_JUNK",
                   {reinterpret_cast<const uint8_t*>(kNotAnIcon.data()), static_cast<size_t>(kNotAnIcon.size())});
  const QImage before(3, 3, QImage::Format_ARGB32);
  struct Case {
    const char* Name;
    bool Loads;
  } cases[] = {{"CASHSCREEN_TEST_ICON", true},
               {"cashscreen_test_icon", true},
               {"CASHSCREEN_TEST_JUNK", false},
               {"NO_SUCH_ICON", false}};
  for (const Case& c : cases) {
    QImage icon = before;
    EXPECT_EQ(LoadIconFromResource(c.Name, icon), c.Loads) << c.Name;
    EXPECT_EQ(icon.size(), c.Loads ? QSize(16, 16) : QSize(3, 3)) << c.Name;
    if (c.Loads) {
      EXPECT_EQ(qRed(icon.pixel(5, 5)), 200) << c.Name;
    }
  }
}

}  // namespace
}  // namespace vq
