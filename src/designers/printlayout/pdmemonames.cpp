#include "designers/printlayout/pdmemonames.h"

#include <QHash>

#include <memory>

#include "core/text/localize.h"
#include "designers/printlayout/pddimattrs.h"
#include "print/pdaggr.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/pdtrans.h"
#include "rtl/sysutils.h"
#include "ui/syntaxhl.h"

namespace vq {

namespace {

bool StartsWithWord(const std::string& text, std::string_view word) {
  if (text.size() <= word.size() || !SameText(std::string_view(text).substr(0, word.size()), word)) return false;
  const char next = text[word.size()];
  return next == ' ' || next == '\r' || next == '\n' || next == '\t';
}

bool IsRecStatWord(const std::string& word) {
  return SameText(word, "RecCount") || SameText(word, "RecNo") || SameText(word, Translate("RecCount")) ||
         SameText(word, Translate("RecNo"));
}

}  // namespace

std::string NormalizeScriptBlock(const std::string& source, bool wrap) {
  std::string text = Trim(source);
  if (StartsWithWord(text, "var")) return text;
  const bool opening = StartsWithWord(text, "begin");
  const bool closing = text.size() > 3 && SameText(std::string_view(text).substr(text.size() - 3), "end");
  if (opening != closing) return text;
  if (opening) text = Trim(std::string_view(text).substr(5, text.size() - 8));
  if (wrap && !text.empty()) return "begin " + text + " end";
  return text;
}

TLayoutNameClassifier::TLayoutNameClassifier(TPDReport* report, TPDBand* band) : report_(report), band_(band) {
  known_.reserve(1024);
  if (band_ && report_ && report_->DataSource()) dataSet_ = band_->GetDataSet();
}

TPDDataSet* TLayoutNameClassifier::FindDataSet(const std::string& name) const {
  TPDDataSource* source = report_ ? report_->DataSource() : nullptr;
  if (!source || name.empty()) return nullptr;
  if (TPDDataSet* dataSet = ResolveDataSet(name).Found) return dataSet;
  for (int i = 0; i < source->GetDataSetCount(); ++i)
    if (SameText(GetDataSetDisplayName(*source->GetDataSet(i)), name)) return source->GetDataSet(i);
  return nullptr;
}

const TLayoutNameClassifier::TDataSetName& TLayoutNameClassifier::ResolveDataSet(const std::string& name) const {
  if (const auto found = dataSets_.find(name); found != dataSets_.end()) return found->second;
  TDataSetName resolved;
  if (report_->DataSource()) resolved.Found = report_->DataSource()->DataSetByName(name);
  resolved.Own = dataSet_ && dataSet_->MatchesName(name);
  return dataSets_.emplace(name, resolved).first->second;
}

bool TLayoutNameClassifier::IsFieldPath(const std::string& name) const {
  // As IsFieldRef: a field of the band's dataset, or of the last dataset named before the dots.
  if (dataSet_ && name.find('.') == std::string::npos) return dataSet_->FieldDefs()->IndexOfField(Trim(name)) >= 0;
  if (!report_->DataSource()) return false;
  TPDDataSet* last = nullptr;
  size_t start = 0;
  for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', start)) {
    const TDataSetName& part = ResolveDataSet(name.substr(start, dot - start));
    if (!part.Found) return false;
    last = part.Own ? dataSet_ : part.Found;
    start = dot + 1;
  }
  return last && last->FieldDefs()->IndexOfField(Trim(std::string_view(name).substr(start))) >= 0;
}

TLayoutNameClassifier::TKind TLayoutNameClassifier::Classify(const std::string& name) const {
  if (const auto found = known_.find(name); found != known_.end()) return found->second;
  const TKind kind = Lookup(name);
  known_.emplace(name, kind);
  return kind;
}

TLayoutNameClassifier::TKind TLayoutNameClassifier::Lookup(const std::string& name) const {
  if (!report_ || name.empty()) return TKind::Unknown;
  if (report_->IVars()->IndexOf(name) >= 0) return TKind::PageVariable;
  if (GlobalVariables().IndexOf(name) >= 0) return TKind::Predefined;
  if (IsFieldPath(name)) return TKind::Field;
  if (FindDataSet(name)) return TKind::DataSet;
  if (SameText(name, "RecCount")) return TKind::RecCount;
  if (ParseAggregate(*report_, name, dataSet_)) return TKind::Aggregate;
  if (IsExpression(*report_, name, dataSet_)) return TKind::Expression;
  if (IsCodeTag(name)) return TKind::EscapeCommand;
  // "Dataset.rest", or a rest of the band's own dataset.
  std::string dataSetName, rest = name;
  if (const size_t dot = name.find('.'); dot != std::string::npos && FindDataSet(name.substr(0, dot))) {
    dataSetName = name.substr(0, dot);
    rest = name.substr(dot + 1);
  } else if (dataSet_) {
    dataSetName = dataSet_->Name();
  }
  const TPDDataSet* dataSet = FindDataSet(dataSetName);
  if (!dataSet) return TKind::Unknown;
  if (IsRecStatWord(rest)) return TKind::RecStat;
  const std::string path = AttrPathToSystem(*report_, dataSet->Name() + "." + rest);
  if (dataSet->HasRefProperty(path)) return TKind::Attribute;
  return TKind::Unknown;
}

