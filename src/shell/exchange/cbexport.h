// "Export Cellarby Data": the reference server's sales answer and reference
// books written as ".vq7" files the warehouse system reads (each string a
// 32-bit length and its bytes), the export parameters kept in the program's
// ini file (section CBEXPORT) and the dialog TfmCBExParams. GUI thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>

#include "rtl/datetime.h"
#include "rtl/hook.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace vq {

struct TCBExportParams {
  TDateTime Start{0}, Stop{0};
  int32_t Grouping = 0;  // 0 by void, 1 by currency, 2 by payment type
  std::string Folder;    // ends with a path separator when the export runs
};

// The books after the sales data, in their order.
inline const std::vector<std::string> kCBExportBooks = {"ExpendsBook",    "COTsBook",       "UOTsBook",
                                                        "MenuGroupsBook", "ModiGroupsBook", "MenuBook"};

// One string of a ".vq7" file: its length (32 bits, little-endian) and bytes.
std::string Vq7String(const std::string& bytes);
// "SalesData.vq7": the two strings, the grouping (16 bits) and a 16-bit 0.
std::string SalesDataFileBytes(const std::string& first, const std::string& second, int32_t grouping);
// A book's file: its two strings.
std::string BookFileBytes(const std::string& first, const std::string& second);

// The parameters as the ini file keeps them: LDate (the last stop date,
// default today, also the start), Path (default the program folder +
// "CBExport"), Grouping (default 0). The file is opened for each read and write.
TCBExportParams ReadCBExportParams(const std::string& iniFile, const std::string& programFolder, TDateTime today);
void WriteCBExportParams(const std::string& iniFile, const TCBExportParams& params);

// A remote call of the export (300,000 ms); answers values 0 and 1 of the
// result, raises on failure.
std::pair<std::string, std::string> CallCBExport(const std::string& function, const std::vector<double>& dates,
                                                 const std::vector<int32_t>& integers);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<std::pair<std::string, std::string>(const std::string& function, const std::vector<double>& dates,
                                                const std::vector<int32_t>& integers)>
    CBExportCallHook{&CallCBExport};

// "RPCRefGetSalesData" (start, stop, grouping, 0) into "SalesData.vq7", then
// "RPCRefGet" + book into book + ".vq7" for every book. A failed call raises;
// the files written before it stay.
void RunCBExport(const TCBExportParams& params);

class TfmCBExParams : public QDialog {
  Q_OBJECT
 public:
  // iniFile: the program's ini file; programFolder: the default folder's parent.
  TfmCBExParams(const std::string& iniFile, const std::string& programFolder, QWidget* parent = nullptr);
  TCBExportParams Params() const;
  void SetFolder(const std::string& folder);
  void SetDates(TDateTime start, TDateTime stop);
  void SetGrouping(int32_t grouping);
  bool OkEnabled() const;
  // Runs the export behind the wait window; after success the ini file takes
  // the parameters. Closes with OK in any case; an error passes on.
  void accept() override;
  // The error of an export started by the OK button (its click cannot pass
  // it through the event loop); the caller raises it after exec().
  std::exception_ptr Failure() const { return failure_; }

 private:
  void UpdateOk();
  std::string iniFile_;
  QDateEdit* start_ = nullptr;
  QDateEdit* stop_ = nullptr;
  QComboBox* grouping_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QPushButton* ok_ = nullptr;
  std::exception_ptr failure_;
};

}  // namespace vq
