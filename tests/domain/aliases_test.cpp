// Property aliases and the usage filter, parameter groups and exceptions,
// and the enumerations users keep in the references.
#include <gtest/gtest.h>

#include "domain/meta/classinfos.h"
#include "domain/meta/enumregistry.h"
#include "domain/settings/paramexceptions.h"
#include "domain/staff/aliases.h"
#include "found_fixture.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

class AliasesTest : public FoundFixture {
 protected:
  AliasesTest() { aliases_ = Register(new TAliases(), kAliasesRefNo, "ALIASES"); }
  TAlias* Alias(int32_t ident, int32_t language, int32_t classRef) {
    auto* a = Item<TAlias>(aliases_, ident, [&](TAlias* x) {
      x->SetLanguage(TLinkToAliasLanguage(language));
      x->FClassRef = classRef;
      x->SetAliasText("set " + std::to_string(ident));
    });
    aliases_->RebuildIndexes();
    return a;
  }
  TAliases* aliases_;
};

TEST_F(AliasesTest, LookupFallsBackToTheGroupOfClasses) {
  TAlias* general = Alias(1, 1, 0);
  TAlias* groupAlt = Alias(2, 1, 0x0200);
  TAlias* group = Alias(3, 2, 0x0200);
  TAlias* single = Alias(4, 2, 0x0305);
  EXPECT_TRUE(general->IsAltLanguage());
  EXPECT_FALSE(group->IsAltLanguage());
  struct Case {
    int32_t language, classRef;
    TAlias* expected;
  };
  for (const Case& c :
       {Case{2, 0x0203, group}, Case{2, 0x0200, group}, Case{2, 0x0305, single}, Case{2, 0x0300, nullptr},
        Case{3, 0x0203, nullptr}, Case{1, 0x0207, groupAlt}, Case{2, 0x10203, group}}) {
    EXPECT_EQ(aliases_->GetAliasesFor(c.language, c.classRef), c.expected) << c.language << " " << c.classRef;
  }
  EXPECT_EQ(aliases_->FindAlias(2, 0x0203), nullptr) << "FindAlias has no fallback";

  // The four levels: general, alternative class, language general, language
  // class; a repeated set is dropped.
  auto slots = aliases_->CollectAliases(2, 0x0203);
  EXPECT_EQ(slots[0], general);
  EXPECT_EQ(slots[1], groupAlt);
  EXPECT_EQ(slots[2], nullptr);
  EXPECT_EQ(slots[3], group);
  slots = aliases_->CollectAliases(1, 0x0203);
  EXPECT_EQ(slots[0], general);
  EXPECT_EQ(slots[1], groupAlt);
  EXPECT_EQ(slots[2], nullptr) << "the same as the first";
  EXPECT_EQ(slots[3], nullptr) << "the same as the second";
}

TEST_F(AliasesTest, LanguageCaptionAndUsageFilter) {
  TAliasLanguage language;
  language.FName = String20("English");
  language.FLangRes = String3("ENU");
  EXPECT_EQ(language.GetCaption(false), "English (ENU)");

  auto* infos = Register(new TClassInfos(), 96, "CLASSINFOS");
  auto* info = Item<TClassInfoItem>(infos, 5 * 256, [](TClassInfoItem* i) {
    i->FNameOfClass = String32("TALIAS");
    i->List(ciplDontCheck).Add("Language");
  });
  infos->RebuildIndexes();
  ASSERT_EQ(FindClassInfo(TAlias::StaticClass()), info);
  TAlias referring;
  TAliasLanguage target;
  EXPECT_FALSE(UsageFilterHook(&target, &referring, "Language"));
  EXPECT_TRUE(UsageFilterHook(&target, &referring, "ClassRef"));
  EXPECT_TRUE(UsageFilterHook(&target, &language, "Language")) << "a class without class information";
}

