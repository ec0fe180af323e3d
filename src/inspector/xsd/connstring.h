// Database connection strings edited as a table of key=value pairs. The
// string can carry a password: it is shown in its dialog only and is never
// written to a log.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "inspector/editors/stdeditors.h"

class QWidget;

namespace vq {

using TConnectionPairs = std::vector<std::pair<std::string, std::string>>;

// "k1=v1;k2=v2": pairs split at ";" outside double quotes (a quote inside
// a quoted value is doubled); a part without "=" is a key without value;
// blank parts are dropped. Keys and values are trimmed.
TConnectionPairs ParseConnectionString(const std::string& text);
// The pairs joined by ";", a value holding ";" or '"' quoted.
std::string JoinConnectionString(const TConnectionPairs& pairs);

// Shows the Qt dialog over text: true with the edited text, false when
// cancelled. The editor's button runs it through the program's dialogs
// (RunModal), so an unattended program and a test answer for it.
bool ExecConnectionStringDialog(std::string& text);

// The Qt dialog: a two-column table (key, value) with an empty last row
// for a new pair. Exec returns the joined text of the non-empty rows.
class TConnectionStringDialog;
TConnectionStringDialog* NewConnectionStringDialog(QWidget* parent, const std::string& text);
QWidget* ConnectionStringDialogWidget(TConnectionStringDialog* dialog);
// Replaces a cell (row, column 0 key / 1 value) as the user would type it.
void SetConnectionStringCell(TConnectionStringDialog* dialog, int row, int column, const std::string& text);
std::string ConnectionStringDialogText(TConnectionStringDialog* dialog);

class TPropEditADOConnectionString : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TPropEditADOConnectionString, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  // The dialog edits the current text; it is stored (trimmed) when the
  // dialog returns, changed or not.
  void ButtonClick(TEditInfo& info) override;
};

}  // namespace vq
