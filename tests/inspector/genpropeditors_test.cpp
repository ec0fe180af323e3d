// The editor of generated string values: the type's StringMask as the edit
// mask (a substitution mask from reference data runs with a match limit)
// and the cell-editor key that keeps masked types apart.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "domain/collection_fixture.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/enumregistry.h"
#include "domain/meta/generatedprops.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/genpropeditors.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/editors/stdeditors.h"
#include "inspector/links/suitfilters.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refregistry.h"

namespace vq::test {
namespace {

std::string gStoredText;
void GetStoredText(const TObject*, const TPropInfo*, std::string& value) { value = gStoredText; }
void SetStoredText(TObject*, const TPropInfo*, const std::string& value) { gStoredText = value; }

class GeneratedStringEditor : public KernelFixture {
 protected:
  GeneratedStringEditor() {
    StartBaseReferenceManager(false, "STATION1");
    types_ = RegisterLoaded<TGeneratedPropTypes>(kGeneratedPropTypesRefNo, "GENERATEDPROPTYPES");
    dishes_ = RegisterLoaded<TVQ7MenuItems>(kMenuItemsRefNo, "MENUITEMS");
    dish_ = static_cast<TReferentItem*>(dishes_->CreateItem(100));
    gStoredText.clear();
    RegisterGeneratedPropEditors();
  }
  ~GeneratedStringEditor() override { StopBaseReferenceManager(); }
  void Type(int32_t ident, const char* name, const char* mask) {
    auto* t = static_cast<TGeneratedPropType*>(types_->CreateItem(ident));
    t->FName = dynstr040(name);
    t->FStringMask = dynstr040(mask);
  }
  // The value property of type ident, as the enumerator describes it.
  static TPropInfo Property(int32_t ident) {
    TPropInfo info;
    info.PropType = TypeInfo_TGeneratedANSIPropValue();
    info.Name = "genValue" + std::to_string(ident);
    info.GetAccess = TAccessKind::IndexedMethod;
    info.SetAccess = TAccessKind::IndexedMethod;
    info.Getter = reinterpret_cast<TPropThunk>(&GetStoredText);
    info.Setter = reinterpret_cast<TPropThunk>(&SetStoredText);
    info.Index = ident;
    info.Kind = info.PropType->Kind;
    info.Family = FamilyOfKind(info.Kind);
    return info;
  }