bool TLayoutNameClassifier::ContentColour(const std::string& name, uint32_t& colour) const {
  switch (Classify(name)) {
    case TKind::PageVariable:
      colour = kClrRed;
      return true;
    case TKind::Predefined:
    case TKind::RecCount:
    case TKind::RecStat:
      colour = kClrFuchsia;
      return true;
    case TKind::Field:
    case TKind::DataSet:
      colour = kClrGreen;
      return true;
    case TKind::Aggregate:
    case TKind::Expression:
      colour = kClrTeal;
      return true;
    case TKind::EscapeCommand:
      colour = kClrMaroon;
      return true;
    case TKind::Attribute:
      colour = kClrBlue;
      return true;
    case TKind::Unknown:
      break;
  }
  return false;
}

std::string TLayoutNameClassifier::ClassName(const std::string& name) const {
  switch (Classify(name)) {
    case TKind::PageVariable:
      return "IVars";
    case TKind::Predefined:
    case TKind::RecCount:
    case TKind::RecStat:
      return "PredefVars";
    case TKind::Field:
    case TKind::DataSet:
      return "DataSetsAndVariables";
    case TKind::Aggregate:
      return "Aggregates";
    case TKind::EscapeCommand:
      return "EscapeCMDs";
    case TKind::Attribute:
      return "Attributes";
    case TKind::Expression:
    case TKind::Unknown:
      break;
  }
  return {};
}

TSyntaxResolver ContentColourResolver(const TLayoutNameClassifier& names) {
  // A content repeats its names: each is classified once per pass.
  auto seen = std::make_shared<QHash<QString, int64_t>>();
  seen->reserve(1024);
  return [&names, seen](const QString& upperName, uint32_t& colour) {
    auto found = seen->constFind(upperName);
    if (found == seen->constEnd()) {
      uint32_t known = 0;
      found = seen->insert(upperName, names.ContentColour(upperName.toStdString(), known) ? int64_t(known) : -1);
    }
    if (*found < 0) return false;
    colour = static_cast<uint32_t>(*found);
    return true;
  };
}

std::vector<TColourSpan> ContentColourSpans(const QString& text, const TLayoutNameClassifier& names) {
  std::vector<TColourSpan> spans;
  for (const TSyntaxSpan& span : SyntaxSpans(text, false, ContentColourResolver(names)))
    spans.push_back({span.Start, span.Length, span.Color});
  return spans;
}

TScriptKeywordLists BuildScriptKeywordLists(TPDReport* report, TPDBand* band) {
  TScriptKeywordLists lists;
  if (!report) return lists;
  for (int i = 0; i < report->IVars()->Count(); ++i)
    lists.IVars.insert(UpperCase(report->IVars()->Variable(i)->UserName));
  TPDDataSource* source = report->DataSource();
  for (int i = 0; source && i < source->GetDataSetCount(); ++i) {
    const TPDDataSet* dataSet = source->GetDataSet(i);
    if (band && band->GetDataSet() && SameText(band->DataSetName(), dataSet->Name())) dataSet = band->GetDataSet();
    const std::string name = UpperCase(dataSet->Name());
    lists.DataSetsAndVariables.insert(name);
    const TPDFieldDefs& fields = *dataSet->FieldDefs();
    for (int f = 0; f < fields.Count(); ++f)
      lists.DataSetsAndVariables.insert(name + "." + UpperCase(Trim(fields.GetFieldDef(f)->FieldName())));
    for (const std::string& word :
         {std::string("RecNo"), std::string("RecCount"), Translate("RecNo"), Translate("RecCount")})
      lists.DataSetsRecStat.insert(name + "." + UpperCase(word));
  }
  for (const std::string& command : PrinterCodeNames()) lists.EscapeCommands.insert("<" + UpperCase(command) + ">");
  return lists;
}

std::string TSynVQDynaSyn::TokenClass(const std::string& token) const {
  if (!classifier_ || !SameText(token, line_)) return {};
  return classifier_->ClassName(token);
}

bool TSynVQDynaSyn::AttributeColour(const std::string& className, uint32_t& colour) {
  static const std::pair<const char*, uint32_t> kAttributes[] = {{"DataSetsAndVariables", kClrGreen},
                                                                 {"PredefVars", kClrFuchsia},
                                                                 {"Attributes", kClrBlue},
                                                                 {"Aggregates", kClrTeal},
                                                                 {"EscapeCMDs", kClrTeal}};
  for (const auto& [name, value] : kAttributes)
    if (className == name) {
      colour = value;
      return true;
    }
  return false;
}

}  // namespace vq
