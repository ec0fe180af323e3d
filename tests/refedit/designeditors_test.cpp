// The designer rows over the demo chain: the layout row of the demo's
// screen-form instances (order form, check format, notes) and the bar-codes
// row of the demo's dish with bar codes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "domain/halls/screenforms.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/receipts.h"
#include "inspector/base/propedit.h"
#include "inspector/domainrows/designeditors.h"
#include "kernel/programcontext.h"
#include "refedit/forms/lookupforms.h"
#include "refedit/forms/refforms.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/scopeguard.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/errorcode.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class DesignRowsChain : public uitest::GuiFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }
  void TearDown() override {
    OpenRefEditFormHook.Reset();
    OpenItemBarCodesHook.Reset();
    chain_.Stop();
  }

  template <class E>
  static std::unique_ptr<E> RowOf(int32_t refNo, const std::vector<int32_t>& idents, const char* property) {
    auto editor = std::make_unique<E>(nullptr, int(idents.size()), nullptr);
    editor->SetDialogs(test::CurrentProgramDialogs());
    editor->SetDialogs(test::CurrentProgramDialogs());
    for (size_t i = 0; i < idents.size(); ++i) {
      TObject* item = static_cast<TReferentItem*>(CollectionByRefNo(refNo)->FindItem(idents[i]));
      EXPECT_NE(item, nullptr) << idents[i];
      editor->SetPropEntry(int(i), item, item->ClassType()->FindProperty(property));
    }
    return editor;
  }

  TDemoLogin chain_{"MANA"};
};

TEST_F(DesignRowsChain, TheLayoutRowOpensTheDesignerOfItsFormType) {
  test::TScriptedContext context;
  std::vector<std::string> opened;
  bool confirm = false;
  context.Dialogs.OnModal(&DefaultEditFormDetailLayout, [&](TLayoutDesigner designer, TVQ7FormDetail* detail,
                                                            std::string& text, bool) {
    opened.push_back((designer == TLayoutDesigner::Notes ? "notes " : "form ") + std::to_string(detail->GetIdent()));
    text = "NEW";
    return confirm;
  });
  context.Dialogs.OnModal(&DefaultEditReceiptFormat, [&](TVQ7FormDetail* detail, std::string& text, TUserDialogs&) {
    opened.push_back("receipt " + std::to_string(detail->GetIdent()));
    text = "NEW";
    return confirm;
  });
  std::vector<int32_t> stored;
  context.Dialogs.OnModal(&DefaultStoreFormDetailLayout, [&](TVQ7FormDetail* detail, const std::string& text) {
    EXPECT_EQ(text, "NEW");
    stored.push_back(detail->GetIdent());
  });

  struct Case {
    std::vector<int32_t> details;
    bool readOnly;
    int type;
    const char* opens;  // empty: nothing opens; "!": the unknown type is refused
  } cases[] = {
      {{1}, false, ftForm, "form 1"},
      {{2, 3}, true, ftForm, "form 2"},
      {{4}, false, ftCheckFormat, "receipt 4"},
      {{4}, true, ftCheckFormat, ""},
      {{kDemoNoteSet}, false, ftScreenSaverNote, "notes 5"},
      {{1, 4}, false, ftUnknown, "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.details.front() << " of " << c.details.size() << " " << c.readOnly);
    auto row = RowOf<TFormLayoutEditor>(kFormDetailsRefNo, c.details, "Form");
    std::vector<TObject*> objects;
    for (int i = 0; i < row->PropCount; ++i) objects.push_back(row->GetComponent(i));
    EXPECT_EQ(FormLayoutType(objects), c.type);
    std::string text;
    row->GetValueText(text);
    const bool known = c.type != ftUnknown;
    EXPECT_EQ(text == "<Unknown>", !known) << text;
    EXPECT_EQ(row->GetAttribute(paDialog), known);
    EXPECT_EQ(row->GetAttribute(paActsWhenReadOnly), known);
    EXPECT_TRUE(row->GetAttribute(paReadOnly));
    opened.clear();
    if (std::string(c.opens) == "!") {
      try {
        row->Edit(c.readOnly);
        ADD_FAILURE() << "an unknown type opens nothing";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unknown Form Type");
      }
      EXPECT_TRUE(opened.empty());
      continue;
    }
    EXPECT_THROW(row->Edit(c.readOnly), EPropertyUnchanged) << "cancelled, nothing is written";
    EXPECT_EQ(opened, std::string(c.opens).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opens});
  }

  // Confirmed: the new layout goes into every inspected instance.
  confirm = true;
  RowOf<TFormLayoutEditor>(kFormDetailsRefNo, {2, 3}, "Form")->Edit(false);
  EXPECT_EQ(stored, (std::vector<int32_t>{2, 3}));

  // Without a designer the row says so and writes nothing (whatever another
  // test of this program installed).
  EditFormDetailLayoutHook.Reset();
  StoreFormDetailLayoutHook.Reset();
  context.Dialogs.ShowWindow(&DefaultEditFormDetailLayout);
  context.Dialogs.ShowWindow(&DefaultStoreFormDetailLayout);
  try {
    RowOf<TFormLayoutEditor>(kFormDetailsRefNo, {1}, "Form")->Edit(false);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("not available yet"), std::string::npos) << e.Message();
  }
}

