// Keyboard layouts and function keys: defaults of new layouts and keys, the
// key setters, module lookups through the keyboard type, the operation a
// function key runs, and the preset rule of their writers.
#include <gtest/gtest.h>

#include "domain/halls/keyboards.h"
#include "domain/staff/access.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

class KeyboardsTest : public DomainFixture {
 protected:
  KeyboardsTest() {
    types_ = Register<TReferentCollection>(kKbdTypesRefNo, "KBDTYPES", TKBDType::StaticClass());
    layouts_ = Register<TKbdLayouts>(kKbdLayoutsRefNo, "KBDLAYOUTS");
    operations_ = Register<TTestNamedCollection>(kOperationsRefNo, "OPERATIONS");
  }
  ~KeyboardsTest() override { PrivilegeHook.Reset(); }

  template <class C, class... A>
  C* Register(int32_t refNo, const char* name, A... args) {
    RefCollectionNames()[std::size_t(refNo)] = name;
    C* c;
    if constexpr (sizeof...(A) > 0)
      c = new C(args..., 16, 16);
    else
      c = new C;
    c->SetName(name);
    c->MarkLoaded();
    return c;
  }

  TReferentCollection* types_ = nullptr;
  TKbdLayouts* layouts_ = nullptr;
  TTestNamedCollection* operations_ = nullptr;
};

TEST_F(KeyboardsTest, NewLayoutsAndKeysStartWithTheirDefaults) {
  TKbdLayout layout;
  EXPECT_TRUE(layout.GetLayoutFlag(kbdlUseMainChars));
  EXPECT_TRUE(layout.GetLayoutFlag(kbdlUseAltChars));
  EXPECT_FALSE(layout.GetLayoutFlag(kbdlUseBackColor));
  EXPECT_EQ(layout.FMainCharColor.Value(), kColorNavy);
  EXPECT_EQ(layout.FAltCharColor.Value(), kColorMaroon);
  EXPECT_EQ(layout.FDfltBackColor.Value(), 0xFFFFFF);
  EXPECT_EQ(layout.FDfltFontColor.Value(), 0);
  TKbdLayoutKey key;
  EXPECT_EQ(key.FBColor.Value(), 0xFFFFFF);
  EXPECT_EQ(key.FTextColor.Value(), 0);
  layout.SetLayoutFlag(9, true);  // above 7: ignored
  EXPECT_EQ(layout.FFlags.Bits(), 0x3u);
}

TEST_F(KeyboardsTest, KeySetters) {
  TKbdLayoutKey key;
  struct Case {
    char written;
    char stored;
  } chars[] = {{'\t', ' '}, {'\0', ' '}, {'\x1F', ' '}, {' ', ' '}, {'A', 'A'}};
  for (const Case& c : chars) {
    key.SetMainChar(c.written);
    key.SetAltChar(c.written);
    EXPECT_EQ(key.FMainChar, c.stored);
    EXPECT_EQ(key.FAltChar, c.stored);
  }
  key.SetTradeObject(toDish);
  key.FObjectSifr = 12;
  key.SetTradeObject(toDish);
  EXPECT_EQ(key.FObjectSifr, 12);
  key.SetTradeObject(toModifier);
  EXPECT_EQ(key.FObjectSifr, 0);
  key.SetAltTradeObject(toDish);
  key.FAltObjectSifr = 4;
  key.SetAltTradeObject(toCurrency);
  EXPECT_EQ(key.FAltObjectSifr, 0);
}

TEST_F(KeyboardsTest, ModuleComesFromTheKeyboardType) {
  auto* type = static_cast<TKBDType*>(types_->CreateItem(3));
  type->FModuleName = String12("kbdpos.dll");
  type->FModuleIdent = 77;
  auto* layout = static_cast<TKbdLayout*>(layouts_->CreateItem(1));
  EXPECT_EQ(layout->GetModuleIdent(), -1);
  EXPECT_EQ(layout->GetModuleName(), "");
  layout->SetKBDType(TLinkToKbdType(3));
  EXPECT_EQ(layout->GetModuleIdent(), 77);
  EXPECT_EQ(layout->GetModuleName(), "kbdpos.dll");
}

TEST_F(KeyboardsTest, CopiedKeysAreNoPresets) {
  TKbdLayout source;
  auto* key = static_cast<TKbdLayoutKey*>(source.GetKeys()->CreateItem(5));
  key->FOvalisPreset = pmDealer;
  TKbdLayout target;
  target.Assign(&source);
  ASSERT_NE(target.GetKeys()->FindKey(5), nullptr);
  EXPECT_EQ(target.GetKeys()->FindKey(5)->FOvalisPreset, pmNone);
}

TEST_F(KeyboardsTest, FunctionKeyOperation) {
  operations_->Add(500, "Pay", 500, rsActive);
  operations_->Add(400, "Menu", 400, rsActive);
  TVQ7FunctionKey key;
  key.FEOperation = 500;
  EXPECT_EQ(key.GetOperation(false)->GetIdent(), 500);  // FOperation 0
  EXPECT_EQ(key.GetOperation(true)->GetIdent(), 500);
  key.FFOperation = 400;
  EXPECT_EQ(key.GetOperation(false)->GetIdent(), 400);
  EXPECT_EQ(key.GetOperation(true)->GetIdent(), 500);
  key.FEOperation = 0;
  EXPECT_EQ(key.GetOperation(true)->GetIdent(), 400);
  EXPECT_EQ(CodeOf([&] { key.RefreshDerived(); }), 0);
  // Its only operation deleted: it cannot refresh.
  key.FFOperation = 401;
  EXPECT_EQ(CodeOf([&] { key.RefreshDerived(); }), 5056);
  EXPECT_EQ(key.GetSlctTypes()->GetMaxIndex(), 255);
  EXPECT_TRUE(key.GetSlctTypes()->IsEmpty());
}

TEST_F(KeyboardsTest, PresetWritesFollowTheRule) {
  auto* layout = static_cast<TKbdLayout*>(layouts_->CreateItem(1));
  bool privileged = false;
  PrivilegeHook.Set([&](int32_t n) { return n != 1 || privileged; });
  layout->SetOvalisPreset(pmOvalis);  // ignored on a live item
  EXPECT_EQ(layout->FOvalisPreset, pmNone);
  EXPECT_EQ(CodeOf([&] { layout->SetOvalisPreset(pmDealer); }), 610);
  EXPECT_EQ(layout->FOvalisPreset, pmNone);
  privileged = true;
  layout->SetOvalisPreset(pmDealer);
  EXPECT_EQ(layout->FOvalisPreset, pmDealer);
  // While loading anything is stored.
  privileged = false;
  layout->SetFlag(TReferentItem::rfLoading, true);
  layout->SetOvalisPreset(pmOvalis);
  EXPECT_EQ(layout->FOvalisPreset, pmOvalis);
  EXPECT_EQ(layout->GetPresetLockFlags(pmDealer), 0x21);
  EXPECT_EQ(layout->GetPresetLockFlags(pmOvalis), 0);
}

}  // namespace
}  // namespace vq::test
