// The editor base, the standard and scalar editors: texts, parsing, errors,
// multi-object writes and the edit protocol.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/editordialogs.h"
#include "inspector/editors/scalareditors.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "support/currentdialogs.h"
#include "support/fakeinspectordata.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"

#include <filesystem>

namespace vq::test {
namespace {

// The program's separators for one test, restored afterwards.
class SeparatorScope {
 public:
  SeparatorScope(char decimal, char thousands) : saved_(FormatSettings()) {
    FormatSettings().DecimalSeparator = decimal;
    FormatSettings().ThousandSeparator = thousands;
  }
  ~SeparatorScope() { FormatSettings() = saved_; }

 private:
  TFormatSettings saved_;
};

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "no error";
}

TEST(EditorBase, UnboundEditorAnswersOnlyVolatileAndIsDefault) {
  TvqIntegerProperty editor(nullptr, 0, nullptr);
  for (int a = 0; a <= 19; ++a) {
    if (a != paVolatileSubProps) {
      EXPECT_FALSE(editor.GetAttribute(a)) << a;
    }
  }
  EXPECT_TRUE(editor.IsDefaultValue());
  EXPECT_EQ(editor.GetComponent(0), nullptr);
  EXPECT_THROW(editor.GetComponent(65537), ERangeError);
}

// The inspector rebuilds its rows when the data changes, while sub-editors
// handed out earlier may still live: they lose their parent instead of
// telling a freed one that they go.
TEST(EditorBase, SubEditorsOutlivingTheirParentLoseIt) {
  auto parent = std::make_unique<TvqIntegerProperty>(nullptr, 0, nullptr);
  TvqIntegerProperty kept(nullptr, 0, parent.get());
  { TvqIntegerProperty gone(nullptr, 0, parent.get()); }
  TvqIntegerProperty other(nullptr, 0, parent.get());
  EXPECT_EQ(kept.Parent, parent.get());
  parent.reset();
  EXPECT_EQ(kept.Parent, nullptr);
  EXPECT_EQ(other.Parent, nullptr);
  EXPECT_FALSE(kept.GetAttribute(paReadOnly)) << "asks no parent";
}

TEST(EditorBase, DifferingValuesReadTheFirstObject) {
  TSample a, b;
  a.FCount = 1;
  b.FCount = 2;
  auto editor = Bind<TvqIntegerProperty>({&a, &b}, "Count");
  EXPECT_FALSE(editor->AllEqual());
  EXPECT_EQ(editor->Value(), "1");
  b.FCount = 1;
  EXPECT_TRUE(editor->AllEqual());
}

TEST(EditorBase, EditCyclesThroughTheValueList) {
  struct Case {
    TSampleKind from;
    TSampleKind to;
  };
  // The list is sorted: skLarge, skNone, skSmall.
  for (auto [from, to] : {Case{skLarge, skNone}, Case{skSmall, skLarge}}) {
    TSample s;
    s.FKind = from;
    Bind<TvqEnumProperty>({&s}, "Kind")->Edit(false);
    EXPECT_EQ(s.FKind, to) << int(from);
  }
  // A value not in the list gives the first entry; an empty list changes nothing.
  struct TListed : TStringSelectProperty {
    VQ_PROPERTY_EDITOR(TListed, TStringSelectProperty);
    void GetSelectValues(std::string& comma) override { comma = list; }
    std::string list = "x,y";
  };
  TSample s;
  s.FName = "q";
  auto editor = Bind<TListed>({&s}, "Name");
  editor->Edit(false);
  EXPECT_EQ(s.FName, "x");
  editor->Edit(false);
  EXPECT_EQ(s.FName, "y");
  editor->Edit(false);
  EXPECT_EQ(s.FName, "x");
  editor->list = "";
  editor->InvalidateValueList();
  EXPECT_NO_THROW(editor->Edit(false));
  EXPECT_EQ(s.FName, "x");
  // An editor without value cycling refuses.
  EXPECT_THROW(Bind<TvqIntegerProperty>({&s}, "Count")->Edit(false), EPropertyUnchanged);
}

TEST(EditorBase, RefusedConfirmationWritesNothingAndWarningsAccumulateItemText) {
  test::TScriptedContext context;
  TSample a, b;
  TOther c;
  int asked = 0;
  std::vector<std::string> shown;
  TFakeInspectorData data;
  data.Parameters = [&](const std::string& name, TObject* object, TPropertyParameters& p) {
    EXPECT_EQ(name, "Count");
    p.ItemText += object->ClassName() + ";";
    if (object->ClassType() == TSample::StaticClass()) p.Message = "%s changes %s";
    p.MessageArg = "Count";
  };
  context.Dialogs.OnQuestion = [&](const std::string&) { return ++asked, false; };
  // The information box carries a warning sign.
  context.Dialogs.OnMessage = [&](TMessageKind kind, const std::string& text) {
    shown.push_back(std::string(kind == TMessageKind::Warning ? "Information" : "other") + "|" + text);
  };
  // Information: shown after each class once a message is set, ItemText growing.
  auto editor = std::make_unique<TvqIntegerProperty>(nullptr, 3, nullptr);
  editor->SetDialogs(context.Dialogs);
  editor->SetPropEntry(0, &a, TSample::StaticClass()->FindProperty("Count"));
  editor->SetPropEntry(1, &b, TSample::StaticClass()->FindProperty("Count"));
  editor->SetPropEntry(2, &c, TOther::StaticClass()->FindProperty("Count"));
  editor->SetValue("5");
  EXPECT_EQ(shown, (std::vector<std::string>{"Information|TSample; changes Count",
                                             "Information|TSample;TOther; changes Count"}));
  EXPECT_EQ(asked, 0);
  // A confirmation asked before the change; No writes nothing.
  data.Parameters = [&](const std::string&, TObject*, TPropertyParameters& p) {
    p.Message = "Sure?";
    p.Flags |= ppfConfirm;
  };
  EXPECT_THROW(editor->SetValue("7"), EPropertyUnchanged);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(a.FCount, 5);
  EXPECT_EQ(c.FCount, 5);
}

TEST(EditorBase, QueuedEditorsAreFreedDeepestFirst) {
  std::vector<std::string> freed;
  struct TNoted : TvqPropertyEditor {
    VQ_PROPERTY_EDITOR(TNoted, TvqPropertyEditor);
    ~TNoted() override { log->push_back(label); }
    std::vector<std::string>* log = nullptr;
    std::string label;
  };
  auto* parent = new TNoted(nullptr, 0, nullptr);
  auto* child = new TNoted(nullptr, 0, parent);
  auto* grandchild = new TNoted(nullptr, 0, child);
  for (auto [e, l] : {std::pair{parent, "parent"}, std::pair{child, "child"}, std::pair{grandchild, "grandchild"}}) {
    e->log = &freed;
    e->label = l;
  }
  QueueEditorRelease(parent);
  QueueEditorRelease(grandchild);
  QueueEditorRelease(child);
  ReleaseQueuedEditors();
  EXPECT_EQ(freed, (std::vector<std::string>{"grandchild", "child", "parent"}));
}

TEST(EditorBase, AssertionsOfTheItemList) {
  TSample s;
  TOther o;
  auto editor = std::make_unique<TvqIntegerProperty>(nullptr, 2, nullptr);
  editor->SetPropEntry(0, &s, TSample::StaticClass()->FindProperty("Count"));
  editor->SetPropEntry(1, &o, TOther::StaticClass()->FindProperty("Count"));
  std::vector<TObject*> list;
  EXPECT_NE(ErrorOf([&] {
              editor->fillEditItemsList(list, TSample::StaticClass());
            }).find("unexpected item type (editor: TvqIntegerProperty, itemType: TOther, waitingClass: TSample)"),
            std::string::npos);
  list.clear();
  editor->fillEditItemsList(list, nullptr);
  EXPECT_EQ(list, (std::vector<TObject*>{&s, &o}));
}

TEST(StandardEditors, IntegerRangeAndParameters) {
  TSample s;
  auto editor = Bind<TvqIntegerProperty>({&s}, "Level");
  EXPECT_EQ(ErrorOf([&] { editor->SetValue("101"); }), "EvqPropertyError: Value must be between 0 and 100");
  editor->SetValue("100");
  EXPECT_EQ(s.FLevel.Value(), 100);
  EXPECT_EQ(ErrorOf([&] { editor->SetValue("x"); }).rfind("EConvertError", 0), 0u);
  TFakeInspectorData data;
  data.Parameters = [](const std::string&, TObject*, TPropertyParameters& p) {
    p.MinValue = 10;
    p.Flags |= ppfMinValue;
  };
  EXPECT_EQ(ErrorOf([&] { editor->SetValue("5"); }), "EvqPropertyError: Value must be between 10 and 100");
  editor->SetValue("10");
  EXPECT_EQ(s.FLevel.Value(), 10);
}

TEST(StandardEditors, ValueTextsAndParsing) {
  struct Case {
    const char* prop;
    const char* typed;  // set first unless empty
    const char* shown;  // the value text afterwards
    const char* error;  // the error's class and message, or ""
  };
  const Case cases[] = {
      {"Letter", "#9", "#9", ""},
      {"Letter", "#65", "A", ""},
      {"Letter", " ", "#32", ""},
      {"Letter", "!", "#33", ""},
      {"Letter", "AB", "", "EvqPropertyError: Invalid property value"},
      {"Kind", "sklarge", "Large", ""},
      {"Kind", "small", "Small", ""},
      {"Kind", "skHuge", "", "EvqPropertyError: Invalid property value"},
      {"Active", "tRUE", "True", ""},
      {"Active", "FALSE", "False", ""},
      {"Active", "2", "True", ""},
      {"Active", "0", "False", ""},
      {"Ratio", "0.1", "0.1", ""},
      {"Small", "0.1", "0.1", ""},
      {"Big", "-9000000000", "-9000000000", ""},
      {"Name", "  padded  ", "padded", ""},
      {"Kinds", "", "[]", ""},
      {"Lines", "", "(String list)", ""},
  };
  for (const Case& c : cases) {
    TSample s;
    TvqPropertyEditorClass cls = GetPropertyEditorClass(TSample::StaticClass()->FindProperty(c.prop), &s);
    ASSERT_NE(cls, nullptr) << c.prop;
    std::unique_ptr<TvqPropertyEditor> editor(cls->Create(nullptr, 1, nullptr));
    editor->SetDialogs(test::CurrentProgramDialogs());
    editor->SetPropEntry(0, &s, TSample::StaticClass()->FindProperty(c.prop));
    const std::string error = *c.typed ? ErrorOf([&] { editor->SetValue(c.typed); }) : "no error";
    if (*c.error) {
      EXPECT_EQ(error, c.error) << c.prop << " " << c.typed;
      continue;
    }
    EXPECT_EQ(error, "no error") << c.prop << " " << c.typed;
    if (std::string(c.prop) != "Lines") {
      EXPECT_EQ(editor->Value(), c.shown) << c.prop << " " << c.typed;
    }
  }
  // Bool refuses other words with a conversion error.
  TSample s;
  EXPECT_EQ(ErrorOf([&] { Bind<TvqBoolProperty>({&s}, "Active")->SetValue("yes"); }).rfind("EConvertError", 0), 0u);
  // An ordinal beyond the type's maximum shows the maximum's words.
  s.FKind = TSampleKind(7);
  EXPECT_EQ(Bind<TvqEnumProperty>({&s}, "Kind")->Value(), "Large");
  // Precision by float type: a single shows 7 digits, a double 15.
  s.FSmall = 1.0f / 3;
  s.FRatio = 1.0 / 3;
  EXPECT_EQ(Bind<TvqFloatProperty>({&s}, "Small")->Value(), "0.3333333");
  EXPECT_EQ(Bind<TvqFloatProperty>({&s}, "Ratio")->Value(), "0.333333333333333");
  // Class properties: "(type)" in words, equal whatever they hold.
  EXPECT_EQ(Bind<TvqClassProperty>({&s}, "Lines")->Value(), "(String list)");
}

TEST(StandardEditors, StringLimitsAndKeys) {
  TSample s;
  auto code = Bind<TvqStringProperty>({&s}, "Code");
  EXPECT_EQ(code->GetEditLimit(), 20);
  std::string key;
  code->GetEditorKey(key);
  EXPECT_EQ(key, "[20]");
  EXPECT_EQ(Bind<TvqStringProperty>({&s}, "Name")->GetEditLimit(), 2147483647);
  // The string form: a cancelled form changes nothing and says so.
  s.FName = "old";
  TScriptedContext context;
  context.Dialogs.OnModal(&ExecStringForm, [](const std::string& caption, std::string& text, int max, bool readOnly) {
    EXPECT_EQ(caption, "Row");
    EXPECT_FALSE(readOnly);
    return false;
  });
  auto withForm = Bind<TvqStringPropertyWithFormEdit>({&s}, "Name");
  EXPECT_TRUE(withForm->GetAttribute(paDialog));
  TEditInfo info;
  info.Caption = "Row";
  EXPECT_THROW(withForm->ButtonClick(info), EPropertyUnchanged);
  context.Dialogs.OnModal(&ExecStringForm,
                          [](const std::string&, std::string& text, int, bool) { return text = " new ", true; });
  withForm->ButtonClick(info);
  EXPECT_EQ(s.FName, "new");
}

TEST(StandardEditors, ColourDialogKeepsCustomColoursInTheSettingsFile) {
  TTempFolder folder;
  const std::string file = folder.File("user.ini");
  const std::string savedFolder = StoreBaseFolder();
  SetStoreBaseFolder(folder.Path());
  ScopeExit restoreFolder([&] { SetStoreBaseFolder(savedFolder); });
  TScriptedContext context;
  context.Dialogs.OnModal(&ExecColorDialog, [](std::int32_t& colour, std::vector<std::string>& custom) {
    EXPECT_EQ(custom.size(), 16u);
    custom[0] = "00FF00";
    colour = 255;
    return false;  // cancelled: nothing set, the custom colours still kept
  });
  TSample s;
  auto colour = Bind<TvqColorProperty>({&s}, "Count");
  TEditInfo info;
  info.ButtonIndex = 0;
  colour->ButtonClick(info);  // only button 1 opens the dialog
  EXPECT_FALSE(std::filesystem::exists(file));
  info.ButtonIndex = 1;
  colour->ButtonClick(info);
  EXPECT_EQ(s.FCount, 0);
  EXPECT_EQ(TMemIniFile(file).ReadString("Custom Colors", "ColorA", ""), "00FF00");
  context.Dialogs.OnModal(&ExecColorDialog, [](std::int32_t& colour, std::vector<std::string>& custom) {
    EXPECT_EQ(custom[0], "00FF00");
    colour = 255;
    return true;
  });
  colour->ButtonClick(info);
  EXPECT_EQ(s.FCount, 255);
  // A window's store whose values still wait in the shared image of the file
  // keeps them beside the custom colours.
  {
    TComponent probe;
    probe.SetName("Probe");
    probe.SetTag(7);
    TvqPropertiesStore store;
    store.SetStorageName(".\\user.ini");
    store.AddEntry(&probe, {"Tag"});
    store.Store(false, true);
    context.Dialogs.OnModal(&ExecColorDialog, [](std::int32_t&, std::vector<std::string>& custom) {
      custom[0] = "0000FF";
      return false;
    });
    colour->ButtonClick(info);
  }
  FlushSharedIniImage();
  const TMemIniFile kept(file);
  EXPECT_EQ(kept.ReadString("Custom Colors", "ColorA", ""), "0000FF");
  TStringList sections;
  kept.ReadSections(sections);
  bool tagKept = false;
  for (int i = 0; i < sections.Count(); ++i) tagKept |= kept.ReadString(sections[i], "Tag", "") == "7";
  EXPECT_TRUE(tagKept) << sections.Text();
  colour->SetValue("clRed");
  EXPECT_EQ(s.FCount, 255);
  colour->SetValue("");
  EXPECT_EQ(s.FCount, 0);
}

TEST(StandardEditors, MultiStringSelection) {
  struct TPick : TMultiStringsSelectProperty {
    VQ_PROPERTY_EDITOR(TPick, TMultiStringsSelectProperty);
    void GetSelectValues(std::string& comma) override { comma = "ab,c,d"; }
  };
  TSample s;
  auto editor = Bind<TPick>({&s}, "Name");
  editor->SetValue(";2:ab;1:c");
  EXPECT_EQ(editor->Value(), ";2:ab;1:c");
  EXPECT_EQ(s.FName, "ab,c");
  TEditInfo info;
  info.ButtonIndex = 2;  // invert
  editor->ButtonClick(info);
  EXPECT_EQ(s.FName, "d");
  info.ButtonIndex = 0;  // all
  editor->ButtonClick(info);
  EXPECT_EQ(s.FName, "ab,c,d");
  editor->SetValue("ab");  // no leading ";": nothing selected
  EXPECT_EQ(s.FName, "");
  EXPECT_THROW(editor->SetValue(";2ab"), EAssertionFailed);
  EXPECT_THROW(editor->SetValue(";9:ab"), EAssertionFailed);
}

TEST(StandardEditors, SetsAndTheirElements) {
  TSample a, b;
  a.FKinds = TSampleKinds{skNone, skLarge};
  b.FKinds = TSampleKinds{skSmall};
  auto set = Bind<TvqSetProperty>({&a, &b}, "Kinds");
  EXPECT_EQ(set->Value(), "[None,Large]");
  std::vector<std::unique_ptr<TvqPropertyEditor>> elements;
  set->GetProperties(nullptr, [&](TvqPropertyEditor* e) { elements.emplace_back(e); });
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[2]->Name(), "skLarge");
  EXPECT_EQ(elements[2]->Value(), "True");
  EXPECT_FALSE(elements[2]->AllEqual());
  // Setting one element changes only that bit in each object's own set.
  elements[2]->SetValue("true");
  EXPECT_EQ(a.FKinds, (TSampleKinds{skNone, skLarge}));
  EXPECT_EQ(b.FKinds, (TSampleKinds{skSmall, skLarge}));
  elements[0]->SetValue("no");
  EXPECT_EQ(a.FKinds, (TSampleKinds{skLarge}));
  EXPECT_EQ(b.FKinds, (TSampleKinds{skSmall, skLarge}));
}