TEST_F(DesignRowsChain, TheBarCodesRowOpensTheItemsBarCodesWindow) {
  // The forms' registration installs the row's way to the window.
  RegisterRefForms();
  ScopeExit clear([] { ClearEditorForms(); });
  std::unique_ptr<TfmRefEdit> window;
  int opens = 0;
  OpenRefEditFormHook.Set([&](TRefEditFormClass formClass, TUserDialogs& dialogs) {
    ++opens;
    EXPECT_EQ(formClass->Name, "TfmLookUpItemsRIBarCodes");
    if (!window) {
      window.reset(formClass->Create(dialogs));
      window->AfterConstruction();
      window->FormShow();
    }
    return window.get();
  });

  auto row = RowOf<TBarCodesEdit>(kMenuItemsRefNo, {kDemoBarCodeDish}, "BarCodes");
  std::string text;
  row->GetValueText(text);
  ASSERT_FALSE(text.empty()) << "the demo dish has bar codes";
  EXPECT_TRUE(row->GetAttribute(paReadOnly)) << "codes are edited in their window";
  EXPECT_TRUE(row->GetAttribute(paDialog));
  TEditInfo info;
  info.ReadOnly = true;
  EXPECT_THROW(row->ButtonClick(info), EPropertyUnchanged) << "the window, not the row, changes the codes";
  ASSERT_EQ(opens, 1);
  auto* codes = dynamic_cast<TfmLookUpItemsCommonForm*>(window.get());
  ASSERT_NE(codes, nullptr);
  EXPECT_EQ(codes->OwnerRefNo(), kMenuItemsRefNo);
  EXPECT_EQ(codes->OwnerIdent(), kDemoBarCodeDish);
  ASSERT_NE(codes->OwnerItem(), nullptr);
  std::string caption;
  int image = 0;
  codes->GetCaptionInfo(caption, image);
  EXPECT_NE(caption.find(codes->OwnerItem()->GetItemName()), std::string::npos) << caption;

  // A dish without codes: the row is typed into, its button still opens the window.
  TReferentItem* other = nullptr;
  for (int32_t ident = kDemoBarCodeDish + 2; ident < kDemoBarCodeDish + 40 && other == nullptr; ++ident) {
    auto plain = RowOf<TBarCodesEdit>(kMenuItemsRefNo, {ident}, "BarCodes");
    if (plain->GetStrValue().empty()) {
      EXPECT_FALSE(plain->GetAttribute(paReadOnly));
      EXPECT_THROW(plain->ButtonClick(info), EPropertyUnchanged);
      other = static_cast<TReferentItem*>(plain->GetComponent(0));
    }
  }
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(codes->OwnerIdent(), other->GetIdent()) << "the one window follows the row";
}

