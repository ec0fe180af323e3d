#include "print/data/xmlrowds.h"

#include <pugixml.hpp>

#include "check/payments.h"
#include "core/text/charsets.h"
#include "print/data/cardds.h"
#include "rtl/format.h"

namespace vq {

namespace {

using VT = TPDVarType;
constexpr int kFirstRowField = 2;

}  // namespace

// --- XMLDynamic

TXMLRowDataSet::TXMLRowDataSet() { ItemClass = TCRMDocumentDataStorage::StaticClass(); }

TXMLRowDataSet::TXMLRowDataSet(const pugi::xml_node& row) : TXMLRowDataSet() {
  if (!row) return;
  row_ = std::make_unique<pugi::xml_document>();
  row_->append_copy(row);
}

TXMLRowDataSet::~TXMLRowDataSet() = default;

pugi::xml_node TXMLRowDataSet::Row() const { return row_ ? row_->first_child() : pugi::xml_node(); }

void TXMLRowDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "XMLRowDataSet";
  OneRowDataset = true;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtString, "CardCode", "Card code");
  f.AddField(VT::vtInteger, "IntfID", "Interface", 70);
  f.AddField(VT::vtString, "CardCodeLink");
  if (const pugi::xml_node row = Row()) {
    for (const pugi::xml_node& child : row.children())
      if (child.type() == pugi::node_element) f.AddField(VT::vtString, child.name());
  } else {
    for (int n = 0; n < 10; ++n) f.AddField(VT::vtString, "TEXT0" + std::to_string(n));
  }
}

bool TXMLRowDataSet::FillRecord(TObject* item) {
  auto* storage = ObjectAs<TCRMDocumentDataStorage>(item);
  if (!storage || RecNo() != 0) return false;
  const pugi::xml_node row = Row();
  const std::string code = row ? row.attribute("cardcode").as_string() : "";
  SetValue(CheckFieldIndex(0, "CardCode"), VarFromStr(code));
  SetValue(CheckFieldIndex(1, "IntfID"), VarFromInt(storage->IntfID));
  // Without a row element nothing more is known than the interface.
  if (!row) return true;
  SetValue(CheckFieldIndex(2, "CardCodeLink"), VarFromStr(CardCodeLink(storage->IntfID, code)));
  for (int field = kFirstRowField; field < GetFieldCount(); ++field)
    if (const pugi::xml_node child = row.child(FieldDefs()->GetFieldDef(field)->FieldName().c_str()))
      SetValue(field, VarFromStr(Utf8ToCurDataStr(child.text().as_string())));
  return true;
}

void TXMLRowDataSet::FillSample() {
  SetRawRecCount(1);
  SetRecNo(0);
  SetValueByName("CardCode", VarFromStr("123412341234"));
  SetValueByName("IntfID", VarFromInt(1));
  SetValueByName("CardCodeLink", VarFromStr(CardCodeLink(1, "123412341234")));
  for (int field = kFirstRowField; field < GetFieldCount(); ++field)
    SetValue(field, VarFromStr(FieldDefs()->GetFieldDef(field)->FieldName()));
  FilledCount = 1;
}

// --- AuthResultReport

TAuthResDataSet::TAuthResDataSet() { ItemClass = TPayLine::StaticClass(); }

void TAuthResDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Authorization Result";
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtString, "ErrorText", "Error Text");
  f.AddField(VT::vtString, "TransactionExtInfo");
  f.AddField(VT::vtString, "SlipToPrint");
  f.AddField(VT::vtString, "StrTag");
}

bool TAuthResDataSet::FillRecord(TObject* item) {
  auto* pay = ObjectAs<TPayLine>(item);
  if (!pay) return false;
  SetValue(CheckFieldIndex(0, "ErrorText"), VarFromStr(pay->AuthErrorText));
  SetValue(CheckFieldIndex(1, "TransactionExtInfo"), VarFromStr(std::string(pay->ExtTransactionInfo)));
  SetValue(CheckFieldIndex(2, "SlipToPrint"), VarFromStr(DataSource ? DataSource->Params : std::string()));
  return true;
}

void TAuthResDataSet::FillSample() {
  SetRawRecCount(1);
  SetRecNo(0);
  SetValueByName("ErrorText", VarFromStr("test string"));
  FilledCount = 1;
}

VQ_BEGIN_CLASS(TCRMDocumentDataStorage)
VQ_END_CLASS

VQ_BEGIN_CLASS(TXMLRowDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TAuthResDataSet)
VQ_END_CLASS

}  // namespace vq
