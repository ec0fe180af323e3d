// Linked-system configurations: merging a parent's change into a child's
// values by inheritance mode (compared as parsed XML trees), passing it down
// a hierarchy, and the editing of a type or configuration with its dialog
// flags, inherited values and errors.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <map>

#include "domain/halls/restaurants.h"
#include "inspector/settings/settingsitem.h"
#include "inspector/xsd/linkedsysconf.h"
#include "inspector/xsd/xsdsettings.h"
#include "rtl/scopeguard.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"

namespace vq::test {
namespace {

// Canonical form of an XML text: parsed and written again without layout.
std::string ValuesTree(const std::string& xml) {
  pugi::xml_document doc;
  if (!xml.empty()) {
    EXPECT_TRUE(doc.load_string(xml.c_str(), pugi::parse_default)) << xml;
  }
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.str();
}

const std::string kSchemaElement =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"Settings\">"
    "<xs:complexType><xs:all>"
    "<xs:element name=\"G\"><xs:complexType><xs:all>"
    "<xs:element name=\"A\" type=\"xs:string\" default=\"a0\"/>"
    "<xs:element name=\"B\" type=\"xs:string\" block=\"substitution\" default=\"b0\"/>"
    "<xs:element name=\"C\" type=\"xs:string\" block=\"extension\" default=\"c0\"/>"
    "<xs:element name=\"D\" type=\"xs:string\" default=\"d0\"/>"
    "<xs:element name=\"E\" type=\"xs:string\"/>"
    "</xs:all></xs:complexType></xs:element>"
    "<xs:element name=\"H\"><xs:complexType><xs:all><xs:element name=\"X\" type=\"xs:string\"/>"
    "</xs:all></xs:complexType></xs:element>"
    "</xs:all></xs:complexType></xs:element></xs:schema>";
const std::string kSchemaText = "<configItem><configSchema>" + kSchemaElement + "</configSchema></configItem>";

std::string GroupValues(const std::string& g, const std::string& h = "") {
  return "<Settings><G>" + g + "</G>" + (h.empty() ? "" : "<H>" + h + "</H>") + "</Settings>";
}

TEST(LinkedSystemMerge, EachModePassesItsParameters) {
  const std::string oldValues = GroupValues("<A>1</A><B>1</B><C>1</C><D>1</D>", "<X>1</X>");
  const std::string newValues = GroupValues("<A>2</A><B>2</B><C>2</C><D>2</D><E>2</E>", "<X>2</X>");
  // A equals the old value, B/C/D differ from it, E is new, the group H is missing.
  const std::string child = GroupValues("<A>1</A><B>5</B><C>5</C><D>9</D>");
  struct Case {
    uint8_t mode;
    std::string merged;
  } cases[] = {
      {imOwnOnly, GroupValues("<A>1</A><B>2</B><C>5</C><D>9</D>")},
      {imSharedChanges, GroupValues("<A>2</A><B>2</B><C>5</C><D>9</D><E>2</E>")},
      {imAllChanges, GroupValues("<A>2</A><B>2</B><C>5</C><D>2</D><E>2</E>", "<X>2</X>")},
      {imPerParameter, GroupValues("<A>1</A><B>2</B><C>5</C><D>9</D>")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValuesTree(MergeValuesText(kSchemaElement, oldValues, newValues, child, c.mode)), ValuesTree(c.merged))
        << int(c.mode);
}

TEST(LinkedSystemMerge, RemovedParametersAndGroupsMissingFromTheChild) {
  struct Case {
    const char* what;
    std::string oldValues, newValues, child;
    uint8_t mode;
    std::string merged;
  } cases[] = {
      {"a parameter gone from the new values leaves the child", GroupValues("<A>1</A><D>1</D>"),
       GroupValues("<A>1</A>"), GroupValues("<A>1</A><D>4</D>"), imAllChanges, GroupValues("<A>1</A>")},
      {"a group missing from the child is created for the copied parameter", GroupValues("<A>1</A>", "<X>1</X>"),
       GroupValues("<A>1</A>", "<X>3</X>"), GroupValues("<A>1</A>"), imAllChanges, GroupValues("<A>1</A>", "<X>3</X>")},
      {"shared changes create a group for a parameter absent on both sides", GroupValues("<A>1</A>"),
       GroupValues("<A>1</A>", "<X>3</X>"), GroupValues("<A>1</A>"), imSharedChanges,
       GroupValues("<A>1</A>", "<X>3</X>")},
      {"a child root of another name is not doubled", GroupValues("<A>1</A>"), GroupValues("<A>2</A>"),
       "<Other><G><A>1</A></G></Other>", imAllChanges, "<Other><G><A>1</A></G></Other>"},
      {"a child element with children takes the text in its first text child", GroupValues("<A>1</A>"),
       GroupValues("<A>2</A>"), GroupValues("<A><i/>1<j/></A>"), imAllChanges, GroupValues("<A><i/>2<j/></A>")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValuesTree(MergeValuesText(kSchemaElement, c.oldValues, c.newValues, c.child, c.mode)),
              ValuesTree(c.merged))
        << c.what;
}

// A hierarchy of types and configurations in memory.
class TFakeConf : public IConfItem {
 public:
  TFakeConf(bool type, int32_t ident, std::string name, TFakeConf* parent)
      : type_(type), ident_(ident), name_(std::move(name)), parent_(parent) {
    if (parent) parent->children_.push_back(this);
  }
  bool IsType() override { return type_; }
  int32_t Ident() override { return ident_; }
  IConfItem* MainParent() override { return parent_; }
  std::vector<IConfItem*> Children() override { return {children_.begin(), children_.end()}; }
  bool HasChildren() override { return !children_.empty(); }
  std::string Values() override { return values_; }
  void SetValues(const std::string& text) override {
    values_ = text;
    ++writes;
  }
  std::string Name() override { return name_; }
  std::string values_;
  int writes = 0;

 private:
  bool type_;
  int32_t ident_;
  std::string name_;
  TFakeConf* parent_;
  std::vector<TFakeConf*> children_;
};

class LinkedSystemTree : public ::testing::Test {
 protected:
  LinkedSystemTree() { top_.values_ = kSchemaText; }
  ~LinkedSystemTree() override { FlushSharedIniImage(); }
  std::string GroupValueOf(TFakeConf& c, const char* group, const char* name) {
    pugi::xml_document doc;
    doc.load_string(c.values_.c_str());
    return doc.document_element().child(group).child(name).text().get();
  }
  TTempFolder temp_{"vqlinkedsys"};
  std::string ini_ = temp_.File("user.ini");
  TFakeConf root_{true, 0, "Root", nullptr};
  TFakeConf top_{true, 1, "Cash servers", &root_};
  TFakeConf sub_{true, 2, "Branch", &top_};
  TFakeConf confA_{false, 3, "Till A", &sub_};
  TFakeConf confB_{false, 4, "Till B", &sub_};
  TFakeConf empty_{false, 5, "Till C", &sub_};
  TFakeConf direct_{false, 6, "Server", &top_};
  test::TScriptedContext context_;
};

TEST_F(LinkedSystemTree, SavingATypeWithSharedChangesReachesChildrenThatHeldTheOldValue) {
  sub_.values_ = GroupValues("<A>1</A><B>1</B><D>1</D>");
  confA_.values_ = GroupValues("<A>1</A><B>1</B><D>1</D>");
  confB_.values_ = GroupValues("<A>7</A><B>1</B><D>1</D>");
  std::vector<uint8_t> flags;
  context_.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
    flags.push_back(model.Item().Flags);
    auto& item = dynamic_cast<TSettingsItemXML&>(model.Item());
    item.SetParameterValue(item.IndexOfParameter("A"), "2");
    return model.Ok();
  });
  context_.Dialogs.OnChoice = [](const TChoice&) { return 1; };  // "Apply shared changes"
  ASSERT_TRUE(EditSystemConf(test::CurrentProgramDialogs(), sub_, "en", ini_));
  EXPECT_EQ(flags, std::vector<uint8_t>{2});  // asks how changes pass down
  EXPECT_EQ(GroupValueOf(sub_, "G", "A"), "2");
  EXPECT_EQ(GroupValueOf(confA_, "G", "A"), "2");
  EXPECT_EQ(GroupValueOf(confB_, "G", "A"), "7");  // differed: kept
  EXPECT_TRUE(empty_.values_.empty());             // shared changes with old values: left without
}

TEST_F(LinkedSystemTree, AllChangesGiveChildrenWithoutValuesTheWholeText) {
  std::string given;
  context_.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
    auto& item = dynamic_cast<TSettingsItemXML&>(model.Item());
    item.SetParameterValue(item.IndexOfParameter("D"), "new");
    given = item.SaveValuesToText();
    return model.Ok();
  });
  context_.Dialogs.OnChoice = [](const TChoice&) { return 0; };  // "Apply all changes"
  context_.Dialogs.OnQuestion = [](const std::string&) { return true; };
  confA_.values_ = GroupValues("<A>x</A><D>old</D>");
  ASSERT_TRUE(EditSystemConf(test::CurrentProgramDialogs(), sub_, "en", ini_));
  // The empty sub-type took the top type's defaults first.
  EXPECT_EQ(GroupValueOf(sub_, "G", "A"), "a0");
  EXPECT_EQ(GroupValueOf(sub_, "G", "D"), "new");
  EXPECT_EQ(empty_.values_, given);
  EXPECT_EQ(confB_.values_, given);
  EXPECT_EQ(GroupValueOf(confA_, "G", "A"), "a0");
  EXPECT_EQ(GroupValueOf(confA_, "G", "D"), "new");
}

