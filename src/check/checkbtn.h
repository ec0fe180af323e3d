// A printed receipt or bill shown as a button of a cash-station panel. The
// published properties are the fields a button's format shows; the names of
// the linked devices, stations and author are looked up once, when their
// ident is set. Used by the thread that owns the check.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "check/checkitem.h"
#include "core/values/vqclass.h"
#include "rtl/datetime.h"

namespace vq {

class TCheckBtnLine : public TCheckItem {
  VQ_OBJECT(TCheckBtnLine, TCheckItem)

 public:
  TCheckBtnLine();
  ~TCheckBtnLine() override;

  // Copies from a printed check (tPrintCheckItem) only; any other source
  // leaves the line as it is. Order, sums, names of the order, the invoice
  // texts, Midserver and AuthorINN stay untouched.
  void Assign(TPersistent* source) override;

  int64_t GetOrder() const { return FOrder; }
  // Also copies the invoice texts, the order name and the table name of the
  // order FindOrder answers; without one they stay as they were.
  void SetOrder(int64_t value);

  // The guest's mnemonic for the seat when the order has that guest, else
  // the seat number; empty for seat 0.
  std::string GetSeatName() const;
  uint8_t Seat = 0;

  int32_t GetPrinterId() const { return FPrinter; }
  void SetPrinterId(int32_t value);
  int32_t GetPrintStationId() const { return FPrintStation; }
  void SetPrintStationId(int32_t value);
  int32_t GetCloseStationId() const { return FCloseStation; }
  void SetCloseStationId(int32_t value);
  int32_t GetAuthorId() const { return FAuthor; }
  void SetAuthorId(int32_t value);
  int32_t GetDrawerId() const { return FDrawer; }
  void SetDrawerId(int32_t value);

  const std::string& GetPrinter() const { return FPrinterName; }
  const std::string& GetPrintStation() const { return FPrintStationName; }
  const std::string& GetCloseStation() const { return FCloseStationName; }
  const std::string& GetAuthor() const { return FAuthorName; }
  const std::string& GetDrawer() const { return FDrawerName; }

  TCheckItemList* GetCurrLines() const { return FCurrLines.get(); }

  int32_t Midserver = 0;
  int32_t PrintNumber = 0;
  int32_t CheckUNI = 0;
  std::string TableName, OrderName;
  TDateTime CloseDateTime{0};
  int32_t CheckNum = 0;
  TMoney BindedSum{0};
  std::string GlobalFiscalID;
  bool InvoicePrinted = false;
  bool Deleted = false;
  std::string InvoiceNum, InvoiceRegNo, InvoiceName, InvoiceAddr, InvoiceComment, InvoiceInfo;
  std::string AuthorINN;

 private:
  int64_t FOrder = 0;
  int32_t FPrinter = 0, FPrintStation = 0, FCloseStation = 0, FAuthor = 0, FDrawer = 0;
  std::string FPrinterName, FPrintStationName, FCloseStationName, FAuthorName, FDrawerName;
  std::unique_ptr<TCheckItemList> FCurrLines;
};

// Registers TCheckBtnLine and the other button lines a stored panel may
// name (not the menu-item and coupon lines, which wrap live objects).
void RegisterButtonLineClasses();

}  // namespace vq