class ParamExceptionsTest : public FoundFixture {
 protected:
  ParamExceptionsTest() {
    params_ = Register(new TParameters(), kParametersRefNo, "PARAMETERS");
    exceptions_ = Register(new TParameterExceptions(), kParameterExceptionsRefNo, "PARAMETEREXCEPTIONS");
  }
  TParameter* Param(int32_t ident, TParameterType type, int32_t minValue = 0, int32_t maxValue = 0) {
    return Item<TParameter>(params_, ident, [&](TParameter* p) {
      p->SetName(dynstr040("P" + std::to_string(ident)));
      p->FParType = type;
      p->FMinValue = minValue;
      p->FMaxValue = maxValue;
    });
  }
  TParameterException* Exception(int32_t ident, int32_t param, int32_t value, const std::string& text = {},
                                 TRecordStatus status = rsActive) {
    return Item<TParameterException>(exceptions_, ident, [&](TParameterException* e) {
      e->FParameter = param;
      e->SetShortValue(value);
      e->FStringValue = text;
      e->FStatus = status;
    });
  }
  TParameters* params_;
  TParameterExceptions* exceptions_;
};

TEST_F(ParamExceptionsTest, ValuesAreCheckedAgainstTheHoldersBounds) {
  Param(1, ptInteger, 1, 10);
  TParameterException* e = Exception(1, 1, 50);
  EXPECT_EQ(e->FShortValue, 50) << "loading stores any value";
  EXPECT_EQ(CodeOf([&] { e->SetShortValue(0); }), 640);
  EXPECT_EQ(CodeOf([&] { e->SetShortValue(11); }), 641);
  EXPECT_EQ(CodeOf([&] { e->SetShortValue(50); }), 0) << "an unchanged value is not checked";
  EXPECT_EQ(CodeOf([&] { e->SetEnumData(TLinkToEnumPropValues(12)); }), 641);
  e->SetRefValue(99);
  EXPECT_EQ(e->FShortValue, 99) << "RefValue is unchecked";
  e->SetShortValue(5);
  EXPECT_EQ(e->FShortValue, 5);
  e->SetBoolValue(true);
  EXPECT_EQ(e->FShortValue, 1);
  TParameterException orphan;
  orphan.SetShortValue(-7);
  EXPECT_EQ(orphan.FShortValue, -7) << "no holder, no bounds";
  EXPECT_EQ(orphan.GetParType(), TParameterType(0));
  EXPECT_EQ(orphan.GetRefType(), 0);
  EXPECT_EQ(orphan.GetEnumType(), "");
}

TEST_F(ParamExceptionsTest, CaptionByTheHoldersType) {
  Param(1, ptBoolean);
  Param(2, ptInteger);
  Param(3, ptString);
  Param(4, ptTime);
  Param(5, ptAutoConfig);
  TParameter* ref = Param(6, ptRef);
  ref->FRefType = kParametersRefNo;
  TParameter* en = Param(7, ptEnum);
  en->FEnumType = String40("TRecordStatus");
  struct Case {
    int32_t param;
    int32_t value;
    std::string text;
    std::string caption;
  };
  for (const Case& c :
       {Case{1, 3, "", "True"}, Case{1, 2, "", "False"}, Case{2, -42, "", "-42"}, Case{3, 0, "abc", "abc"},
        Case{4, 9 * 3600000 + 5 * 60000, "", "09:05"}, Case{5, 0, "", "Automatic type"}, Case{6, 2, "", "P2"},
        Case{7, 3, "", "Active"}, Case{9, 0, "", "Unknown type"}}) {
    TParameterException e;
    e.FParameter = c.param;
    e.FShortValue = c.value;
    e.FStringValue = c.text;
    EXPECT_EQ(e.GetCaption(false), c.caption) << c.param;
  }
}

TEST_F(ParamExceptionsTest, ActiveSiblingsMayNotRepeatAValue) {
  Param(1, ptString);
  Param(2, ptInteger);
  Exception(1, 1, 0, "Bar", rsInactive);
  Exception(2, 2, 7);
  TParameterException* text = Exception(3, 1, 0, "Bar");
  EXPECT_EQ(CodeOf([&] { text->Validate(); }), 0) << "the same text as an inactive sibling";
  Exception(4, 1, 0, "bar");
  EXPECT_EQ(CodeOf([&] { text->Validate(); }), 0) << "texts compare with case";
  Exception(5, 1, 0, "Bar");
  EXPECT_EQ(CodeOf([&] { text->Validate(); }), 526);
  TParameterException* number = Exception(6, 2, 7);
  EXPECT_EQ(CodeOf([&] { number->Validate(); }), 526);
  number->SetShortValue(8);
  EXPECT_EQ(CodeOf([&] { number->Validate(); }), 0);
}

