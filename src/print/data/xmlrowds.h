// Documents that carry their own data as an XML block: the storage object
// they are printed through, the dataset of that block's values
// ("XMLDynamic") and the authorisation answer of a card payment
// ("AuthResultReport").
#pragma once

#include <cstdint>
#include <memory>

#include "print/data/vq7ds.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace vq {

// What a document with an XML block is printed through: the card interface
// and the check object printed with it (an order, for instance).
class TCRMDocumentDataStorage : public TPersistent {
  VQ_OBJECT(TCRMDocumentDataStorage, TPersistent)

 public:
  int32_t IntfID = 0;
  TObject* Subject = nullptr;
};

// One row of the XML block: CardCode, IntfID, CardCodeLink, then a text
// field per child element of the row element (TEXT00 .. TEXT09 without one).
class TXMLRowDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TXMLRowDataSet, Tvq7PDDataSet)

 public:
  TXMLRowDataSet();
  // Keeps a copy of the row element.
  explicit TXMLRowDataSet(const pugi::xml_node& row);
  ~TXMLRowDataSet() override;
  void DefineFields() override;
  std::string GetDefaultName() const override { return "XMLDynamic"; }
  // The first row only, from a storage object.
  bool FillRecord(TObject* item) override;
  void FillSample() override;

 private:
  pugi::xml_node Row() const;
  std::unique_ptr<pugi::xml_document> row_;
};

class TAuthResDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TAuthResDataSet, Tvq7PDDataSet)

 public:
  TAuthResDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "AuthResultReport"; }
  // A pay line's error and transaction texts, the slip from Params.
  bool FillRecord(TObject* item) override;
  void FillSample() override;
};

}  // namespace vq
