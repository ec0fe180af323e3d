// The run of a layout: band preparation and printing, documents with their
// pagination, the report's text run and the values of bracketed names.
#include <algorithm>
#include <set>

#include "core/text/charsets.h"
#include "core/text/utf8.h"
#include "print/pdaggr.h"
#include "print/pddb.h"
#include "print/pdlocale.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/pdtrans.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"

namespace vq {

namespace {

bool NoDataSetName(const std::string& name) { return name.empty() || SameText(name, "[None]"); }

std::vector<std::string> SplitSemicolons(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t semi = text.find(';', pos);
    out.emplace_back(text.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos));
    pos = semi == std::string_view::npos ? text.size() + 1 : semi + 1;
  }
  return out;
}

std::string JoinKeys(const std::string& front, const std::string& back) {
  if (front.empty()) return back;
  if (back.empty()) return front;
  return front + ";" + back;
}

bool IsDataBand(const TPDBand* b) { return b->BandType() == btMasterData || b->BandType() == btDetailData; }

}  // namespace

// --- bands

TPDBand* TPDBand::ParentBand() const { return dynamic_cast<TPDBand*>(parent_); }

void TPDBand::DropDataSet() {
  dataSet_ = nullptr;
  ownedDataSet_.reset();
}

TPDDataSet* TPDBand::GetDataSet() {
  if (Loading()) return nullptr;
  if (dataSet_) return dataSet_;
  TPDDataSource* source = report_ ? report_->DataSource() : nullptr;
  if (NoDataSetName(dataSetName_)) {
    if (TPDBand* pb = ParentBand(); pb && !pb->Category.empty()) dataSet_ = pb->GetDataSet();
  } else if (dataSetName_.find('[') != std::string::npos) {
    ownedDataSet_ = std::make_unique<TPDVDataSet>(dataSetName_);
    dataSet_ = ownedDataSet_.get();
  } else if ((!GroupFields.empty() || calcFields_->Count() > 0) && source) {
    ownedDataSet_ = std::make_unique<TPDDataSet>();
    ownedDataSet_->Assign(source->FindDataSet(dataSetName_, true));
    ownedDataSet_->MadeByLayout = true;
    dataSet_ = ownedDataSet_.get();
  } else if (TPDBand* pb = ParentBand(); pb && !pb->Category.empty()) {
    dataSet_ = pb->GetDataSet();
  } else if (source) {
    dataSet_ = source->DataSetByName(dataSetName_);
  }
  if (dataSet_ && calcFields_->Count() > 0) dataSet_->FieldDefs()->MergeFrom(*calcFields_);
  return dataSet_;
}

std::string TPDBand::GetXmlTag(bool opening, int32_t count) {
  std::string name = XmlSection;
  if (name == "-" && count <= 1) return {};
  if (name.empty()) {
    if (!DataSetName().empty()) {
      name = DataSetName();
      if (name.find("Virtual") != std::string::npos) std::erase_if(name, [](char c) { return c == '[' || c == ']'; });
      if (ChildXMLTag == name && count <= 1) return {};
    } else {
      name = Name();
    }
  }
  if (count == -1) {
    TPDDataSet* data = GetDataSet();
    count = data ? data->GetRecCount() : 0;
  }
  if (opening && !DataSetName().empty() && count > 0) name += " count = \"" + std::to_string(count) + "\"";
  return std::string("<") + (opening ? "" : "/") + name + ">";
}

std::string TPDBand::LinkCondition() const {
  const std::vector<std::string> fields = SplitSemicolons(LinkKeyFields);
  const std::vector<std::string> values = SplitSemicolons(LinkKeyValues);
  std::string out;
  if (LinkKeyFields.empty() && LinkKeyValues.empty()) return out;
  for (size_t i = 0; i < std::max(fields.size(), values.size()); ++i) {
    const std::string f = i < fields.size() ? fields[i] : std::string();
    const std::string v = i < values.size() ? values[i] : std::string();
    if (f.empty() && v.empty()) continue;
    out = JoinKeys(out, f + "=" + v);
  }
  return out;
}

bool TPDBand::HasFilter(const TPDDataSet* dataSet, bool withKeys) const {
  for (const TPDBand* b = this; b; b = b->ParentBand())
    if (!b->Filter.empty() && dataSet && dataSet->MatchesName(b->dataSetName_)) return true;
  return withKeys && !LinkCondition().empty();
}