TEST_F(LinkedSystemTree, DialogFlagsFollowThePlaceInTheHierarchy) {
  TFakeConf lonely{true, 7, "Lonely", &top_};
  TFakeConf leafType{true, 8, "Leaf", &sub_};
  TFakeConf innerType{true, 9, "Inner", &sub_};
  TFakeConf innerConf{false, 10, "Inner till", &innerType};
  struct Case {
    TFakeConf* item;
    uint8_t flags;
  } cases[] = {
      {&sub_, sfAskInheritance},  // a type with children under a top-level type
      {&lonely, 0},               // no children, under a top-level type
      {&leafType, sfChildMode},   // no children, deeper
      {&innerType, sfAskInheritance | sfChildMode},
      {&confA_, sfChildMode},
      {&direct_, sfChildMode},  // a configuration right under the top-level type
  };
  for (const Case& c : cases) {
    uint8_t seen = 255;
    bool substitutionEditable = true;
    context_.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
      seen = model.Item().Flags;
      model.Item().EditProperty("B", substitutionEditable);
      return false;
    });
    EXPECT_FALSE(EditSystemConf(test::CurrentProgramDialogs(), *c.item, "en", ini_)) << c.item->Name();
    EXPECT_EQ(seen, c.flags) << c.item->Name();
    EXPECT_EQ(substitutionEditable, (c.flags & sfChildMode) == 0) << c.item->Name();
  }
}

