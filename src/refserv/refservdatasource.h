// The print data a report layout reads, built by the reference server: the
// layout designer of a manager asks for it when the layout's document is fed
// by a report data source, whose data no station pours from its checks.
//   "RefBuildDataSource" (layout ident, flag, with sample rows): the data
//   source text of the layout's document; empty when the server builds
//   none for it. The first flag keeps the callers' shape and changes
//   nothing here.
// Needs the session user's view rights on the layouts and the documents.
// Runs on the served task.
#pragma once

#include <string>

namespace vq {

class TMaket;

inline constexpr const char* kRefBuildDataSource = "RefBuildDataSource";

// The data source text (TPDDataSource::SaveToString) of the layout's
// document: its report data source's datasets for the document, with the
// design-time sample rows when sampleRows. Empty when the layout has no
// document, the document is no report, or its data source class is not a
// report data source.
std::string BuildReportDataSourceText(const TMaket& layout, bool sampleRows);

// Registers the server function.
void RegisterDataSourceFunctions();

}  // namespace vq