TEST_F(DesignRowsChain, AReceiptLayoutOlderThanItsDocumentRequiresIsRefused) {
  test::TScriptedContext context;
  std::vector<std::string> opened;
  context.Dialogs.OnModal(&DefaultEditMaketLayout, [&](TMaket* layout, bool readOnly, TUserDialogs&) {
    opened.push_back((readOnly ? "text ro " : "text ") + std::to_string(layout->GetIdent()));
    return false;
  });
  context.Dialogs.OnModal(&DefaultEditGraphMaketLayout, [&](TMaket* layout, TUserDialogs&) {
    opened.push_back("graph " + std::to_string(layout->GetIdent()));
    return true;
  });
  auto* bill = static_cast<TMaket*>(CollectionByRefNo(kMaketsRefNo)->FindItem(1));
  ASSERT_NE(bill, nullptr);
  TVQ7Document* document = bill->GetDocumentItem();
  ASSERT_NE(document, nullptr);
  const int32_t was = document->FMinMakVersion;
  ScopeExit restore([&] {
    document->FMinMakVersion = was;
    bill->SetMaketFlag(mfGraphMaket, false);
  });
  auto row = RowOf<TMaketDesigner>(kMaketsRefNo, {1}, "Maket");
  EXPECT_TRUE(row->GetAttribute(paDialog));
  EXPECT_TRUE(row->GetAttribute(paActsWhenReadOnly));

  struct Case {
    int32_t required;
    bool graph, readOnly;
    int32_t code;       // the error raised, 0: none
    const char* opens;  // empty: nothing opens
    bool unchanged;
  } cases[] = {
      {bill->FMakVersion + 1, false, false, 5077, "", false},
      {bill->FMakVersion, false, true, 0, "text ro 1", true},
      {0, false, false, 0, "text 1", true},
      {bill->FMakVersion + 1, true, false, 5077, "", false},
      {0, true, false, 0, "graph 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.required << " " << c.graph << " " << c.readOnly);
    document->FMinMakVersion = c.required;
    bill->SetMaketFlag(mfGraphMaket, c.graph);
    opened.clear();
    bool unchanged = false;
    const int32_t code = CodeOf([&] {
      try {
        row->Edit(c.readOnly);
      } catch (const EPropertyUnchanged&) {
        unchanged = true;
      }
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(unchanged, c.unchanged);
    EXPECT_EQ(opened, std::string(c.opens).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opens});
  }
}

TEST_F(DesignRowsChain, TheFormulaEditorGetsTheFormulasCommonPriceTypeAndScope) {
  const struct {
    TFormulaScope scope;
    uint8_t cls;
  } classes[] = {
      {fsNone, 0},      {fsClassifier, 1},    {fsConsumClassifier, 2}, {fsBonusClassifier, 3},  {fsModifier, 4},
      {fsModiGroup, 4}, {fsModifierCombo, 5}, {fsModiGroupCombo, 5},   {fsLoLimitClassifier, 6}};
  for (const auto& c : classes) EXPECT_EQ(FormulaScopeClass(c.scope), c.cls) << int(c.scope);

  // The demo keeps no formulas and one price type: four stand-alone formulas, one of another type.
  std::vector<TReferentItem*> types = RefItemsOf<TReferentItem>(kPriceTypesRefNo);
  ASSERT_FALSE(types.empty());
  const int32_t type = types[0]->GetIdent(), otherType = type + 1;
  auto make = [](int32_t ident, int32_t priceType, TFormulaScope scope) {
    auto f = std::make_unique<TPriceFormula>(ident);
    f->FPriceType = priceType;
    f->FScope = scope;
    return f;
  };
  auto first = make(11, type, fsModifier), same = make(12, type, fsModiGroup),
       differs = make(13, otherType, fsModifier), otherScope = make(14, type, fsModifierCombo);
  TPriceFormula* a = first.get();
  const TPriceFormulaFields own{a->FPriceType, a->GetIdent(), FormulaScopeClass(a->FScope)};
  ASSERT_NE(own.PriceType, 0);
  EXPECT_EQ(own.ScopeClass, 4);
  auto* notFormula = static_cast<TObject*>(CollectionByRefNo(kMenuItemsRefNo)->FindItem(kDemoBarCodeDish));
  struct Case {
    const char* what;
    std::vector<TObject*> objects;
    TPriceFormulaFields expected;
  } cases[] = {
      {"one formula", {a}, own},
      {"two of one price type and scope class", {a, same.get()}, own},
      {"another price type", {a, differs.get()}, {}},
      {"another scope class", {a, otherScope.get()}, {}},
      {"a formula and a dish", {a, notFormula}, {}},
      {"a dish first", {notFormula, a}, {}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TPriceFormulaFields got = PriceFormulaFields(c.objects);
    EXPECT_EQ(got.PriceType, c.expected.PriceType);
    EXPECT_EQ(got.Ident, c.expected.Ident);
    EXPECT_EQ(got.ScopeClass, c.expected.ScopeClass);
  }
}

}  // namespace
}  // namespace vq::test
