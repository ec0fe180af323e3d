#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/text/localize.h"
#include "rtl/classes.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

class TLocFont : public TPersistent {
  VQ_OBJECT(TLocFont, TPersistent)
 public:
  int32_t Charset = 1;
  std::string Name = "Sans";
};

// Translated as a nested object only when registered; Back points to itself.
class TLocNested : public TPersistent {
  VQ_OBJECT(TLocNested, TPersistent)
 public:
  std::string Title = "Summary";
  TPersistent* Back = this;
};

class TLocPlain : public TPersistent {
  VQ_OBJECT(TLocPlain, TPersistent)
 public:
  std::string Title = "Summary";
};

class TLocItem : public TCollectionItem {
  VQ_OBJECT(TLocItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  std::string Caption;
};

class TLocButton : public TComponent {
  VQ_OBJECT(TLocButton, TComponent)
 public:
  using TComponent::TComponent;
  std::string Caption;
  std::string Hint;
  TLocFont* Font = &font_;

 private:
  TLocFont font_;
};

class TLocForm : public TComponent {
  VQ_OBJECT(TLocForm, TComponent)
 public:
  TLocForm() : Items(TLocItem::StaticClass()) { Sorted.SetSorted(true); }
  std::string Caption = "Orders";
  std::string Status = "x";            // too short to translate
  std::string Multi = "Save\nOrders";  // has a line feed
  std::string Code = "Save";           // never translated (AddNotTranslatedProperty)
  std::string ReadOnlyText = "Save";
  TStringList Lines;
  TStringList Sorted;
  TCollection Items;
  TLocNested Nested;
  TLocPlain Plain;
  const std::string& GetReadOnlyText() const { return ReadOnlyText; }
  TStringList* GetLines() { return &Lines; }
  TStringList* GetSorted() { return &Sorted; }
  TCollection* GetItems() { return &Items; }
  TLocNested* GetNested() { return &Nested; }
  TLocPlain* GetPlain() { return &Plain; }
};

}  // namespace

VQ_BEGIN_CLASS(TLocFont)
VQ_PROP(Charset, &TLocFont::Charset, &TLocFont::Charset);
VQ_PROP(Name, &TLocFont::Name, &TLocFont::Name);
VQ_END_CLASS
VQ_BEGIN_CLASS(TLocNested)
VQ_PROP(Title, &TLocNested::Title, &TLocNested::Title);
VQ_PROP(Back, &TLocNested::Back, nullptr);
VQ_END_CLASS
VQ_BEGIN_CLASS(TLocPlain)
VQ_PROP(Title, &TLocPlain::Title, &TLocPlain::Title);
VQ_END_CLASS
VQ_BEGIN_CLASS(TLocItem)
VQ_PROP(Caption, &TLocItem::Caption, &TLocItem::Caption);
VQ_END_CLASS
VQ_BEGIN_CLASS(TLocButton)
VQ_PROP(Caption, &TLocButton::Caption, &TLocButton::Caption);
VQ_PROP(Hint, &TLocButton::Hint, &TLocButton::Hint);
VQ_PROP(Font, &TLocButton::Font, nullptr);
VQ_END_CLASS
VQ_BEGIN_CLASS(TLocForm)
VQ_PROP(Caption, &TLocForm::Caption, &TLocForm::Caption);
VQ_PROP(Status, &TLocForm::Status, &TLocForm::Status);
VQ_PROP(Multi, &TLocForm::Multi, &TLocForm::Multi);
VQ_PROP(Code, &TLocForm::Code, &TLocForm::Code);
VQ_PROP(ReadOnlyText, &TLocForm::GetReadOnlyText, nullptr);
VQ_PROP(Lines, &TLocForm::GetLines, nullptr);
VQ_PROP(Sorted, &TLocForm::GetSorted, nullptr);
VQ_PROP(Items, &TLocForm::GetItems, nullptr);
VQ_PROP(Nested, &TLocForm::GetNested, nullptr);
VQ_PROP(Plain, &TLocForm::GetPlain, nullptr);
VQ_END_CLASS

namespace {

std::unique_ptr<TDictionary> MakeDictionary(const std::string& langName, int32_t charset,
                                            std::initializer_list<std::pair<const char*, const char*>> entries) {
  auto d = std::make_unique<TDictionary>();
  d->LangName = langName;
  d->ToCharset = charset;
  for (const auto& [key, value] : entries) d->AddTranslate(key, value, false);
  return d;
}

// A form with a named button, an unnamed one, lines, a collection and
// nested objects; German knows every text, Russian only "Orders".
class LocalizeFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTranslatableClass(TLocNested::StaticClass());
    list_.Add(MakeDictionary("Deutsch", 161,
                             {{"Orders", "Bestellungen"},
                              {"Save", "Speichern"},
                              {"Save the order", "Sichern"},
                              {"Summary", "Übersicht"},
                              {"First line", "Erste Zeile"},
                              {"btnSave", "X"},
                              {"Sans", "Serif"},
                              {"Item one", "Eintrag eins"},
                              {"x", "y"}}));
    list_.Add(MakeDictionary("Russian", 204, {{"Orders", "Заказы"}}));
    list_.AddNotTranslatedProperty("TLocForm", "Code");
    list_.EnumFormsHook = [this](const std::function<void(TComponent*)>& proc) { proc(&form_); };

