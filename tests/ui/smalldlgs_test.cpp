#include <QPushButton>
#include <QRadioButton>

#include "core/text/datalangs.h"
#include "kernel/programcontext.h"
#include "rtl/classes.h"
#include "ui/messageform.h"
#include "ui/qtdialogs.h"
#include "ui/smalldlgs.h"
#include "ui_fixture.h"

namespace vq::uitest {

class TSearchItem : public TPersistent {
  VQ_OBJECT(TSearchItem, TPersistent)
 public:
  std::string FName, FAltName;
  int FExtCode = 0;
  int FHidden = 0;
};

VQ_BEGIN_CLASS(TSearchItem)
VQ_PROP(Name, &TSearchItem::FName, &TSearchItem::FName);
VQ_PROP(AltName, &TSearchItem::FAltName, &TSearchItem::FAltName);
VQ_PROP(ExtCode, &TSearchItem::FExtCode, &TSearchItem::FExtCode);
VQ_PROP(Hidden, &TSearchItem::FHidden, &TSearchItem::FHidden);
VQ_END_CLASS

namespace {

TEST(ItemSearchTest, TextOccursInOneOfTheFieldsWithoutRegardToCase) {
  TSearchItem item;
  item.FName = "Espresso Doppio";
  item.FExtCode = 12345;
  item.FHidden = 777;
  struct {
    const char* text;
    bool matches;
  } cases[] = {{"", true}, {"234", true}, {"doppio", true}, {"ESPR", true}, {"777", false}, {"latte", false}};
  for (auto& c : cases) EXPECT_EQ(ItemMatchesSearchText(&item, c.text), c.matches) << c.text;
  EXPECT_TRUE(ItemMatchesText(&item, "777", {"Hidden"}));
  EXPECT_FALSE(ItemMatchesText(nullptr, "x", DefaultSearchFields()));
  EXPECT_EQ(DefaultSearchFields(),
            (std::vector<std::string>{"Name", "AltName", "Code", "ExtCode", "BarCodes", "ItemIdent"}));
}

class SmallDialogsTest : public GuiFixture {
 protected:
  TQtDialogs windows_;
  TProgramContext program_{&windows_};
  ~SmallDialogsTest() override {
    TfmSelStr::ResetLastValue();
    SetAltLanguageActive(false, 0);
  }
};

TEST_F(SmallDialogsTest, ItemCaptionFollowsTheActiveDataLanguage) {
  TSearchItem item;
  item.FName = "Tea";
  item.FAltName =
      "\xEF\xBB\xBF"
      "Чай";
  EXPECT_EQ(GetItemWideCaption(&item), "Tea");
  SetAltLanguageActive(true, 0);
  EXPECT_EQ(GetItemWideCaption(&item), QString::fromUtf8("Чай"));
  item.FAltName.clear();
  EXPECT_EQ(GetItemWideCaption(&item), "Tea");
}

TEST_F(SmallDialogsTest, EmptyListInformsAndOneStringIsChosenWithoutShowing) {
  int informed = 0;
  struct Closer : QObject {
    int* count;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show)
        if (auto* f = qobject_cast<TvqMessageForm*>(o)) {
          ++*count;
          QTimer::singleShot(0, f, [f] { f->Button(0)->click(); });
        }
      return false;
    }
  } closer;
  closer.count = &informed;
  qApp->installEventFilter(&closer);
  EXPECT_EQ(SelectStringFromList("Pick", {}), -1);
  EXPECT_EQ(informed, 1);
  EXPECT_EQ(SelectStringFromList("Pick", {"only"}), 0);
  EXPECT_EQ(informed, 1) << "one string needs no dialog";
  qApp->removeEventFilter(&closer);
}

TEST_F(SmallDialogsTest, TheValueChosenLastIsPreselected) {
  struct Chooser : QObject {
    int pick = 1;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show)
        if (auto* f = qobject_cast<TfmSelStr*>(o)) {
          QTimer::singleShot(0, f, [this, f] {
            SaveScreenshot(*f, "select_string");
            if (pick >= 0) f->Select(pick);
            f->findChild<QPushButton*>("btnOK")->click();
          });
        }
      return false;
    }
  } chooser;
  qApp->installEventFilter(&chooser);
  EXPECT_EQ(SelectStringFromList("Price type", {"Base", "Happy hour", "Staff"}), 1);
  chooser.pick = -1;  // take what the dialog preselects
  EXPECT_EQ(SelectStringFromList("Price type", {"Staff", "Base", "Happy hour", "x"}), 1)
      << "value 1 was chosen last: its choice is preselected";
  qApp->removeEventFilter(&chooser);

  TfmSelStr form;
  form.AddValue("a", "10");
  form.AddValue("b", "1");
  form.AddValue("c", "2");
  EXPECT_EQ(form.GetSelectedValue(), "1") << "the value chosen last is selected again";
}

}  // namespace
}  // namespace vq::uitest