TEST_F(ParamExceptionsTest, EditingNeedsTheHoldersPrivilege) {
  TParameter* p = Param(1, ptInteger);
  p->FAccessLevel = 44;
  TParameterException* e = Exception(1, 1, 3);
  EXPECT_EQ(CodeOf([&] { exceptions_->CheckCanEdit(0, e); }), 610);
  EXPECT_EQ(CodeOf([&] { params_->CheckCanEdit(0, p); }), 610);
  Grant({44});
  EXPECT_EQ(CodeOf([&] { exceptions_->CheckCanEdit(0, e); }), 0);
  EXPECT_EQ(CodeOf([&] { params_->CheckCanEdit(0, p); }), 0);
  TParameterHierarhy group;
  EXPECT_EQ(group.GetPresetLockFlags(pmOvalis), 0x7D);
}

class UserEnumsTest : public FoundFixture {
 protected:
  UserEnumsTest() {
    types_ = Register(new TEnumTypeInfos(), kEnumTypeInfosRefNo, "ENUMSTYPESINFOS");
    values_ = Register(new TEnumDataInfos(), kEnumDataInfosRefNo, "ENUMSTYPESDATAS");
  }
  TEnumTypeInfo* Type(int32_t ident, int32_t parent, TvqPresetMode preset) {
    return Item<TEnumTypeInfo>(types_, ident, [&](TEnumTypeInfo* t) {
      t->SetName(dynstr040("T" + std::to_string(ident)));
      t->FParent = parent;
      t->FOvalisPreset = preset;
    });
  }
  TEnumTypeInfos* types_;
  TEnumDataInfos* values_;
};

TEST_F(UserEnumsTest, TypePresetLocksFollowTheTopType) {
  Type(3, 0, pmOvalis);
  Type(4, 0, pmOvalis);
  Type(30, 3, pmOvalis);
  Type(31, 30, pmNone);
  Type(40, 4, pmOvalis);
  Type(41, 4, pmNone);
  Type(50, 51, pmNone);  // a cycle of parents
  Type(51, 50, pmNone);
  struct Case {
    int32_t type;
    uint8_t flags;
  };
  for (const Case& c :
       {Case{3, 0x79}, Case{4, 0x7D}, Case{30, 0x60}, Case{31, 0x60}, Case{40, 0x75}, Case{41, 0x64}, Case{50, 0x64}}) {
    auto* t = types_->Find<TEnumTypeInfo>(c.type);
    EXPECT_EQ(t->GetPresetLockFlags(pmNone), c.flags) << c.type;
  }
  TEnumDataInfo value;
  value.FOvalisPreset = pmDealer;
  EXPECT_EQ(value.GetPresetLockFlags(pmNone), 0x7D);
  EXPECT_EQ(value.GetPresetLockFlags(pmDealer), 0);
}

TEST_F(UserEnumsTest, PresetLevelWrites) {
  auto* value = Item<TEnumDataInfo>(values_, 1, [](TEnumDataInfo* v) {
    v->SetName(dynstr040("Cash"));
    v->SetOvalisPreset(pmOvalis);
  });
  EXPECT_EQ(value->FOvalisPreset, pmOvalis) << "any value while loading";
  EXPECT_EQ(CodeOf([&] { value->SetOvalisPreset(pmNone); }), 610) << "privilege 1";
  EXPECT_EQ(value->FOvalisPreset, pmOvalis);
  Grant({1});
  value->SetOvalisPreset(pmNone);
  EXPECT_EQ(value->FOvalisPreset, pmNone);
  value->SetOvalisPreset(pmOvalis);
  EXPECT_EQ(value->FOvalisPreset, pmNone) << "a live item ignores the system level";
}

}  // namespace
}  // namespace vq::test
