// Items of the reporting side kept in the references: scheduled OLAP reports
// with their recipients (175, 176), the field details of OLAP cubes (151) and
// the links between documents and layout schemes (162). Used on the GUI task.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "domain/menu/menuitems.h"
#include "domain/model/namedclassifier.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/scripts.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "rtl/datetime.h"

namespace vq {

inline constexpr int32_t kOlapCubeFieldDetailsRefNo = 151;
inline constexpr int32_t kDocumentMaketSchemeLinksRefNo = 162;
inline constexpr int32_t kScheduledReportsRefNo = 175;
inline constexpr int32_t kScheduledReportRecipientsRefNo = 176;

VQ_ENUM(TReportCalculatePeriod, cpPeriodByReport, cpCurrentPeriod, cpLastClosedPeriod);

class TScheduledReport : public TCustomNamedClassifierItem {
  VQ_OBJECT(TScheduledReport, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  // The OLAP report's caption, or the translated "Report not specified".
  std::string GetCaption(bool alternative) override;
  // The recipients are the items of collection 176: the list property reads
  // empty and ignores writes.
  TScheduledRecipients GetReceipientsList() const { return TScheduledRecipients(); }
  void SetReceipientsList(const TScheduledRecipients&) {}
  void SetWhereClause(const std::string& clause) { FFiltWhereClause = TReadOnlyLongString(clause); }
  // One pseudo link per report server to the cube status it keeps (153).
  int GetRefPropTypes(TRefPropTypes& types) const override;

  TLinkToOLAPReport FScheduledReport{0};
  TLinkToReportsServer FReportingServer{0};
  TScheduledReportFilt FFilterDataValue;
  TReadOnlyLongString FFiltWhereClause;
  TOlapCubePeriodicity FScheduledPeriod = cpNever;
  TReportCalculatePeriod FCalculatePeriod = cpPeriodByReport;
  TDateTime FFilterDateFrom{0};
  TDateTime FFilterDateTill{0};
  std::string FFilterUserText;
  tIntTime FFixedDate{0};
};

class TScheduledReports : public TClassifier {
  VQ_OBJECT(TScheduledReports, TClassifier)

 public:
  TScheduledReports();
};

class TScheduledReportRecipient : public TAnyItemLink {
  VQ_OBJECT(TScheduledReportRecipient, TAnyItemLink)

 public:
  using TAnyItemLink::TAnyItemLink;
  TLinkToScheduledReport GetReport() const { return TLinkToScheduledReport(FParent); }
  void SetReport(TLinkToScheduledReport value) { FParent = value.Value(); }
};

class TScheduledReportRecipients : public TAnyItemLinks {
  VQ_OBJECT(TScheduledReportRecipients, TAnyItemLinks)

 public:
  TScheduledReportRecipients();
};

// A field of an OLAP cube (collection 124) with its filter mode and flags.
class TOlapCubeFieldDetail : public TCustomNamedClassifierItem {
  VQ_OBJECT(TOlapCubeFieldDetail, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  // The cube field's user name when the cube knows the field, else the base
  // caption; the lookup is kept until the cubes' data version changes.
  std::string GetCaption(bool alternative) override;
  static int32_t ParentRefNo() { return kOlapCubesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  TLinkToVQ7OlapCube FCube{0};
  int32_t FFldIdent = 0;
  TFieldFilterMode FFiltType = ffmNone;
  TFieldFlags FFldFlags;

 private:
  bool cached_ = false;
  uint32_t cachedVersion_ = 0;
  int32_t cachedCube_ = 0;
  int32_t cachedField_ = 0;
  std::optional<std::pair<std::string, std::string>> cachedNames_;
};

class TDocumentMaketSchemeLink : public TSelectorLinkedItem {
  VQ_OBJECT(TDocumentMaketSchemeLink, TSelectorLinkedItem)

 public:
  // A new link is active.
  TDocumentMaketSchemeLink();
  explicit TDocumentMaketSchemeLink(int32_t ident);
  // "%s, %s": the captions of the layout scheme and the document.
  std::string GetCaption(bool alternative) override;

  TLinkToMaketScheme FMaketScheme{0};
  TLinkToDocument FDocumentItem{0};
};

class TDocumentMaketSchemeLinks : public TReferentCollection {
  VQ_OBJECT(TDocumentMaketSchemeLinks, TReferentCollection)

 public:
  TDocumentMaketSchemeLinks();
  // The link of (layout scheme, document); with create a missing one is made
  // (named by its caption) and posted.
  TDocumentMaketSchemeLink* FindLink(int32_t maketScheme, int32_t document, bool create);
};

}  // namespace vq