std::string TPDBand::FilterConditions(const TPDDataSet& dataSet, bool withKeys) const {
  // Without an interpreter band filters are read as conditions; with one, the
  // band's own filter is its script procedure.
  const bool scripted = report_ && report_->Interpreter();
  std::string text = withKeys ? LinkCondition() : std::string();
  for (const TPDBand* b = this; b; b = b->ParentBand())
    if (!b->Filter.empty() && dataSet.MatchesName(b->dataSetName_) && !(scripted && b == this)) text += ";" + b->Filter;
  if (report_) text += ";" + report_->RepParams()->Filter;
  return text;
}

void TPDBand::ApplyBandFilter() {
  TPDReportInterpreter* interpreter = report_ ? report_->Interpreter() : nullptr;
  if (!interpreter || Filter.empty()) {
    dataSet_->ApplyFilter({}, nullptr, FilterConditions(*dataSet_, true));
    return;
  }
  dataSet_->ApplyFilter(
      {"Filter" + Name()},
      [interpreter](TPDDataSet& dataSet, const std::string& event) {
        return VarFromBool(interpreter->EvaluateFilter(event, dataSet));
      },
      FilterConditions(*dataSet_, true));
}

TSectionCode TPDBand::SectionCodeAt(int32_t row) const {
  const TBandSection* s = SectionAt(row);
  return s == header_.get() ? TSectionCode::Header : s == body_.get() ? TSectionCode::Body : TSectionCode::Footer;
}

void TPDBand::ClearAggregates() { aggregates_.clear(); }

void TPDBand::AddAggregate(std::unique_ptr<TAggr> aggregate) { aggregates_.push_back(std::move(aggregate)); }

VarType TPDBand::FindAggregate(TSectionCode section, std::string_view text) const {
  for (const auto& a : aggregates_)
    if (a->Section() == section && SameText(a->Text(), text)) return a->Value();
  return VarFromStr(ErrorValueText);
}

void TPDBand::ComputeAggregates(TSectionCode section) {
  for (const auto& a : aggregates_)
    if (a->Section() == section && !a->Compute()) return;
}

void TPDBand::BeforePrint() {
  TPDDataSet* ds = GetDataSet();
  if (!ds) return;
  if (!GroupFields.empty() || HasFilter(ds, true) || calcFields_->Count() > 0) {
    TPDDataSource* source = report_ ? report_->DataSource() : nullptr;
    std::unique_ptr<TPDDataSet> copy;
    if (dataSetName_.find('[') != std::string::npos) {
      copy = std::make_unique<TPDVDataSet>(dataSetName_);
    } else if (source) {
      copy = std::make_unique<TPDDataSet>();
      copy->Assign(source->FindDataSet(dataSetName_, true));
      TPDBand* pb = ParentBand();
      if (pb && pb->GroupFields.empty() && pb->Category.empty() && pb->GetDataSet() &&
          pb->GetDataSet()->MatchesName(dataSetName_))
        copy->AssignView(*pb->GetDataSet());
    }
    if (copy) {
      if (calcFields_->Count() > 0) copy->FieldDefs()->MergeFrom(*calcFields_);
      copy->MadeByLayout = true;
      ownedDataSet_ = std::move(copy);
      dataSet_ = ownedDataSet_.get();
    }
  }
  dataSet_->Open();
  ApplyBandFilter();
  if (!GroupFields.empty()) dataSet_->Group(GroupFields);
  dataSet_->Sort(Category + ";" + SortKeys, false);
  dataSet_->First();
  for (const auto& a : aggregates_) a->Reset();
}

void TPDBand::ResetMemos(size_t from) {
  for (size_t i = from; i < children_.size(); ++i)
    if (auto* m = dynamic_cast<TPDMemo*>(children_[i])) m->ResetOutput();
}