TEST(StandardEditors, OtherItemWithoutObjectIsHidden) {
  struct TNoOther : TvqOtherItemProperty {
    VQ_PROPERTY_EDITOR(TNoOther, TvqOtherItemProperty);
    TObject* GetOtherItem(TObject*) override { return nullptr; }
  };
  TSample s;
  TNoOther unbound(nullptr, 0, nullptr);
  EXPECT_EQ(unbound.Value(), "N/A");
  auto editor = Bind<TNoOther>({&s}, "Lines");
  EXPECT_EQ(editor->Value(), "instance of nil");
  EXPECT_TRUE(editor->GetAttribute(paHidden));
  EXPECT_FALSE(editor->GetAttribute(paSubProperties));
  // One that shows the bound object lists its properties, read-only by name.
  auto shown = Bind<TvqOtherItemProperty>({&s}, "Lines");
  shown->AddShownName("Count");
  shown->AddShownName("Name");
  shown->AddReadOnlyName("Name");
  EXPECT_EQ(shown->Value(), "instance of TSample");
  std::vector<std::unique_ptr<TvqPropertyEditor>> children;
  shown->GetProperties(nullptr, [&](TvqPropertyEditor* e) { children.emplace_back(e); });
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0]->Name(), "Count");
  EXPECT_FALSE(children[0]->GetAttribute(paReadOnly));
  EXPECT_TRUE(children[1]->GetAttribute(paReadOnly));
  EXPECT_TRUE(children[1]->GetAttribute(paOtherItemChild));
}