  TGeneratedPropTypes* types_ = nullptr;
  TVQ7MenuItems* dishes_ = nullptr;
  TReferentItem* dish_ = nullptr;
};

TEST_F(GeneratedStringEditor, TheTypesMaskShapesAndRefusesTypedTexts) {
  Type(1, "Weight", "s/^(\\d+)$/$1 kg/");
  // Nested repetition over a long run that cannot match: the match limit ends it.
  Type(2, "Code", "s/^(a+)+$/x/");
  Type(3, "Plain", "");
  const TPropInfo weight = Property(1), code = Property(2), plain = Property(3), missing = Property(9);
  EXPECT_EQ(GetPropertyEditorClass(&weight, dish_), TPropEditCustomPropANSIString::StaticEditorClass());

  const struct {
    const TPropInfo* prop;
    const char* typed;
    const char* stored;  // null: refused, the old text stays
  } cases[] = {
      {&weight, "12", "12 kg"},
      {&weight, "twelve", nullptr},
      {&code, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", nullptr},
      {&plain, " free text ", "free text"},
      {&missing, "no type", "no type"},
  };
  for (const auto& c : cases) {
    gStoredText = "old";
    TPropEditCustomPropANSIString editor(nullptr, 1, nullptr);
    editor.SetPropEntry(0, dish_, c.prop);
    if (c.stored == nullptr) {
      EXPECT_THROW(editor.internalSetValue(c.typed), Exception) << c.typed;
      EXPECT_EQ(gStoredText, "old") << c.typed;
    } else {
      editor.internalSetValue(c.typed);
      EXPECT_EQ(gStoredText, c.stored) << c.typed;
    }
  }
}

TEST_F(GeneratedStringEditor, MaskedTypesKeepTheirOwnCellEditorKey) {
  Type(1, "Weight", "s/^(\\d+)$/$1 kg/");
  Type(3, "Plain", "");
  const struct {
    int32_t type;
    const char* key;
  } cases[] = {{1, "[1024][0][Weight]"}, {3, "[1024]"}, {9, "[1024]"}};
  for (const auto& c : cases) {
    const TPropInfo prop = Property(c.type);
    TPropEditCustomPropANSIString editor(nullptr, 1, nullptr);
    editor.SetPropEntry(0, dish_, &prop);
    std::string key;
    editor.GetEditorKey(key);
    EXPECT_EQ(key, c.key) << c.type;
  }
}

std::map<const TObject*, std::string> gTexts;
void GetTextOf(const TObject* o, const TPropInfo*, std::string& value) { value = gTexts[o]; }
void SetTextOf(TObject* o, const TPropInfo*, const std::string& value) { gTexts[o] = value; }

// The value of type ident as the enumerator describes a value-list value.
TPropInfo ListProperty(int32_t ident) {
  TPropInfo info;
  info.PropType = TypeInfoOf<TGeneratedLstPropValue>();
  info.Name = "genValue" + std::to_string(ident);
  info.GetAccess = TAccessKind::IndexedMethod;
  info.SetAccess = TAccessKind::IndexedMethod;
  info.Getter = reinterpret_cast<TPropThunk>(&GetTextOf);
  info.Setter = reinterpret_cast<TPropThunk>(&SetTextOf);
  info.Index = ident;
  info.Kind = info.PropType->Kind;
  info.Family = FamilyOfKind(info.Kind);
  return info;
}

TEST_F(GeneratedStringEditor, AValueListValueIsEditedByTheEditorOfItsTypesCurrentKind) {
  Type(5, "Colour", "");
  auto* type = static_cast<TGeneratedPropType*>(types_->Find(5));
  const TPropInfo prop = ListProperty(5);
  EXPECT_EQ(GetPropertyEditorClass(&prop, dish_), TGENProperty::StaticEditorClass());
  TGENProperty editor(nullptr, 1, nullptr);
  editor.SetPropEntry(0, dish_, &prop);
  const struct {
    int kind;
    TvqPropertyEditorClass inner;
  } kinds[] = {
      {1, TPropEditUTF8StringMemo::StaticEditorClass()},
      {2, TPropEditUTF8StringMemo::StaticEditorClass()},
      {3, TvqIntegerProperty::StaticEditorClass()},
      {6, TvqIntegerProperty::StaticEditorClass()},
      {8, TvqIntegerProperty::StaticEditorClass()},
      {4, TPropEditCustomPropLstValue::StaticEditorClass()},
      {9, TvqDateProperty::StaticEditorClass()},
      {0, TvqStringPropertyWithFormEdit::StaticEditorClass()},
      {5, TvqStringPropertyWithFormEdit::StaticEditorClass()},
  };
  for (const auto& k : kinds) {
    type->FVQPropKind = TIntsEnum(k.kind);
    TvqPropertyEditor* inner = editor.Inner();
    ASSERT_NE(inner, nullptr) << k.kind;
    EXPECT_EQ(inner->EditorClass(), k.inner) << k.kind;
    EXPECT_EQ(inner->GetComponent(0), dish_) << "bound to the same entry";
    EXPECT_EQ(editor.Inner(), inner) << "the same kind keeps its editor";
  }
  // Typed through the inner editor, read back through it: the memo shows its
  // placeholder, the text editor the text.
  gTexts.clear();
  for (const int kind : {1, 5}) {
    type->FVQPropKind = TIntsEnum(kind);
    editor.SetValue("blue");
    EXPECT_EQ(gTexts[dish_], "blue") << kind;
    EXPECT_EQ(editor.Value(), editor.Inner()->Value()) << kind;
  }
  EXPECT_EQ(editor.Value(), "blue");
  // A type gone: no inner editor, the text is kept as typed.
  TGENProperty orphan(nullptr, 1, nullptr);
  const TPropInfo missing = ListProperty(9);
  orphan.SetPropEntry(0, dish_, &missing);
  EXPECT_EQ(orphan.Inner(), nullptr);
  orphan.SetValue("kept");
  EXPECT_EQ(gTexts[dish_], "kept");
  EXPECT_EQ(orphan.Value(), "kept");
}

// Kind 4 chooses among the values of the type's enumeration: the stored text
// is the chosen value's enumValue, and only that enumeration's values are offered.
TEST_F(GeneratedStringEditor, AValueListValueIsChosenAmongItsEnumerationsValues) {
  auto* values = RegisterLoaded<TEnumDataInfos>(kEnumDataInfosRefNo, "ENUMDATAINFOS");
  const auto value = [&](int32_t ident, int32_t enumeration, const char* text) {
    auto* v = static_cast<TEnumDataInfo*>(values->CreateItem(ident));
    v->FParent = enumeration;
    v->FenumValue = text;
    return v;
  };
  TEnumDataInfo* red = value(71, 7, "red");
  value(72, 7, "blue");
  TEnumDataInfo* otherRed = value(81, 8, "red");
  Type(5, "Colour", "");
  auto* type = static_cast<TGeneratedPropType*>(types_->Find(5));
  type->FVQPropKind = TIntsEnum(4);
  type->FVQEnumLink = TLinkToEnumTypeInfo(7);
  const TPropInfo prop = ListProperty(5);
  TGENProperty row(nullptr, 1, nullptr);
  row.SetPropEntry(0, dish_, &prop);
  auto* chooser = dynamic_cast<TPropEditCustomPropLstValue*>(row.Inner());
  ASSERT_NE(chooser, nullptr);
  const struct {
    const char* stored;
    int32_t shown;
  } reads[] = {{"blue", 72}, {"red", 71}, {"Blue", 0}, {"", 0}};
  for (const auto& r : reads) {
    gTexts[dish_] = r.stored;
    EXPECT_EQ(chooser->GetValueAt(0), r.shown) << r.stored;
  }
  chooser->SetRefValue(71);
  EXPECT_EQ(gTexts[dish_], "red");
  chooser->SetRefValue(0);
  EXPECT_EQ(gTexts[dish_], "");
  EXPECT_TRUE(chooser->SuitableItem({dish_, red, ""}));
  EXPECT_FALSE(chooser->SuitableItem({dish_, otherRed, ""})) << "a value of another enumeration";
  std::string key;
  chooser->GetEditorKey(key);
  EXPECT_EQ(key, "[41][7]");
}

TEST_F(GeneratedStringEditor, ValueListValuesAreEqualOnlyWithTheSameText) {
  Type(5, "Colour", "");
  const TPropInfo prop = ListProperty(5);
  auto* second = static_cast<TReferentItem*>(dishes_->CreateItem(101));
  const struct {
    const char* first;
    const char* second;
    bool equal;
  } cases[] = {{"red", "red", true}, {"red", "Red", false}, {"", "red", false}, {"", "", true}};
  for (const auto& c : cases) {
    gTexts[dish_] = c.first;
    gTexts[second] = c.second;
    TGENProperty both(nullptr, 2, nullptr);
    both.SetPropEntry(0, dish_, &prop);
    both.SetPropEntry(1, second, &prop);
    EXPECT_EQ(both.AllEqual(), c.equal) << c.first << " / " << c.second;
  }
  TGENProperty one(nullptr, 1, nullptr);
  one.SetPropEntry(0, dish_, &prop);
  EXPECT_TRUE(one.AllEqual());
}

}  // namespace
}  // namespace vq::test