void TPDBand::PrintNested(TPDBand* inner) {
  TPDDocument* doc = GetDocument();
  if (doc) doc->CurrentBand = inner;
  ScopeExit back([&] {
    if (doc) doc->CurrentBand = this;
  });
  if (!NoDataSetName(inner->dataSetName_)) {
    inner->LinkKeyFields.clear();
    inner->LinkKeyValues.clear();
    TPDDataSet* outer = GetDataSet();
    TPDDataSource* source = report_ ? report_->DataSource() : nullptr;
    if ((GroupFields.empty() || !SameText(dataSetName_, inner->dataSetName_)) && outer && source) {
      if (TDataSetLink* link = source->Links()->FindLink(dataSetName_, inner->dataSetName_);
          link && outer->FieldIndex(link->MasterField) >= 0 && GroupFields.empty()) {
        inner->LinkKeyFields = link->ChildField;
        inner->LinkKeyValues = VarToText(outer->GetValueAt(outer->RecNo(), outer->FieldIndex(link->MasterField)));
      }
    }
    for (TPDBand* b = this; b; b = b->ParentBand())
      if (!b->LinkKeyFields.empty()) {
        inner->LinkKeyFields = JoinKeys(b->LinkKeyFields, inner->LinkKeyFields);
        inner->LinkKeyValues = JoinKeys(b->LinkKeyValues, inner->LinkKeyValues);
      }
    if (!GroupFields.empty() && outer) {
      const std::string have = UpperCase(";" + inner->LinkKeyFields + ";");
      for (const std::string& g : SplitSemicolons(GroupFields)) {
        if (g.empty() || have.find(UpperCase(";" + g + ";")) != std::string::npos) continue;
        inner->LinkKeyFields = JoinKeys(inner->LinkKeyFields, g);
        inner->LinkKeyValues = JoinKeys(inner->LinkKeyValues, VarToText(outer->GetValueByName(g)));
      }
    } else if (!Category.empty()) {
      inner->LinkKeyFields = JoinKeys(inner->LinkKeyFields, Category);
      inner->LinkKeyValues = JoinKeys(inner->LinkKeyValues, SplitSemicolons(LinkKeyValues).back());
    }
  }
  inner->Print();
}

void TPDBand::PrintChild(TPDObject* child) {
  if (auto* inner = dynamic_cast<TPDBand*>(child))
    PrintNested(inner);
  else
    child->Print();
}

void TPDBand::Print() {
  if (report_) ++report_->PrintedBands;
  TPDDocument* doc = GetDocument();
  if (doc) doc->CurrentBand = this;
  SortChildren();
  RunScript("BeforeStart" + Name(), *beforeStart_);
  BeforePrint();
  TPDDataSet* ds = dataSet_;
  const int catField = ds && !Category.empty() ? ds->FieldIndex(Category) : -1;
  if (catField < 0) {
    if (visible_) PrintChildren();
    return;
  }
  // Once per category value, in the sorted order.
  auto working = std::make_unique<TPDDataSet>();
  working->AssignView(*ds);
  working->MadeByLayout = true;
  ScopeExit restore([&] {
    dataSet_ = ds;
    LinkKeyFields.clear();
    LinkKeyValues.clear();
  });
  LinkKeyFields = Category;
  const bool tagged = report_ && report_->XmlMode() && report_->Stage() == stShowing;
  int32_t categories = 0;
  if (tagged) {
    std::set<std::string> values;
    for (int p = 0; p < ds->GetRecCount(); ++p) values.insert(VarToText(ds->GetValueAt(p, catField)));
    categories = static_cast<int32_t>(values.size());
    report_->WriteXml(GetXmlTag(true, categories), false);
  }
  ds->First();
  std::string previous;
  for (int p = 0; p < ds->GetRecCount(); ++p) {
    const std::string value = VarToText(ds->GetValueAt(p, catField));
    LinkKeyValues = value;
    if (p == 0 || value != previous) {
      dataSet_ = working.get();
      ApplyBandFilter();
      working->First();
      RunScript(Name(), *script_);
      if (visible_) PrintChildren();
      dataSet_ = ds;
    }
    previous = value;
    ds->Next();
  }
  if (tagged) report_->WriteXml(GetXmlTag(false, categories), false);
  RunScript("AfterFinish" + Name(), *afterFinish_);
}