TEST(ScalarEditors, FixedPointWithTheProgramSeparators) {
  SeparatorScope scope(',', '.');
  struct Case {
    const char* prop;
    TvqPropertyEditorClass editor;
    std::int64_t stored;
    const char* shown;
  };
  const Case cases[] = {
      {"Price", TMoneyProperty::StaticEditorClass(), -150, "-1,50"},
      {"Price", TAbsMoneyProperty::StaticEditorClass(), -150, "1,50"},
      {"Price", TAbsMoneyProperty::StaticEditorClass(), 123456789, "1.234.567,89"},
      {"Rate", TRateProperty::StaticEditorClass(), 10000, "1,0000"},
      {"Discount", TPercentProperty::StaticEditorClass(), -1250, "12,50"},
      {"Portion", TWeightProperty::StaticEditorClass(), 1500, "1,500"},
      {"Amount", TQuantityProperty::StaticEditorClass(), -2, "-0,002"},
  };
  for (const Case& c : cases) {
    TSample s;
    std::unique_ptr<TvqPropertyEditor> editor(c.editor->Create(nullptr, 1, nullptr));
    editor->SetDialogs(test::CurrentProgramDialogs());
    editor->SetPropEntry(0, &s, TSample::StaticClass()->FindProperty(c.prop));
    static_cast<TvqOrdinalProperty*>(editor.get())->SetValueAsInt64(c.stored);
    EXPECT_EQ(editor->Value(), c.shown) << c.prop << " " << c.editor->Name;
  }
  TSample s;
  auto money = Bind<TAbsMoneyProperty>({&s}, "Price");
  money->SetValue("-12,345");
  EXPECT_EQ(s.FPrice.Value(), 1235);  // made non-negative, extra digits rounded half up
  EXPECT_EQ(money->GetPropKind(), tkFloat);
  // The registry binds the scalar types.
  EXPECT_EQ(GetPropertyEditorClass(TSample::StaticClass()->FindProperty("Price"), &s),
            TAbsMoneyProperty::StaticEditorClass());
  EXPECT_EQ(GetPropertyEditorClass(TSample::StaticClass()->FindProperty("Portion"), &s),
            TWeightProperty::StaticEditorClass());
}

