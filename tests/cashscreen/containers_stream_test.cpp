#include <gtest/gtest.h>

#include <QDir>
#include <fstream>
#include <sstream>

#include "cashscreen/keyboards.h"
#include "cashscreen/menupanel.h"
#include "cashscreen/qtcanvas.h"
#include "cashscreen/savingpanel.h"
#include "cashscreen/screenio.h"
#include "cashscreen/selectorpanel.h"
#include "cashscreen/tabcontrols.h"
#include "core/data/componentio.h"
#include "ui/vqapplication.h"

// Set by the build in a unit of its own (vq_source_definitions in CMakeLists.txt).
extern const char CASHSCREEN_FORMS_DIR[];

namespace vq {
namespace {

std::string ReadContainerForm(const std::string& name) {
  std::ifstream in(std::string(CASHSCREEN_FORMS_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ContainerStream, EveryContainerReadsAndWritesBackByteForByte) {
  const std::string text = ReadContainerForm("panels.txt");
  ASSERT_FALSE(text.empty());
  tEventList events;
  std::unique_ptr<TVisualComponent> root = CreateScreen(text, &events);
  EXPECT_EQ(SaveScreenText(root.get(), &events), text);

  auto* saving = ObjectAs<TSavingPanel>(root.get());
  ASSERT_NE(saving, nullptr);
  auto find = [&](const char* name) { return root->FindComponent(name); };
  auto* menu = ObjectAs<tMenuPanel>(find("Menu"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Items()->Count(), 4);
  EXPECT_EQ(menu->Items()->Items(3)->Operation, 143);
  auto* pages = ObjectAs<TGPageControl>(find("Pages"));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(pages->ActivePageIndex(), 2);
  EXPECT_EQ(ObjectAs<TSelectorPanel>(find("MainMenu"))->SelectorType().Value(), stMainMenu);
  EXPECT_EQ(ObjectAs<TSelectorPanel>(find("Custom"))->SelectorType().Value(), 200);
  EXPECT_TRUE(ObjectAs<TNumberKeyboard>(find("Pad"))->CopeckMode());
  EXPECT_EQ(ObjectAs<TVKeyboard>(find("Keys"))->KeyCount(), 63) << "keys are built when read";
  auto* hall = ObjectAs<THallButton>(saving->Controls(saving->ControlCount() - 1));
  ASSERT_NE(hall, nullptr);
  EXPECT_EQ(hall->BtnType(), sbPgDn);
  EXPECT_FALSE(hall->SyncProperties());

  EnsureApplication();
  QDir().mkpath("screenshots");
  EXPECT_TRUE(PaintScreenImage(root.get()).save("screenshots/panels.png"));
}

}  // namespace
}  // namespace vq