void TPDBand::PrintChildren() {
  TPDDocument* doc = GetDocument();
  if (doc) doc->CurrentBand = this;
  TPDDataSet* ds = GetDataSet();
  int n = 1;
  if (IsDataBand(this)) {
    n = ds ? ds->GetRecCount() : 0;
    if (ds) ds->First();
  }
  if (n == 0 && !ShowEmpty) return;
  const bool showing = report_ && report_->Stage() == stShowing;
  TOutBuffer* buffer = showing ? report_->Printer()->CurrentBuffer() : nullptr;
  auto origin = [&](int32_t row) {
    if (!buffer) return;
    buffer->OriginX = 0;
    buffer->OriginY = row;
  };
  if (showing) FirstMemoOffset.reset();
  origin(GetOutputRow());
  // Tagged output: the band's element around its records, row elements the
  // memos open below the depth recorded here.
  TPDReport::TXmlState* x = showing && report_->XmlMode() ? &report_->Xml : nullptr;
  const bool ownTag = x && !x->Tabular && Category.empty();
  bool headAtStart = false, bodyAtStart = false, bodyOpened = false;
  auto closeRow = [&] {
    if (x && x->Depth > XmlDepth) report_->CloseElement("r" + x->RowKind + "row", IsChildMemoXMLAttributes);
  };
  if (x) {
    XmlDepth = x->Depth;
    headAtStart = x->HeadPending;
    bodyAtStart = x->BodyPending;
    if (ownTag) report_->WriteXml(GetXmlTag(true, n), false);
  }
  RunScript("BeforeStart" + Name(), *beforeStart_);
  if (bandType_ <= btPageFooter) RunScript(Name(), *script_);
  const int32_t startRow = GetOutputRow();
  ResetMemos(0);

  ComputeAggregates(TSectionCode::Header);
  size_t i = 0;
  for (; i < children_.size() && children_[i]->GetTop() < header_->Size(); ++i) {
    if (x) {
      if (headAtStart) {
        x->CurrentClass = "xl24";
        x->RowKind = "h";
      }
      if (i == 0) {
        if (x->HeadPending && x->Tabular) {
          report_->WriteXml("<rhead>", false);
          x->HeadPending = false;
        }
        if (x->RowKind != "b" || x->Depth < XmlDepth) {
          report_->OpenElement("r" + x->RowKind + "row", IsChildMemoXMLAttributes);
          x->CurrentRow = GetOutputRow();
        }
      }
    }
    PrintChild(children_[i]);
  }
  const size_t firstBody = i;
  if (x) {
    closeRow();
    if (headAtStart && x->Tabular && !children_.empty()) report_->WriteXml("</rhead>", false);
  }
  const int32_t footerTop = GetHeight() - footer_->Size();
  size_t firstFooter = firstBody;
  while (firstFooter < children_.size() && children_[firstFooter]->GetTop() < footerTop) ++firstFooter;
  if (x && firstFooter > firstBody && n > 0) {
    if (bodyAtStart) {
      x->RowKind = "b";
      x->CurrentClass = "xl25";
    }
    if (x->BodyPending && x->Tabular) {
      report_->WriteXml("<rbody>", false);
      x->BodyPending = false;
      bodyOpened = true;
    }
  }
  const std::string recordTag = ChildXMLTag.empty() ? std::string("rbrow") : ChildXMLTag;
  for (int j = 0; j < n; ++j) {
    ResetMemos(firstBody);
    RunScript(Name(), *script_);
    ComputeAggregates(TSectionCode::Body);
    if (showing) FirstMemoOffset.reset();
    CurRecNo = j;
    bool recordForAttrs = false;
    for (size_t k = firstBody; k < firstFooter; ++k) {
      const bool nested = dynamic_cast<TPDBand*>(children_[k]) != nullptr;
      if (x && !x->Tabular) {
        if (x->Depth == XmlDepth) {
          recordForAttrs = IsChildMemoXMLAttributes && !nested;
          report_->OpenElement(recordTag, recordForAttrs);
          x->CurrentRow = GetOutputRow();
        }
        if (nested && recordForAttrs && x->AttrNesting > 0) {
          // The attributes end here; the nested band's elements go inside.
          const std::string pending = std::move(x->PendingText);
          x->PendingText.clear();
          report_->WriteXml(">" + pending, false);
          const std::string whole = std::move(x->AttrBuffer);
          x->AttrBuffer.clear();
          --x->AttrNesting;
          if (x->AttrNesting == 0) report_->WriteXml(whole, false);
          recordForAttrs = false;
        }
      }
      PrintChild(children_[k]);
      if (nested) origin(startRow);
    }
    if (x && !x->Tabular && x->Depth > XmlDepth) report_->CloseElement(recordTag, recordForAttrs);
    if (ds && j < n - 1) ds->Next();
  }
  if (showing) FirstMemoOffset.reset();
  origin(startRow);
  ComputeAggregates(TSectionCode::Footer);
  ResetMemos(firstFooter);
  if (x) {
    x->CurrentClass = "xl26";
    if (!x->Tabular) x->RowKind = "f";
  }
  for (size_t k = firstFooter; k < children_.size(); ++k) {
    if (auto* inner = dynamic_cast<TPDBand*>(children_[k])) {
      if (doc) doc->CurrentBand = inner;
      inner->Print();
      if (doc) doc->CurrentBand = this;
    } else {
      children_[k]->Print();
    }
  }
  if (x) {
    x->CurrentClass = "xl25";
    closeRow();
    if (bodyAtStart && x->Tabular && bodyOpened) report_->WriteXml("</rbody>", false);
    if (ownTag) report_->WriteXml(GetXmlTag(false, n), false);
  }
  if (showing) {
    FirstMemoOffset.reset();
    if (parent_) parent_->OutputRows += OutputRows;
    OutputRows = 0;
  }
  RunScript("AfterFinish" + Name(), *afterFinish_);
}

