// The about box: the product caption and a grid of versions (the program,
// the libraries it uses, the reference server and its databases, the work
// modules installed on the server) and the station's settings. The grid's
// rows are a headless model filled from the context and from the reference
// server's "RPCGetManVersions"; the form only shows them.
#pragma once

#include <string>
#include <vector>

#include "core/values/version.h"
#include "ui/vqform.h"

class QTreeWidget;

namespace vq {

inline constexpr int kManVersionsTimeout = 300000;
// The product's web site, shown in the about box.
inline constexpr const char* kProductWebAddress = "https://tessary.example/";

struct TAboutRow {
  int Level = 0;
  bool Category = false;
  std::string Caption;  // translated
  std::string Value;
};

// What the about box reports besides the server's answer.
struct TAboutContext {
  std::string ProgramVersion = kProgramVersion;
  bool CubeLibraryLoaded = false;
  std::string CubeLibraryVersion;  // at most 40 characters shown
  bool ConnectionLost = false;
  std::string Server;  // where the remote calls go
  std::string StationName;
  std::string IniFile;
  // The label under the product's name; a click opens it in the system's browser.
  std::string WebAddress = kProductWebAddress;
};

// The fixed rows, captions translated, values empty.
std::vector<TAboutRow> AboutTemplateRows();

// Fills the values: the program's and libraries' versions, then (unless the
// connection is lost) the server's answer, then the settings. A failing
// remote call raises before the settings are filled.
void FillAboutRows(std::vector<TAboutRow>& rows, const TAboutContext& context);

// What "Copy To Clipboard" copies: a category's caption and a line break; a
// value row's tab, caption, ": ", value and a line break.
std::string AboutRowsText(const std::vector<TAboutRow>& rows);

class TfmAbout : public TvqUnicodeForm {
  Q_OBJECT
 public:
  // Builds the rows (raising when the server call fails) and the form.
  explicit TfmAbout(const TAboutContext& context, QWidget* parent = nullptr);
  const std::vector<TAboutRow>& Rows() const { return rows_; }
  // Copies the grid as text to the clipboard.
  void CopyToClipboard() const;

 private:
  std::vector<TAboutRow> rows_;
  QTreeWidget* grid_ = nullptr;
};

}  // namespace vq