TEST_F(LinkedSystemTree, CancelStoresNothingButTheInheritedValuesOfAnEmptyType) {
  context_.Dialogs.OnModal(&DefaultRunSettingsDialog, [](TSettingsFormModel&) { return false; });
  EXPECT_FALSE(EditSystemConf(test::CurrentProgramDialogs(), confA_, "en", ini_));
  EXPECT_TRUE(confA_.values_.empty());
  EXPECT_EQ(confA_.writes, 0);
  EXPECT_EQ(GroupValueOf(sub_, "G", "B"), "b0");  // filled by the inheritance, kept
  EXPECT_EQ(top_.values_, kSchemaText);
}

TEST_F(LinkedSystemTree, RootsAndMissingSchemasAreRefused) {
  context_.Dialogs.OnModal(&DefaultRunSettingsDialog, [](TSettingsFormModel&) { return true; });
  auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string();
  };
  EXPECT_EQ(message([&] { EditSystemConf(test::CurrentProgramDialogs(), top_, "en", ini_); }), "Can't edit root item");
  top_.values_.clear();
  EXPECT_EQ(message([&] { EditSystemConf(test::CurrentProgramDialogs(), sub_, "en", ini_); }), "Schema is empty");
  EXPECT_EQ(sub_.writes, 0);
}

TEST_F(LinkedSystemTree, PropagationDescendsThroughNestedTypes) {
  TFakeConf subSub{true, 12, "Inner", &sub_};
  TFakeConf deep{false, 13, "Deep", &subSub};
  sub_.values_ = GroupValues("<A>1</A>");
  subSub.values_ = GroupValues("<A>1</A>");
  deep.values_ = GroupValues("<A>1</A>");
  PropagateToChildren(sub_, GroupValues("<A>1</A>"), GroupValues("<A>3</A>"), imSharedChanges);
  EXPECT_EQ(GroupValueOf(subSub, "G", "A"), "3");
  EXPECT_EQ(GroupValueOf(deep, "G", "A"), "3");
  // New values without content pass nothing.
  const int writes = deep.writes;
  PropagateToChildren(sub_, GroupValues("<A>3</A>"), "<Settings/>", imAllChanges);
  EXPECT_EQ(deep.writes, writes);
}

TEST(LinkedSystemEditor, OnlyTypesAndConfigurationsAreEdited) {
  TVQ7Restaurant restaurant(1);
  TPropEditSystemConfData editor(nullptr, 1, nullptr);
  editor.SetPropEntry(0, &restaurant, TVQ7Restaurant::StaticClass()->FindProperty("Name"));
  EXPECT_EQ(editor.Value(), "[Double-Click to Open]");
  EXPECT_TRUE(editor.GetAttribute(paDialog));
  EXPECT_TRUE(editor.GetAttribute(paReadOnly));
  TEditInfo info;
  try {
    editor.ButtonClick(info);
    ADD_FAILURE() << "a restaurant was edited as a configuration";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "unknown confItem type");
  }
}

}  // namespace
}  // namespace vq::test