// --- documents

void TPDDocument::PrintChildren() {
  const bool showing = report_ && report_->Stage() == stShowing;
  const int32_t fixed = FixedHeight();
  for (TPDObject* o : std::vector<TPDObject*>(children_)) {
    auto* b = dynamic_cast<TPDBand*>(o);
    if (b && showing && fixed > 0 && (b->BandType() == btPageHeader || b->BandType() == btPageFooter)) continue;
    CurrentBand = b;
    o->Print();
  }
  if (showing && fixed > 0) Paginate(fixed);
}

void TPDDocument::Paginate(int32_t fixed) {
  TPDReport* r = report_;
  TPDBand* header = nullptr;
  TPDBand* footer = nullptr;
  const int me = [&] {
    for (int i = 0; i < r->GetPageCount(); ++i)
      if (r->GetPage(i) == this) return i;
    return 0;
  }();
  for (int i = me; i >= 0 && !header; --i) {
    TPDDocument* d = r->GetPage(i);
    auto* b = d->GetObjectCount() ? dynamic_cast<TPDBand*>(d->GetObject(0)) : nullptr;
    if (b && b->BandType() == btPageHeader) header = b;
  }
  for (int i = me; i >= 0 && !footer; --i) {
    TPDDocument* d = r->GetPage(i);
    auto* b = d->GetObjectCount() ? dynamic_cast<TPDBand*>(d->GetObject(d->GetObjectCount() - 1)) : nullptr;
    if (b && b->BandType() == btPageFooter) footer = b;
  }
  TPDPrinter* printer = r->Printer();
  TOutBuffer* source = printer->CurrentBuffer();
  if (!source) return;
  const bool last = me == r->GetPageCount() - 1;
  const bool nextStartsPage = !last && r->GetPage(me + 1)->NewPage;
  int row = 0;
  --r->PageCounter;
  while (row < source->LineCount()) {
    printer->NewPage();
    TOutBuffer* page = printer->CurrentBuffer();
    ++r->PageCounter;
    OutputRows = 0;
    int32_t headerRows = 0;
    if (header) {
      header->GetDocument()->OutputRows = 0;
      header->GetDocument()->CurrentBand = header;
      header->Print();
      headerRows = page->LineCount();
    }
    if (footer) {
      footer->GetDocument()->OutputRows = page->LineCount();
      footer->GetDocument()->CurrentBand = footer;
      footer->Print();
    }
    const int32_t frame = page->LineCount();
    const int remaining = source->LineCount() - row;
    page->OriginX = 0;
    page->OriginY = 0;
    if (frame < fixed) {
      if (!last && !nextStartsPage && remaining - frame < fixed) {
        page->SetLineCount(0);
        page->InsertLines(*source, row, 0, remaining);
        row += remaining;
        continue;
      }
      const int n = std::min(fixed - frame, remaining);
      page->InsertLines(*source, row, headerRows, n);
      row += n;
    } else {
      page->SetLineCount(remaining);
      page->CopyLines(*source, row, 0, remaining);
      row += remaining;
    }
  }
  // The unpaged output goes.
  TOutBufferList* list = printer->OutBufList();
  for (int i = 0; i < list->Count(); ++i)
    if (list->Items(i) == source) {
      list->Remove(i);
      break;
    }
}

// --- the report run

void TPDReport::PrintChildren() {
  const bool showing = stage_ == stShowing;
  if (showing) {
    printer_->BeginDoc();
    printer_->CurrentBuffer()->Clear();
  }
  PageCounter = 0;
  for (int i = 0; i < GetPageCount(); ++i) {
    TPDDocument* doc = GetPage(i);
    currentDocument_ = doc;
    if (showing) {
      if (doc->NewPage) {
        printer_->NewPage();
      } else if (i > 0) {
        TOutBuffer* b = printer_->CurrentBuffer();
        b->LineBase = b->LineCount();
      }
    }
    doc->Print();
  }
}