    save_ = new TLocButton(&form_);
    save_->SetName("btnSave");
    save_->Caption = "Save";
    save_->Hint = "Save the order";
    unnamed_ = new TLocButton(&form_);
    unnamed_->Caption = "Save";
    form_.Lines.Add("First line");
    form_.Lines.Add("");
    form_.Sorted.Add("Save");
    static_cast<TLocItem*>(form_.Items.Add())->Caption = "Item one";
  }

  TDictList list_;
  TLocForm form_;
  TLocButton* save_ = nullptr;
  TLocButton* unnamed_ = nullptr;
};

TEST_F(LocalizeFormTest, TranslatesPublishedTextsOfTheTree) {
  std::vector<std::pair<TComponent*, int>> told;
  list_.LanguageChangedHook = [&](TComponent* c, int index) { told.emplace_back(c, index); };
  list_.SetActiveDictIndex(1, false);
  list_.LocalizeForm(&form_, "main");

  EXPECT_EQ(form_.Caption, "Bestellungen");
  EXPECT_EQ(save_->Caption, "Speichern");
  EXPECT_EQ(save_->Hint, "Sichern");
  EXPECT_EQ(save_->Name(), "btnSave");  // names are identifiers, not texts
  EXPECT_EQ(save_->Font->Charset, 161);
  EXPECT_EQ(save_->Font->Name, "Sans");  // a font is not a translatable class
  EXPECT_EQ(unnamed_->Caption, "Save");  // no key of its own
  EXPECT_EQ(form_.Status, "x");
  EXPECT_EQ(form_.Multi, "Save\nOrders");
  EXPECT_EQ(form_.Code, "Save");
  EXPECT_EQ(form_.ReadOnlyText, "Save");
  EXPECT_EQ(form_.Lines[0], "Erste Zeile");
  EXPECT_EQ(form_.Lines[1], "");
  EXPECT_EQ(form_.Sorted[0], "Save");  // sorted lists hold data, not texts
  EXPECT_EQ(static_cast<TLocItem*>(form_.Items.Items(0))->Caption, "Eintrag eins");
  EXPECT_EQ(form_.Nested.Title, "Übersicht");  // registered; the reference back to itself ends there
  EXPECT_EQ(form_.Plain.Title, "Summary");

  // Components are told first, the form last, with the active index.
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], std::make_pair(static_cast<TComponent*>(save_), 1));
  EXPECT_EQ(told[1].first, unnamed_);
  EXPECT_EQ(told[2], std::make_pair(static_cast<TComponent*>(&form_), 1));
}

TEST_F(LocalizeFormTest, SwitchingLanguagesStartsAgainFromTheSourceValues) {
  list_.SetActiveDictIndex(1, true);
  EXPECT_EQ(save_->Caption, "Speichern");
  EXPECT_EQ(form_.Lines[0], "Erste Zeile");

  // Russian lacks "Save": the translated button goes back to its source value.
  list_.SetActiveDictIndex(2, true);
  EXPECT_EQ(form_.Caption, "Заказы");
  EXPECT_EQ(save_->Caption, "Save");
  EXPECT_EQ(save_->Font->Charset, 204);
  EXPECT_EQ(form_.Lines[0], "First line");
  EXPECT_EQ(static_cast<TLocItem*>(form_.Items.Items(0))->Caption, "Item one");

  list_.SetActiveDictIndex(1, true);
  EXPECT_EQ(form_.Caption, "Bestellungen");
  list_.SetActiveDictIndex(0, true);
  EXPECT_EQ(form_.Caption, "Orders");
  EXPECT_EQ(save_->Hint, "Save the order");
  EXPECT_EQ(form_.Nested.Title, "Summary");

  // Without retranslate the open forms stay as they are.
  list_.SetActiveDictIndex(1, false);
  EXPECT_EQ(form_.Caption, "Orders");
  EXPECT_FALSE(list_.KeepForms);  // only for the duration of the switch
}

TEST_F(LocalizeFormTest, FiltersAndTheSetPropertyHookDecide) {
  list_.SetActiveDictIndex(1, false);
  list_.ObjectFilter = [&](TObject* o, bool& allow) { allow = o != unnamed_ && o != &form_.Nested; };
  list_.PropertyFilter = [](TObject*, const std::string& name, bool& allow) { allow = name != "Hint"; };
  std::vector<std::string> untranslatedSeen;
  list_.SetPropertyHook = [&](const TDictionary& d, TObject* o, const TPropInfo*, bool& handled, std::string& value,
                              const std::string& untranslated) {
    EXPECT_EQ(d.LangName, "Deutsch");
    untranslatedSeen.push_back(untranslated);
    if (o == &form_) {
      handled = true;  // the hook sets the caption itself
      form_.Caption = "[" + value + "]";
    } else {
      value += "!";
    }
  };
  list_.LocalizeForm(&form_, "");
  EXPECT_EQ(form_.Caption, "[Bestellungen]");
  EXPECT_EQ(save_->Caption, "Speichern!");
  EXPECT_EQ(save_->Font->Charset, 161);
  EXPECT_EQ(save_->Hint, "Save the order");
  EXPECT_EQ(form_.Nested.Title, "Summary");
  EXPECT_EQ(static_cast<TLocItem*>(form_.Items.Items(0))->Caption, "Eintrag eins!");
  EXPECT_EQ(untranslatedSeen, (std::vector<std::string>{"Orders", "Item one", "Save"}));
}

}  // namespace
}  // namespace vq::test
