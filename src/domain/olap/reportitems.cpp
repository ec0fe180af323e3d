#include "domain/olap/reportitems.h"

#include "core/text/localize.h"
#include "domain/model/itemsof.h"
#include "domain/model/newitem.h"
#include "domain/olap/extbases.h"
#include "domain/periphery/receipts.h"
#include "refs/items/refregistry.h"

namespace vq {

// --- scheduled reports

std::string TScheduledReport::GetCaption(bool alternative) {
  if (auto* report = RefItemOf<TReferentItem>(kOlapReportsRefNo, FScheduledReport.Value()))
    return report->GetCaption(alternative);
  return Translate("Report not specified");
}

int TScheduledReport::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  TRefPropType status;
  status.RefNo = kReportServersRefNo;
  status.TypeInfo = TypeInfoOf<TLinkToOLAPCubeStatus>();
  status.ValuesRefNo = kOlapCubeStatusesRefNo;
  types.push_back(status);
  return static_cast<int>(types.size());
}

VQ_BEGIN_CLASS(TScheduledReport)
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(ScheduledReport, &Self::FScheduledReport, &Self::FScheduledReport);
VQ_PROP(ReportingServer, &Self::FReportingServer, &Self::FReportingServer);
VQ_PROP(FilterDataValue, &Self::FFilterDataValue, &Self::FFilterDataValue);
VQ_PROP(FiltWhereClause, &Self::FFiltWhereClause, &Self::FFiltWhereClause);
VQ_PROP(ScheduledPeriod, &Self::FScheduledPeriod, &Self::FScheduledPeriod);
VQ_PROP(CalculatePeriod, &Self::FCalculatePeriod, &Self::FCalculatePeriod);
VQ_PROP(FilterDateFrom, &Self::FFilterDateFrom, &Self::FFilterDateFrom);
VQ_PROP(FilterDateTill, &Self::FFilterDateTill, &Self::FFilterDateTill);
VQ_PROP(FilterUserText, &Self::FFilterUserText, &Self::FFilterUserText);
VQ_PROP(FixedDate, &Self::FFixedDate, &Self::FFixedDate);
VQ_PROP(ReceipientsList, &Self::GetReceipientsList, &Self::SetReceipientsList).Stored(false);
VQ_END_CLASS

TScheduledReports::TScheduledReports() : TClassifier(TScheduledReport::StaticClass(), 8, 8) {}

VQ_BEGIN_CLASS(TScheduledReports)
VQ_END_CLASS

VQ_BEGIN_CLASS(TScheduledReportRecipient)
VQ_PROP(Parent, &Self::GetReport, &Self::SetReport);
VQ_END_CLASS

TScheduledReportRecipients::TScheduledReportRecipients() : TAnyItemLinks(TScheduledReportRecipient::StaticClass()) {}

VQ_BEGIN_CLASS(TScheduledReportRecipients)
VQ_END_CLASS

// --- cube field details

namespace {

// The user name and alternative user name of the field in the cube's field
// list; an empty name reads as the field's system name.
std::optional<std::pair<std::string, std::string>> CubeFieldNames(TReferentCollection* cubes, int32_t cube,
                                                                  int32_t field) {
  auto* item = cubes ? cubes->Find<Tvq7OlapCube>(cube) : nullptr;
  Tvq7OlapCubeField* found = item ? item->GetFields()->FindByIdent(field) : nullptr;
  if (!found) return std::nullopt;
  const std::string alternative = found->FAltUserName.Value();
  return std::pair(found->GetUserName(), alternative.empty() ? found->GetSysFieldName().Value() : alternative);
}

}  // namespace

std::string TOlapCubeFieldDetail::GetCaption(bool alternative) {
  TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo);
  const uint32_t version = cubes ? cubes->GetVersion() : 0;
  if (!cached_ || version != cachedVersion_ || cachedCube_ != FCube.Value() || cachedField_ != FFldIdent) {
    cachedNames_ = CubeFieldNames(cubes, FCube.Value(), FFldIdent);
    cached_ = true;
    cachedVersion_ = version;
    cachedCube_ = FCube.Value();
    cachedField_ = FFldIdent;
  }
  if (cachedNames_) return alternative ? cachedNames_->second : cachedNames_->first;
  return inherited::GetCaption(alternative);
}

VQ_BEGIN_CLASS(TOlapCubeFieldDetail)
VQ_PROP(Cube, &Self::FCube, &Self::FCube);
VQ_PROP(FldIdent, &Self::FFldIdent, &Self::FFldIdent);
VQ_PROP(FiltType, &Self::FFiltType, &Self::FFiltType);
VQ_PROP(FldFlags, &Self::FFldFlags, &Self::FFldFlags);
VQ_END_CLASS

// --- document and layout-scheme links

TDocumentMaketSchemeLink::TDocumentMaketSchemeLink() : TDocumentMaketSchemeLink(0) {}

TDocumentMaketSchemeLink::TDocumentMaketSchemeLink(int32_t ident) : TSelectorLinkedItem(ident) { FStatus = rsActive; }

std::string TDocumentMaketSchemeLink::GetCaption(bool alternative) {
  auto* scheme = RefItemOf<TReferentItem>(kMaketSchemesRefNo, FMaketScheme.Value());
  auto* document = RefItemOf<TReferentItem>(kDocumentsRefNo, FDocumentItem.Value());
  return (scheme ? scheme->GetCaption(alternative) : std::string()) + ", " +
         (document ? document->GetCaption(alternative) : std::string());
}

VQ_BEGIN_CLASS(TDocumentMaketSchemeLink)
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus).Stored(false);
VQ_PROP(MaketScheme, &Self::FMaketScheme, &Self::FMaketScheme);
VQ_PROP(DocumentItem, &Self::FDocumentItem, &Self::FDocumentItem);
VQ_END_CLASS

TDocumentMaketSchemeLinks::TDocumentMaketSchemeLinks()
    : TReferentCollection(TDocumentMaketSchemeLink::StaticClass(), 16, 16) {}

TDocumentMaketSchemeLink* TDocumentMaketSchemeLinks::FindLink(int32_t maketScheme, int32_t document, bool create) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* l = static_cast<TDocumentMaketSchemeLink*>(GetItem(i));
    if (l->FMaketScheme.Value() == maketScheme && l->FDocumentItem.Value() == document) return l;
  }
  if (!create) return nullptr;
  return PostNewItem<TDocumentMaketSchemeLink>(this, [&](TDocumentMaketSchemeLink* l) {
    l->FMaketScheme = TLinkToMaketScheme(maketScheme);
    l->FDocumentItem = TLinkToDocument(document);
    // Links are made by the program, not named by users: the caption stands in.
    l->SetName(dynstr040(l->GetCaption(false)));
  });
}

VQ_BEGIN_CLASS(TDocumentMaketSchemeLinks)
VQ_END_CLASS

}  // namespace vq