TEST(ScalarEditors, ThirtyTwoBitTargetsRefuseWhatTheyCannotHold) {
  TSample s;
  s.FDiscount = TPercent(100);
  auto percent = Bind<TPercentProperty>({&s}, "Discount");
  EXPECT_EQ(ErrorOf([&] { percent->SetValue("30000000"); }),
            "EvqPropertyError: Value must be between -2147483648 and 2147483647");
  EXPECT_EQ(s.FDiscount.Value(), 100);
  auto weight = Bind<TWeightProperty>({&s}, "Portion");
  EXPECT_NE(ErrorOf([&] { weight->SetValue("3000000"); }).find("Value must be between"), std::string::npos);
  weight->SetValue("2000000");
  EXPECT_EQ(s.FPortion.Value(), 2000000000);
}

TEST(ScalarEditors, HexOrDecimalText) {
  const std::pair<const char*, int> cases[] = {{"1A", 26},  {"0x1a", 26}, {"$1A", 26}, {"1AH", 26},
                                               {"10H", 16}, {"10", 10},   {"", 0},     {"ff", 255}};
  for (auto [text, value] : cases) EXPECT_EQ(HexOrDecStrToInt(text), value) << text;
  EXPECT_THROW(HexOrDecStrToInt("1G"), EConvertError);
  TSample s;
  auto hex = Bind<THexProperty>({&s}, "Mask");
  hex->SetValue("$1F");
  EXPECT_EQ(hex->Value(), "$1F");
  hex->SetValue("");
  EXPECT_EQ(hex->Value(), "$0");
}

