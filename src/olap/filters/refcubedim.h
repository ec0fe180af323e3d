// Dimensions whose members are the items of a reference collection, and
// their attributes: an attribute that is a link field of the collection
// (by the reference links) or an object property leads on to the linked
// collection's items, so a member can show its linked items' fields
// ("EMPLOYEE.Role.Name"). Stored cube structures create the dimension
// class by name.
#pragma once

#include <cstdint>
#include <string>

#include "olap/cube/cubemodel.h"

namespace vq {

class TReferentCollection;
class TReferentItem;

// A dimension tied to a reference collection by name.
class IVQ7CubeDim : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{0D99A5FC-F681-487B-8589-B3836E87618A}");
  virtual const char* GetCollectionName() = 0;
  virtual void SetCollectionName(const char* value) = 0;

 protected:
  ~IVQ7CubeDim() = default;
};

class tdVQ7CubeDim : public tdCubeDim, public virtual IVQ7CubeDim {
  VQ_OBJECT(tdVQ7CubeDim, tdCubeDim)

 public:
  explicit tdVQ7CubeDim(TCollection* collection = nullptr) : tdCubeDim(collection) {}
  void Assign(TPersistent* source) override;

  TClass GetAttrClass() override;
  // The item of that ident; the last one found is kept for the next call.
  // Null when CollectionName names no collection or it lacks the item.
  TObject* GetLinkObject(int32_t ident) override;
  // The collection's item class; null when CollectionName names none.
  TClass GetLinkClass() override;
  // The collection, found by name at the first use and kept (not owned).
  TReferentCollection* Collection();

  const char* GetCollectionName() override { return FCollectionName.c_str(); }
  void SetCollectionName(const char* value) override { PutCollectionName(value ? value : ""); }
  void PutCollectionName(const std::string& value);

  std::string FCollectionName;

 private:
  TReferentCollection* collection_ = nullptr;
  TReferentItem* lastItem_ = nullptr;
};

// An attribute of a reference-bound dimension.
class tdVQ7DimAttr : public tdDimAttr {
  VQ_OBJECT(tdVQ7DimAttr, tdDimAttr)

 public:
  explicit tdVQ7DimAttr(TCollection* collection = nullptr) : tdDimAttr(collection) {}

  // The collection this attribute's field links to by the reference links,
  // when its owner is a reference-bound dimension; else empty. Computed once.
  const std::string& LinkTarget();
  // LinkTarget's item class; without a target, the class of the owner's
  // object property of this name (none for a bit set).
  TClass GetLinkClass() override;
  // The LinkTarget item of that ident (null when it cannot be found).
  // Without a target there is nothing to resolve: null.
  TObject* GetLinkObject(int32_t ident) override;

 private:
  std::string linkTarget_;
  bool linkTargetKnown_ = false;
};

}  // namespace vq
