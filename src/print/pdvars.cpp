// Layout variables, report parameters and union tables.
#include <array>
#include <memory>

#include "core/data/componentio.h"
#include "core/data/componentstream.h"
#include "kernel/programcontext.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {

// --- variables

uint32_t RandomShiftNumber() { return static_cast<uint32_t>(ProgramRandom().Below(100)); }

namespace {

constexpr std::array<std::string_view, 8> kTypeTexts = {"",        "string", "int64",     "double",
                                                        "boolean", "double", "TDateTime", "**LongString"};

}  // namespace

void TPDVariable::SetName(const std::string& name) {
  name_ = name;
  UserName = name;
}

std::string TPDVariable::TypeStr() const {
  if (Kind == TPDVarType::vtInteger) return "integer";
  const auto index = static_cast<size_t>(Kind);
  return index < kTypeTexts.size() ? std::string(kTypeTexts[index]) : std::string();
}

void TPDVariable::SetTypeStr(const std::string& text) {
  Kind = TPDVarType::vtNone;
  if (SameText(text, "integer")) {
    Kind = TPDVarType::vtInteger;
    return;
  }
  for (size_t i = 0; i < kTypeTexts.size(); ++i)
    if (SameText(text, kTypeTexts[i])) {
      Kind = static_cast<TPDVarType>(i);
      return;
    }
}

TPDVariables::TPDVariables() : TCollection(TPDVariable::StaticClass()) {}

TPDVariable* TPDVariables::Add(const std::string& name, TPDVarType kind) { return AddEx(name, name, kind, {}); }

TPDVariable* TPDVariables::AddEx(const std::string& userName, const std::string& sysName, TPDVarType kind,
                                 const std::string& altSysName) {
  auto* v = static_cast<TPDVariable*>(TCollection::Add());
  v->SetName(sysName);
  v->UserName = userName;
  v->AltSysName = altSysName;
  v->Kind = kind;
  return v;
}

int TPDVariables::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const TPDVariable* v = Variable(i);
    if (SameText(v->UserName, name) || SameText(v->Name(), name) || SameText(v->AltSysName, name)) return i;
  }
  return -1;
}

TPDVariables& GlobalVariables() {
  static TPDVariables* list = [] {
    auto* l = new TPDVariables();
    for (const char* name : {"Now", "CatValue", "CatName", "PageNo", "RecCount", "RecNo", "Ret", "MaketName",
                             "MaketComment", "RestaurantCode", "CurShiftNum", "CurShiftDate", "CurCashShiftNum"})
      l->Add(name, TPDVarType::vtNone);
    return l;
  }();
  return *list;
}

// --- union tables

TPDUnionItems::TPDUnionItems() : TCollection(TPDUnionItem::StaticClass()) {}

void TPDReport::RebuildUnionTables() {
  if (!dataSource_) return;
  ForEachContainer([](TPDContainer* c) {
    if (auto* band = dynamic_cast<TPDBand*>(c)) band->DropDataSet();
  });
  for (int i = dataSource_->GetDataSetCount() - 1; i >= 0; --i)
    if (dataSource_->GetDataSet(i)->MadeByLayout) dataSource_->RemoveDataSet(i);
  for (int i = 0; i < unionTables_->Count(); ++i) {
    const TPDUnionItem* item = unionTables_->Item(i);
    TPDDataSet* first = dataSource_->FindDataSet(item->Table1, true);
    TPDDataSet* second = dataSource_->FindDataSet(item->Table2, true);
    auto joined = std::make_unique<TPDDataSet>();
    joined->Assign(first);
    joined->FieldDefs()->MergeFrom(*second->FieldDefs());
    joined->AppendFrom(*second);
    joined->SetName(item->Name);
    joined->Caption = item->Name;
    joined->SetSystemName(item->Name);
    joined->MadeByLayout = true;
    TPDDataSet* added = dataSource_->AddDataSet(joined.release());
    added->First();
    second->First();
  }
}

// --- parameters

std::string TPDReportParam::RefName() const { return RefCollectionNameHook(RefID); }

