// The customer display's datasets: the station's situation
// ("CustDispState"), the line just entered with the check's running totals
// ("LastItem") and the tables of an order transfer ("TransferOrder"). Only
// "LastItem" takes check objects; the other two get sample rows or a data
// text.
#pragma once

#include "print/data/vq7ds.h"

namespace vq {

class TCustDispStateDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TCustDispStateDataSet, Tvq7PDDataSet)

 public:
  void DefineFields() override;
  std::string GetDefaultName() const override { return "CustDispState"; }
  bool FillRecord(TObject*) override { return false; }
  void FillSample() override;
};

class TLastItemDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TLastItemDataSet, Tvq7PDDataSet)

 public:
  TLastItemDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "LastItem"; }
  // Only while the dataset holds no row: within a fill, nothing offered
  // without a name.
  bool AcceptsItem(TObject* item) const override;
  // The first check line offered (no order) into row 0.
  bool FillRecord(TObject* item) override;
  // A line of the preview's sample check, drawn at most 1,000 times.
  void FillSample() override;
};

class TOrderTransferDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TOrderTransferDataSet, Tvq7PDDataSet)

 public:
  void DefineFields() override;
  std::string GetDefaultName() const override { return "TransferOrder"; }
  bool FillRecord(TObject*) override { return false; }
  void FillSample() override;
};

class TCheckItem;
class TOrder;

// A line of a sample check drawn at random, at most 1,000 draws, until a
// dish, a printed check or a pay line comes; then the first such line in
// order; null when the check has none.
TCheckItem* DrawDisplayLine(TOrder& order);

}  // namespace vq
