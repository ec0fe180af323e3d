// The data file of a bulk copy: the rows of a data set in the tool's
// Unicode character format (UTF-16LE without a byte-order mark, fields by
// TAB, rows by CR LF, the first field left out). Used by the MS SQL driver.
#pragma once

#include <string>

namespace vq {

class TDataSet;

// Appends the rows from the data set's current record to its end as the
// file's bytes. Dates as "yyyy-mm-dd hh:nn:ss.zzz" (a NULL one as the zero
// date 1899-12-30), Booleans as 1 or 0, blobs empty, and a number written
// with the locale's decimal comma with "." instead. Answers false, leaving
// out unchanged, when a value holds TAB, CR or LF: the format cannot carry it.
bool BuildBcpDataFile(TDataSet& dataSet, std::string& out);

}  // namespace vq
