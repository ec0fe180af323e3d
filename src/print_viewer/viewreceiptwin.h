// The receipt viewer's window: the receipt in the check view with the cash
// stations' receipt format, the header of the current line's order and the
// buttons of the layout, invoice, bills, screen print and video roads.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QPrinter;
class QWidget;

namespace vq {

class TReceiptServer;

// A receipt as the OLAP report window names it from a report row.
struct TReceiptViewRequest {
  std::string ServerName;
  int32_t CashGroup = 0;
  std::string Receipt, Invoice, ShiftDate, ShiftNumber, OrderName;
  // The video view of the OLAP window; the Video button needs it.
  std::function<void(QWidget* viewer)> VideoHandler;
  // Shown modally: only then does the window offer its Close button.
  bool Modal = false;
};

// Builds the window without showing it; raises 626 / 660 when the server has
// no such receipt and 630 without the receipt screen format (parameter 78).
std::unique_ptr<QDialog> BuildReceiptView(TReceiptServer& server, const TReceiptViewRequest& request);

// Builds the window over the request's server, which the window keeps (a
// window not shown modally outlives its caller).
std::unique_ptr<QDialog> BuildRemoteReceiptView(const TReceiptViewRequest& request);

// Shows a built window modally (through the program's dialogs, which tests
// script).
void ExecReceiptView(QDialog* window);

// Builds the window over the request's server and shows it modally.
void ShowReceiptView(const TReceiptViewRequest& request);

// The window's "Print..." asks for the printer through this (through the
// program's dialogs, which tests script); true when the user chose to print.
bool ExecViewPrintDialog(QPrinter* printer, QWidget* parent);
// ... and shows the view on the tall form it prints from, modally.
void ExecViewPrintForm(QDialog* form);

}  // namespace vq
