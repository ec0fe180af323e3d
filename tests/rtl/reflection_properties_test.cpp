#include <gtest/gtest.h>

#include <functional>

#include "reflection_fixture.h"

namespace vq::test {
namespace {

struct Expected {
  const char* name;
  TTypeKind kind;
  const char* typeName;
  std::int64_t def;
  bool storedConst;
  bool storedByMethod;
};

// Ancestors first (TBase), then TFoo in declaration order.
const Expected kExpected[] = {
    {"Code", tkInteger, "Integer", 5, true, false},
    {"Name", tkLString, "string", kNoDefault, true, false},
    {"Char", tkChar, "Char", kNoDefault, true, false},
    {"Color", tkEnumeration, "TTestColor", tcGreen, true, false},
    {"Colors", tkSet, "TTestColors", 1, true, false},
    {"Ratio", tkFloat, "Double", kNoDefault, true, false},
    {"When", tkFloat, "TDateTime", kNoDefault, true, false},
    {"Span", tkFloat, "TDTInterval", kNoDefault, true, false},
    {"Short", tkString, "String40", kNoDefault, true, false},
    {"Long", tkLString, "string", kNoDefault, true, true},
    {"Wide", tkWString, "TGeneratedWIDEPropValue", kNoDefault, true, false},
    {"Sub", tkClass, "TSub", kNoDefault, true, false},
    {"OnChange", tkMethod, "TNotifyEvent", kNoDefault, true, false},
    {"Big", tkInt64, "Int64", kNoDefault, true, false},
    {"Price", tkInt64, "TMoney", kNoDefault, true, false},
    {"Employee", tkInteger, "TLinkToEmployee", kNoDefault, true, false},
    {"Plain", tkInteger, "Integer", kNoDefault, false, false},
    {"List", tkDynArray, "tDynIntegerArray", kNoDefault, true, false},
    {"Flag", tkEnumeration, "Boolean", 1, true, false},
    {"WideChar", tkWChar, "WideChar", kNoDefault, true, false},
    {"Slot1", tkInteger, "Integer", kNoDefault, true, false},
    {"ReadOnly", tkInteger, "Integer", kNoDefault, true, false},
};

TEST(ReflectionProperties, AncestorsFirstInDeclarationOrderWithKindsTypesDefaultsAndStored) {
  auto props = TFoo::StaticClass()->Properties();
  ASSERT_EQ(props.size(), std::size(kExpected));
  for (std::size_t i = 0; i < props.size(); ++i) {
    SCOPED_TRACE(kExpected[i].name);
    const TPropInfo* p = props[i];
    EXPECT_EQ(p->Name, kExpected[i].name);
    EXPECT_EQ(p->Kind, kExpected[i].kind) << TypeKindName(p->Kind);
    EXPECT_EQ(p->PropType->Kind, kExpected[i].kind);
    EXPECT_EQ(p->PropType->Name, kExpected[i].typeName);
    EXPECT_EQ(p->Default, kExpected[i].def);
    EXPECT_EQ(p->StoredIsConstant(), !kExpected[i].storedByMethod);
    if (p->StoredIsConstant()) {
      EXPECT_EQ(p->StoredConst, kExpected[i].storedConst);
    }
    EXPECT_EQ(p->NameIndex, static_cast<int>(i));
  }
  EXPECT_EQ(TBase::StaticClass()->PropCount(), 2);
  // The ancestor's records are shared, not copied.
  EXPECT_EQ(props[0], TBase::StaticClass()->Properties()[0]);
  EXPECT_EQ(props[0]->DeclaringClass, TBase::StaticClass());
  EXPECT_EQ(props[2]->DeclaringClass, TFoo::StaticClass());
}

TEST(ReflectionProperties, RecordsAreStableAndFoundByNameWithoutCase) {
  TClass cls = TFoo::StaticClass();
  const TPropInfo* price = cls->FindProperty("PRICE");
  ASSERT_NE(price, nullptr);
  EXPECT_EQ(price, cls->FindProperty("price"));
  EXPECT_EQ(price, TFoo::StaticClass()->Properties()[14]);
  EXPECT_EQ(cls->FindProperty("Nope"), nullptr);
  EXPECT_EQ(price->PropType, VQ_TYPEINFO(TMoney));
}

TEST(ReflectionProperties, GetterAndSetterKinds) {
  TClass cls = TFoo::StaticClass();
  EXPECT_EQ(cls->FindProperty("Code")->GetAccess, TAccessKind::Method);
  EXPECT_EQ(cls->FindProperty("Name")->GetAccess, TAccessKind::Field);
  EXPECT_EQ(cls->FindProperty("Slot1")->SetAccess, TAccessKind::IndexedMethod);
  EXPECT_EQ(cls->FindProperty("Slot1")->Index, 1);
  EXPECT_EQ(cls->FindProperty("Code")->Index, kNoIndex);
  EXPECT_FALSE(cls->FindProperty("ReadOnly")->HasSetter());
  EXPECT_TRUE(cls->FindProperty("ReadOnly")->HasGetter());
  EXPECT_FALSE(cls->FindProperty("Sub")->HasSetter());
}

template <class T>
concept Addable = requires(T a) {
  a + a;
};

TEST(ReflectionProperties, NamedTypesAreToldApartFromTheirUnderlyingTypes) {
  EXPECT_NE(VQ_TYPEINFO(TMoney), TypeInfoOf<std::int64_t>());
  EXPECT_EQ(VQ_TYPEINFO(TMoney)->Name, "TMoney");
  EXPECT_EQ(TypeInfoOf<std::int64_t>()->Name, "Int64");
  EXPECT_EQ(VQ_TYPEINFO(TMoney)->Kind, tkInt64);
  EXPECT_EQ(VQ_TYPEINFO(TMoney)->Underlying, TypeInfoOf<std::int64_t>());

  EXPECT_NE(VQ_TYPEINFO(TLinkToEmployee), TypeInfoOf<std::int32_t>());
  EXPECT_EQ(VQ_TYPEINFO(TLinkToEmployee)->Name, "TLinkToEmployee");
  EXPECT_EQ(TypeInfoOf<std::int32_t>()->Name, "Integer");
  EXPECT_EQ(VQ_TYPEINFO(TLinkToEmployee)->Kind, tkInteger);
  EXPECT_EQ(VQ_TYPEINFO(TLinkToEmployee)->OrdType, otSLong);

  // Distinct C++ types of the base's size that convert only explicitly,
  // compare and hash as their base, and have no arithmetic of their own.
  static_assert(!std::is_convertible_v<std::int64_t, TMoney> && !std::is_convertible_v<TMoney, std::int64_t>);
  static_assert(!std::is_convertible_v<TLinkToEmployee, std::int32_t> && !Addable<TLinkToEmployee>);
  static_assert(sizeof(TLinkToEmployee) == 4 && std::is_trivially_copyable_v<TLinkToEmployee>);
  EXPECT_EQ(static_cast<std::int64_t>(TMoney(150)), 150);
  EXPECT_EQ(TMoney().Value(), 0);
  EXPECT_LT(TLinkToEmployee(3), TLinkToEmployee(7));
  EXPECT_NE(TLinkToEmployee(3), TLinkToEmployee(7));
  EXPECT_EQ(std::hash<TLinkToEmployee>{}(TLinkToEmployee(7)), std::hash<std::int32_t>{}(7));

  EXPECT_EQ(VQ_TYPEINFO(TDateTime)->FloatType, ftDouble);
  EXPECT_NE(VQ_TYPEINFO(TDateTime), VQ_TYPEINFO(TDTInterval));
  EXPECT_EQ(VQ_TYPEINFO(String40)->MaxLength, 40);
  EXPECT_EQ(VQ_TYPEINFO(tDynIntegerArray)->ElType, TypeInfoOf<std::int32_t>());
  EXPECT_EQ(TypeInfoOf<TSub*>()->ClassType, TSub::StaticClass());
  EXPECT_EQ(TypeInfoOf<std::uint8_t>()->OrdType, otUByte);
  EXPECT_EQ(TypeInfoOf<std::int16_t>()->MinValue, -32768);
}

TEST(ReflectionProperties, TypedHelpersReadAndWriteEveryKind) {
  TFoo foo;
  TClass cls = foo.ClassType();
  auto prop = [&](const char* name) { return cls->FindProperty(name); };

  EXPECT_EQ(GetOrdProp(&foo, prop("Code")), 5);
  SetOrdProp(&foo, prop("Code"), 77);
  EXPECT_EQ(foo.FCode, 77);

  SetOrdProp(&foo, prop("Char"), 'q');
  EXPECT_EQ(foo.FChar, 'q');
  SetOrdProp(&foo, prop("WideChar"), 0x416);
  EXPECT_EQ(foo.FWideChar, u'\u0416');

  EXPECT_EQ(GetOrdProp(&foo, prop("Color")), tcGreen);
  SetOrdProp(&foo, prop("Color"), tcBlue);
  EXPECT_EQ(foo.FColor, tcBlue);
  EXPECT_EQ(GetEnumProp(&foo, prop("Color")), "tcBlue");
  SetEnumProp(&foo, prop("Color"), "TCRED");
  EXPECT_EQ(foo.FColor, tcRed);

  SetOrdProp(&foo, prop("Colors"), 0b110);
  EXPECT_TRUE(foo.FColors.Contains(tcGreen) && foo.FColors.Contains(tcBlue) && !foo.FColors.Contains(tcRed));
  EXPECT_EQ(GetSetProp(&foo, prop("Colors"), true), "[tcGreen,tcBlue]");
  SetSetProp(&foo, prop("Colors"), "[tcRed, tcBlue]");
  EXPECT_EQ(foo.FColors.Bits(), 0b101u);

  SetOrdProp(&foo, prop("Flag"), 0);
  EXPECT_FALSE(foo.FFlag);
  EXPECT_EQ(GetEnumProp(&foo, prop("Flag")), "False");

  SetFloatProp(&foo, prop("When"), 0.5);
  EXPECT_EQ(foo.FWhen, TDateTime(0.5));
  EXPECT_EQ(GetFloatProp(&foo, prop("When")), 0.5);

  SetStrProp(&foo, prop("Long"), "long text");
  EXPECT_EQ(GetStrProp(&foo, prop("Long")), "long text");
  SetStrProp(&foo, prop("Short"), std::string(50, 'a'));
  EXPECT_EQ(foo.FShort.Value().size(), 40u);
  SetWideStrProp(&foo, prop("Wide"), u"\u0416\u0437");
  EXPECT_EQ(foo.FWide.Value(), "\xD0\x96\xD0\xB7");
  EXPECT_EQ(GetWideStrProp(&foo, prop("Wide")), u"\u0416\u0437");

  SetInt64Prop(&foo, prop("Price"), 1234567890123);
  EXPECT_EQ(foo.FPrice, TMoney(1234567890123));
  EXPECT_EQ(GetInt64Prop(&foo, prop("Price")), 1234567890123);
  EXPECT_EQ(GetInt64Prop(&foo, prop("Employee")), 0);  // Int64 helper reads any ordinal

  EXPECT_EQ(GetObjectProp(&foo, prop("Sub")), foo.FSub);
  EXPECT_EQ(GetObjectPropClass(prop("Sub")), TSub::StaticClass());

  EXPECT_EQ(GetOrdProp(&foo, prop("Slot1")), 20);
  SetOrdProp(&foo, prop("Slot1"), 21);
  EXPECT_EQ(foo.FSlots[1], 21);
  EXPECT_EQ(GetOrdProp(&foo, prop("ReadOnly")), 42);
}

TEST(ReflectionProperties, MethodPropertiesHoldCallableMethodPointers) {
  TFoo foo;
  TFoo other;
  const TPropInfo* onChange = foo.ClassType()->FindProperty("OnChange");
  EXPECT_FALSE(GetMethodProp(&foo, onChange).Assigned());
  foo.FOnChange = MethodOf<&TFoo::Changed>(&other);
  TMethod m = GetMethodProp(&foo, onChange);
  EXPECT_EQ(m.Data, static_cast<TObject*>(&other));
  foo.FOnChange(&foo);
  EXPECT_EQ(other.changes, 1);
  EXPECT_EQ(other.lastSender, &foo);

  SetMethodProp(&foo, onChange, TMethod{});
  EXPECT_FALSE(static_cast<bool>(foo.FOnChange));
  SetMethodProp(&foo, onChange, m);
  foo.FOnChange(nullptr);
  EXPECT_EQ(other.changes, 2);
}

TEST(ReflectionProperties, StoredFlagsAndDefaults) {
  TFoo foo;
  TClass cls = foo.ClassType();
  EXPECT_FALSE(IsStoredProp(&foo, cls->FindProperty("Long")));  // stored method: empty
  foo.FLong = "x";
  EXPECT_TRUE(IsStoredProp(&foo, cls->FindProperty("Long")));
  EXPECT_FALSE(IsStoredProp(&foo, cls->FindProperty("Plain")));
  EXPECT_TRUE(IsStoredProp(&foo, cls->FindProperty("Code")));
  EXPECT_TRUE(IsDefaultPropValue(&foo, cls->FindProperty("Code")));
  foo.FCode = 6;
  EXPECT_FALSE(IsDefaultPropValue(&foo, cls->FindProperty("Code")));
  EXPECT_FALSE(IsDefaultPropValue(&foo, cls->FindProperty("Char")));  // nodefault
}

TEST(ReflectionProperties, WrongKindOrMissingAccessorRaises) {
  TFoo foo;
  TClass cls = foo.ClassType();
  EXPECT_THROW(GetOrdProp(&foo, cls->FindProperty("Name")), EPropertyError);
  EXPECT_THROW(GetStrProp(&foo, cls->FindProperty("Code")), EPropertyError);
  EXPECT_THROW(GetOrdProp(&foo, cls->FindProperty("Price")), EPropertyError);  // Int64 is not ordinal here
  EXPECT_THROW(GetFloatProp(&foo, cls->FindProperty("Code")), EPropertyError);
  EXPECT_THROW(GetObjectProp(&foo, cls->FindProperty("OnChange")), EPropertyError);
  EXPECT_THROW(GetMethodProp(&foo, cls->FindProperty("Sub")), EPropertyError);
  EXPECT_THROW(SetOrdProp(&foo, cls->FindProperty("ReadOnly"), 1), EPropertyError);
  EXPECT_THROW(SetObjectProp(&foo, cls->FindProperty("Sub"), nullptr), EPropertyError);
  EXPECT_THROW(GetOrdProp(&foo, cls->FindProperty("List")), EPropertyError);
  try {
    GetOrdProp(&foo, cls->FindProperty("Name"));
    FAIL();
  } catch (const EPropertyError& e) {
    EXPECT_STREQ(e.ClassName(), "EPropertyError");
    EXPECT_NE(e.Message().find("TBase.Name"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("GetOrdProp"), std::string::npos) << e.Message();
  }
}

class TPriced : public TPersistent {
  VQ_OBJECT(TPriced, TPersistent)
 public:
  TSub* FSub = nullptr;
  TMoney FPrice;
};

class TOtherPersistent : public TPersistent {
  VQ_OBJECT(TOtherPersistent, TPersistent)
};

TEST(ReflectionProperties, SetObjectPropChecksTheClass) {
  TPriced obj;
  const TPropInfo* sub = obj.ClassType()->FindProperty("Sub");
  TSub s;
  SetObjectProp(&obj, sub, &s);
  EXPECT_EQ(obj.FSub, &s);
  TOtherPersistent wrong;
  EXPECT_THROW(SetObjectProp(&obj, sub, &wrong), EPropertyError);
  SetObjectProp(&obj, sub, nullptr);
  EXPECT_EQ(obj.FSub, nullptr);
}

class TMismatch : public TPersistent {
  VQ_OBJECT(TMismatch, TPersistent)
 public:
  std::string FText;
};

TEST(ReflectionProperties, ATypeRecordThatDoesNotFitTheCppTypeIsRefused) {
  EXPECT_THROW(TMismatch::StaticClass(), EClassError);
  // The refused record is not left half-built for the next caller.
  EXPECT_THROW(TMismatch::StaticClass(), EClassError);
}

// A property of the class's own type, and two classes naming each other.
class TTreeNode : public TPersistent {
  VQ_OBJECT(TTreeNode, TPersistent)
 public:
  TTreeNode* FParent = nullptr;
  class TTreeOwner* FOwner = nullptr;
};
class TTreeOwner : public TPersistent {
  VQ_OBJECT(TTreeOwner, TPersistent)
 public:
  TTreeNode* FRoot = nullptr;
};

TEST(ReflectionProperties, ClassesMayReferToThemselvesAndEachOther) {
  TClass node = TTreeNode::StaticClass();
  const TPropInfo* parent = node->FindProperty("Parent");
  const TPropInfo* owner = node->FindProperty("Owner");
  ASSERT_NE(parent, nullptr);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(parent->PropType->ClassType, node);
  EXPECT_EQ(owner->PropType->ClassType, TTreeOwner::StaticClass());
  EXPECT_EQ(TTreeOwner::StaticClass()->FindProperty("Root")->PropType->ClassType, node);

  TTreeNode root, child;
  SetObjectProp(&child, parent, &root);
  EXPECT_EQ(child.FParent, &root);
  TTreeOwner other;
  EXPECT_THROW(SetObjectProp(&child, parent, &other), EPropertyError);
}

}  // namespace

VQ_BEGIN_CLASS(TPriced)
VQ_PROP(Sub, &TPriced::FSub, &TPriced::FSub);
VQ_PROP(Price, &TPriced::FPrice, &TPriced::FPrice);
VQ_END_CLASS

VQ_BEGIN_CLASS(TOtherPersistent)
VQ_END_CLASS

VQ_BEGIN_CLASS(TMismatch)
VQ_PROP_T(Text, VQ_TYPEINFO(TMoney), &TMismatch::FText, &TMismatch::FText);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTreeNode)
VQ_PROP(Parent, &TTreeNode::FParent, &TTreeNode::FParent);
VQ_PROP(Owner, &TTreeNode::FOwner, &TTreeNode::FOwner);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTreeOwner)
VQ_PROP(Root, &TTreeOwner::FRoot, &TTreeOwner::FRoot);
VQ_END_CLASS

}  // namespace vq::test