void TPDReport::PrepareXml(TStrings* lines, bool tabular) {
  const TReportSystemParams params = ReportSystemParamsHook();
  printer_->MainCharset = params.MainCharset.value_or(1);
  printer_->AltCharset = params.AltCharset.value_or(1);
  xmlMode_ = true;
  xmlLines_ = lines;
  Xml = TXmlState{};
  Xml.Tabular = tabular;
  Xml.HeadPending = true;
  Xml.BodyPending = true;
  ScopeExit leave([&] {
    xmlMode_ = false;
    xmlLines_ = nullptr;
  });
  Prepare();
}

void TPDReport::EmitXml(const std::string& text) {
  if (stage_ != stShowing || text.empty()) return;
  if (Xml.AttrNesting > 0) {
    Xml.AttrBuffer += text;
    return;
  }
  if (xmlLines_) xmlLines_->Add(text);
  if (XmlStream) {
    XmlStream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    XmlStream->WriteBuffer("\r\n", 2);
  }
}

void TPDReport::WriteXml(const std::string& text, bool altLanguage) {
  EmitXml(IsValidUtf8(text) ? text : DataLangStrToUtf8(text, altLanguage ? 1 : 0));
}

void TPDReport::OpenElement(const std::string& name, bool forAttributes) {
  Xml.PendingText.clear();
  if (forAttributes) {
    if (Xml.AttrNesting++ == 0) Xml.AttrBuffer.clear();
    WriteXml("<" + name, false);
  } else {
    WriteXml("<" + name + ">", false);
  }
  ++Xml.Depth;
}

void TPDReport::CloseElement(const std::string& name, bool forAttributes) {
  if (forAttributes) {
    if (!Xml.PendingText.empty())
      WriteXml(">" + Xml.PendingText + "</" + name + ">", false);
    else
      WriteXml("/>", false);
    if (Xml.AttrNesting > 0 && --Xml.AttrNesting == 0 && !Xml.AttrBuffer.empty()) {
      const std::string whole = std::move(Xml.AttrBuffer);
      Xml.AttrBuffer.clear();
      EmitXml(whole);
    }
  } else {
    WriteXml("</" + name + ">", false);
  }
  --Xml.Depth;
}

void TPDReport::Prepare() {
  printer_->OutBufList()->Clear();
  // Every exit leaves the report designable again.
  ScopeExit design([&] { stage_ = stDesign; });
  if (!dataSource_) return;
  dataSource_->Prepare();
  bool any = false;
  for (int i = 0; i < GetPageCount() && !any; ++i) any = GetPage(i)->GetObjectCount() > 0;
  if (!any) return;
  // A missing parameter or restaurant leaves the thread's own settings,
  // charset 1 and code 0: a receipt still prints.
  if (!restaurantCode_) restaurantCode_ = ReportRestaurantCodeHook();
  const TReportSystemParams params = ReportSystemParamsHook();
  printer_->MainCharset = params.MainCharset.value_or(1);
  printer_->AltCharset = params.AltCharset.value_or(1);
  RestaurantCode = Format("%.5d%.4d", {params.CodePrefix.value_or(0), restaurantCode_->value_or(0)});
  TFormatSettings current;
  SaveFormatSettings(current);
  AltFormat = current;
  if (params.AltLcid) LcidFormatSettings(static_cast<uint32_t>(*params.AltLcid), AltFormat);
  MainFormat = current;
  if (params.MainLcid) LcidFormatSettings(static_cast<uint32_t>(*params.MainLcid), MainFormat);
  RestoreFormatSettings(MainFormat);
  // Aggregates come from the bracketed texts of every memo.
  ForEachContainer([this](TPDContainer* c) {
    auto* band = dynamic_cast<TPDBand*>(c);
    if (!band) return;
    band->ClearAggregates();
    for (int i = 0; i < band->GetObjectCount(); ++i) {
      auto* memo = dynamic_cast<TPDMemo*>(band->GetObject(i));
      if (!memo) continue;
      const std::string text = memo->Content()->Text();
      for (size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
        const size_t close = text.find(']', open + 1);
        if (close == std::string::npos) break;
        const std::string call = text.substr(open + 1, close - open - 1);
        if (auto parsed = ParseAggregate(*this, call, band->GetDataSet()))
          band->AddAggregate(std::make_unique<TAggr>(*band, call, *parsed, band->SectionCodeAt(memo->GetTop())));
      }
    }
  });
  PrintedBands = 0;
  if (TwoPasses) {
    stage_ = stPrecalc;
    PrintChildren();
    PrintedBands = 0;
  }
  stage_ = stShowing;
  if (xmlMode_) WriteXml(XMLEncoding, false);
  PrintChildren();
  TOutBufferList* list = printer_->OutBufList();
  if (PrintedBands == 0) list->Clear();
  // A printer keeps the width and height of the line before.
  for (int i = 0; i < list->Count(); ++i) {
    TOutBuffer* b = list->Items(i);
    std::string last;
    for (int line = 0; line < b->LineCount(); ++line) {
      const std::string codes = ExtractCodes(b->RawLineStart(line), 3);
      if (codes == last)
        b->ClearLineAttr(line);
      else
        last = codes;
    }
  }
}