TEST(ScalarEditors, UserEnumerationsAndSetsShowCaptions) {
  RegisterSampleCaptions();
  TSample s;
  auto shelf = Bind<TUserEnumProperty>({&s}, "Shelf");
  EXPECT_EQ(shelf->Value(), "Bar");
  std::vector<std::string> offered;
  shelf->GetValues([&](const std::string& t, TObject*) { offered.push_back(t); });
  EXPECT_EQ(offered, (std::vector<std::string>{"Bar", "Bar code"}));
  shelf->SetValue("bar CODE");
  EXPECT_EQ(s.FShelf, shBarCode);
  shelf->SetValue("Secret");  // hidden: nothing written, no error
  EXPECT_EQ(s.FShelf, shBarCode);
  s.FShelf = TShelf(9);
  EXPECT_EQ(shelf->Value(), "<Unknown: 9 >");

  auto shelves = Bind<TUserSetProperty>({&s}, "Shelves");
  s.FShelves = TShelves{shSecret};
  shelves->SetValue("[Bar code]");
  EXPECT_EQ(s.FShelves, (TShelves{shBarCode, shSecret}));  // "Bar" is not an entry; hidden bits stay
  EXPECT_EQ(shelves->Value(), "[Bar code]");
  shelves->SetValue(shelves->Value() + ",bar");
  EXPECT_EQ(s.FShelves, (TShelves{shBar, shBarCode, shSecret}));
  EXPECT_EQ(shelves->Value(), "[Bar,Bar code]");
  std::vector<std::unique_ptr<TvqPropertyEditor>> elements;
  shelves->GetProperties(nullptr, [&](TvqPropertyEditor* e) { elements.emplace_back(e); });
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[1]->Name(), "Bar code");
  EXPECT_TRUE(elements[2]->GetAttribute(paHidden));
  EXPECT_FALSE(elements[1]->GetAttribute(paHidden));
}