void TPDReportParam::SetRefName(const std::string& name) { RefID = RefCollectionNumberHook(name); }

std::string TPDReportParam::Name() const { return ReferenceNameHook(Value, RefID).value_or(std::string()); }

void TPDReportParam::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TPDReportParam*>(source)) {
    FieldName = other->FieldName;
    RefID = other->RefID;
    Value = other->Value;
    Locked = other->Locked;
    return;
  }
  TCollectionItem::Assign(source);
}

TPDReportParams::TPDReportParams() : TCollection(TPDReportParam::StaticClass()) {}

int TPDReportParams::IndexOf(std::string_view fieldName) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Param(i)->FieldName, fieldName)) return i;
  return -1;
}

TPDReportParam* TPDReportParams::FindParam(std::string_view fieldName) const {
  const int i = IndexOf(fieldName);
  return i < 0 ? nullptr : Param(i);
}

void TPDReportParams::Clear() {
  TCollection::Clear();
  Filter.clear();
}

void TPDReportParams::SetConditions(std::string_view text) {
  std::string kept;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t end = std::min(text.find(';', pos), text.size());
    const std::string_view item = text.substr(pos, end - pos);
    size_t op = std::string_view::npos;
    for (std::string_view sign : {"<=", ">=", "="})
      if ((op = item.find(sign)) != std::string_view::npos) break;
    if (op != std::string_view::npos && IndexOf(item.substr(0, op)) >= 0) {
      if (!kept.empty()) kept += ';';
      kept += item;
    }
    pos = end + 1;
  }
  Filter = kept;
}

TCollCont::TCollCont(TComponent* owner) : TComponent(owner) {}

std::string TPDReportParams::SaveToString() {
  TCollCont carrier;
  carrier.SetColl(this);
  return SaveComponentToString(&carrier, nullptr, true);
}

namespace {

// Stored parameters make nothing but their items: no child components.
class tParamsReader : public tStdFormReader {
 public:
  using tStdFormReader::tStdFormReader;
  TComponent* CreateChild(const std::string&, TComponent*) override { return nullptr; }
};

}  // namespace

void TPDReportParams::LoadFromString(const std::string& text) {
  TCollection::Clear();
  if (text.empty()) return;
  TCollCont carrier;
  carrier.SetColl(this);
  TStringStream s(text);
  const int form = DetectComponentStreamFormat(s);
  std::string binary;
  if (form == kComponentStreamText)
    binary = ComponentTextToBinary(ReadRestOfStream(s));
  else if (form == kComponentStreamBinary)
    binary = ReadRestOfStream(s);
  else
    throw EReadError("Not stored report parameters");
  tParamsReader reader(binary, 0, nullptr, nullptr);
  reader.ReadRootComponent(&carrier);
}

// --- class records

VQ_BEGIN_CLASS(TPDVariable)
VQ_PROP(Name, &Self::Name, &Self::SetName);
VQ_PROP(UserName, &Self::UserName, &Self::UserName).Stored(false);
VQ_PROP(SysName, &Self::SysName, &Self::SetName).Stored(false);
VQ_PROP(AltSysName, &Self::AltSysName, &Self::AltSysName);
VQ_PROP(TypeStr, &Self::TypeStr, &Self::SetTypeStr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDVariables)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDUnionItem)
VQ_PROP(Name, &Self::Name, &Self::Name);
VQ_PROP(Table1, &Self::Table1, &Self::Table1);
VQ_PROP(Table2, &Self::Table2, &Self::Table2);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDUnionItems)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDReportParam)
VQ_PROP(FieldName, &Self::FieldName, &Self::FieldName);
VQ_PROP(RefName, &Self::RefName, &Self::SetRefName).Stored(false);
VQ_PROP(RefID, &Self::RefID, &Self::RefID).NoDefault();
VQ_PROP(Value, &Self::Value, &Self::Value).Default(0);
VQ_PROP(Name, &Self::Name, nullptr).Stored(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDReportParams)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCollCont)
VQ_PROP(Coll, &Self::Coll, &Self::SetColl);
VQ_END_CLASS

}  // namespace vq