// --- values

namespace {

TPDDataSet* FindDataSetForName(TPDReport& report, TPDBand* band, std::string_view name) {
  for (TPDBand* b = band; b; b = dynamic_cast<TPDBand*>(b->Parent())) {
    TPDDataSet* d = b->GetDataSet();
    if (d && (name.empty() || d->MatchesName(name))) return d;
  }
  return report.DataSource() ? report.DataSource()->DataSetByName(name) : nullptr;
}

VarType GeneralLookup(TPDReport& report, TPDBand* band, std::string_view name) {
  if (SameText(name, "RestaurantCode")) return VarFromStr(report.RestaurantCode);
  if (SameText(name, "MaketName")) return VarFromStr(report.MaketName);
  if (SameText(name, "MaketComment")) return VarFromStr(report.MaketComment);
  std::string dsPart, field;
  if (size_t dot = name.find('.'); dot != std::string_view::npos) {
    dsPart = name.substr(0, dot);
    field = name.substr(dot + 1);
  } else {
    dsPart = band ? band->DataSetName() : std::string();
    field = name;
  }
  TPDDataSet* ds = FindDataSetForName(report, band, dsPart);
  if (!ds) return NullVar();
  if (SameText(field, "RecCount")) return VarFromInt(ds->GetRecCount());
  if (SameText(field, "RecNo")) return VarFromInt(ds->RecNo());
  const int f = ds->FieldIndex(Trim(field));
  if (f < 0) return VarFromStr(ErrorValueText);
  return ds->GetValueAt(ds->RecNo(), f);
}

// Operands and the operators before them, cut left to right.
bool SplitExpression(std::string_view text, std::vector<std::string>& operands, std::vector<uint8_t>& ops) {
  std::string_view rest = text;
  uint8_t pending = opNone;
  while (true) {
    size_t at = std::string_view::npos;
    for (size_t i = 0; i + 1 < rest.size(); ++i)
      if (rest[i] == '*' || rest[i] == '+' || rest[i] == '-' || rest[i] == '/') {
        at = i;
        break;
      }
    if (at == std::string_view::npos) {
      operands.push_back(Trim(rest));
      ops.push_back(pending);
      return ops.size() > 1;
    }
    operands.push_back(Trim(rest.substr(0, at)));
    ops.push_back(pending);
    pending = rest[at] == '*' ? opMul : rest[at] == '+' ? opAdd : rest[at] == '-' ? opSub : opDiv;
    rest = rest.substr(at + 1);
  }
}

}  // namespace

bool IsFieldRef(const TPDReport& report, std::string_view name, TPDDataSet* ds) {
  if (ds && name.find('.') == std::string_view::npos) return ds->FieldDefs()->IndexOfField(Trim(name)) >= 0;
  if (!report.DataSource()) return false;
  const std::vector<std::string> parts = [&] {
    std::vector<std::string> out;
    size_t pos = 0;
    while (true) {
      size_t dot = name.find('.', pos);
      out.emplace_back(name.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos));
      if (dot == std::string_view::npos) break;
      pos = dot + 1;
    }
    return out;
  }();
  if (parts.size() < 2) return false;
  TPDDataSet* last = nullptr;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    last = report.DataSource()->DataSetByName(parts[i]);
    if (!last) return false;
    if (ds && ds->MatchesName(parts[i])) last = ds;
  }
  return last->FieldDefs()->IndexOfField(Trim(parts.back())) >= 0;
}