TEST(ScalarEditors, UTF8TextKeepsItsByteOrderMarkWhereOneWas) {
  const std::string bom = "\xEF\xBB\xBF";
  TScriptedContext context;
  context.Dialogs.OnModal(
      &ExecUTF8StringForm, [](const std::string&, std::string& text, int, const std::string&, bool) {
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), std::string::npos);  // the form never sees the mark
        text += "!";
        return true;
      });
  for (bool marked : {true, false}) {
    TSample s;
    s.FName = (marked ? bom : "") + "Süß";
    auto memo = Bind<TPropEditUTF8StringMemo>({&s}, "Name");
    EXPECT_EQ(memo->Value(), "[Double-click to edit unicode text]");
    TEditInfo info;
    memo->ButtonClick(info);
    EXPECT_EQ(s.FName, (marked ? bom : "") + "Süß!");
  }
  context.Dialogs.OnModal(&ExecUTF8StringForm,
                          [](const std::string&, std::string&, int, const std::string&, bool) { return false; });
  TSample s;
  TEditInfo info;
  EXPECT_THROW(Bind<TPropEditUTF8StringMemo>({&s}, "Name")->ButtonClick(info), EPropertyUnchanged);
}

TEST(ScalarEditors, CharsetsAndMaskPatterns) {
  TSample s;
  auto charset = Bind<TvqCharsetProperty>({&s}, "Charset");
  charset->SetValue("RUSSIAN_CHARSET");
  EXPECT_EQ(s.FCharset.Value(), 204);
  charset->SetValue("KLINGON_CHARSET");
  EXPECT_EQ(charset->Value(), "RUSSIAN_CHARSET");

  struct TDigits : TvqMaskEditProperty {
    VQ_PROPERTY_EDITOR(TDigits, TvqMaskEditProperty);
    std::string GetMask() override { return mask; }
    std::string mask = "s/^(\\d{3})-?(\\d{2})$/$1$2/";
  };
  auto editor = Bind<TDigits>({&s}, "Name");
  editor->SetValue("123-45");
  EXPECT_EQ(s.FName, "12345");
  EXPECT_EQ(ErrorOf([&] { editor->SetValue("12a"); }), "EvqMaskEditException: Invalid value");
  // A catastrophic pattern hits the match limit and is refused, not hung on.
  editor->mask = "s/^(a+)+$/x/";
  EXPECT_THROW(editor->SetValue(std::string(40, 'a') + "b"), EvqMaskEditException);
  EXPECT_FALSE(editor->GetAttribute(paDialog));
  editor->mask = "";
  EXPECT_TRUE(editor->GetAttribute(paDialog));
}

}  // namespace
}  // namespace vq::test