bool IsExpression(const TPDReport& report, std::string_view text, TPDDataSet* dataSet) {
  std::vector<std::string> operands;
  std::vector<uint8_t> ops;
  return SplitExpression(text, operands, ops) &&
         std::all_of(operands.begin(), operands.end(),
                     [&](const std::string& o) { return IsNumberText(o) || IsFieldRef(report, o, dataSet); });
}

bool TPDReport::IsRefPath(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos || !dataSource_) return false;
  const TPDDataSet* ds = dataSource_->FindDataSet(text.substr(0, dot), false);
  return ds && ds->HasRefProperty(AttrPathToSystem(*this, text));
}

std::string TPDReport::GetRefPathValue(const std::string& text) {
  TPDBand* band = currentDocument_ ? currentDocument_->CurrentBand : nullptr;
  const size_t dot = text.find('.');
  TPDDataSet* ds = FindDataSetForName(*this, band, text.substr(0, dot == std::string::npos ? text.size() : dot));
  if (!ds) return ErrorValueText;
  return ds->RefPropertyText(AttrPathToSystem(*this, text));
}

VarType EvaluateExpression(TPDReport& report, std::string_view text, TPDDataSet* dataSet) {
  TPDDocument* doc = report.CurrentDocument();
  TPDBand* band = doc ? doc->CurrentBand : nullptr;
  std::vector<std::string> operands;
  std::vector<uint8_t> ops;
  SplitExpression(text, operands, ops);
  try {
    VarType acc;
    bool dateTime = false;
    for (size_t i = 0; i < operands.size(); ++i) {
      const std::string& o = operands[i];
      int64_t v;
      if (IsNumberText(o)) {
        v = StrToFrac(o);
      } else {
        const size_t dot = o.find('.');
        const int own = !dataSet                                 ? -1
                        : dot == std::string::npos               ? dataSet->FieldIndex(o)
                        : dataSet->MatchesName(o.substr(0, dot)) ? dataSet->FieldIndex(Trim(o.substr(dot + 1)))
                                                                 : -1;
        const VarType value = own >= 0 ? dataSet->GetValueAt(dataSet->RecNo(), own) : GeneralLookup(report, band, o);
        dateTime = value.Type == TPDVarType::vtDateTime;
        v = VarToFrac(value);
      }
      acc = i == 0 ? VarFromFrac(v) : OperateVar(acc, VarFromFrac(v), ops[i]);
      if (acc.Type == TPDVarType::vtNone) return VarFromStr(ErrorValueText);
    }
    if (dateTime) return VarFromMs(VarToMs(acc));
    return acc;
  } catch (const Exception&) {
    return VarFromStr(ErrorValueText);
  }
}

VarType TPDReport::GetValue(const std::string& name) {
  TPDBand* band = currentDocument_ ? currentDocument_->CurrentBand : nullptr;
  TPDDataSet* ds = band ? band->GetDataSet() : nullptr;
  if (IsFieldRef(*this, name, ds)) return GeneralLookup(*this, band, name);
  if (name == "CatValue") return VarFromStr(band ? band->LinkKeyValues : std::string());
  if (name == "CatName") return VarFromStr(band ? band->LinkKeyFields : std::string());
  if (name == "PageNo") return VarFromInt(PageCounter + 1);
  if (name == "RecNo") return VarFromInt(band ? band->CurRecNo + 1 : 1);
  if (name == "Now") return VarFromDateTime(Now());
  if (name == "RecCount") return VarFromInt(ds ? ds->GetRecCount() : 0);
  if (name == "Ret") return VarFromStr("\r\n");
  if (SameText(name, "ShiftNum") || SameText(name, "CurShiftNum") || SameText(name, "CashShiftNum") ||
      SameText(name, "CurCashShiftNum"))
    return VarFromInt(int32_t(RandomShiftNumber()));
  if (SameText(name, "ShiftDate") || SameText(name, "CurShiftDate")) return VarFromDateTime(Date());
  if (IsExpression(*this, name, ds)) return EvaluateExpression(*this, name, ds);
  if (ivars_->IndexOf(name) >= 0) {
    if (ScriptVariable) return ScriptVariable(*this, name);
    return interpreter_ ? interpreter_->GetVariable(name) : NullVar();
  }
  if (band && !band->DataSetName().empty()) {
    const std::string qualified = band->DataSetName() + "." + name;
    if (IsRefPath(qualified)) return VarFromStr(GetRefPathValue(qualified));
  }
  if (IsRefPath(name)) return VarFromStr(GetRefPathValue(name));
  return GeneralLookup(*this, band, name);
}

}  // namespace vq
