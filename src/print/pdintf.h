// The interfaces through which print modules outside the layout engine read
// and fill a run's datasets: field definitions, datasets, the data source,
// and the holder that gives a caller in the same process the data source
// object itself. Not reference counted: the objects live as long as their
// owners. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/intf.h"

namespace vq {

class TObject;

class IPDFieldDef : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{9308CC22-73D0-479E-B672-D71A25D08152}");
  // Valid while the definition keeps its name.
  virtual const char* GetFieldNameText() = 0;
  virtual uint8_t GetValueType() = 0;
  virtual int32_t GetRefCollectionNumber() = 0;

 protected:
  ~IPDFieldDef() = default;
};

class IPDFieldDefs : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{D5B9D75E-F962-4E16-8671-30E4B22ED925}");
  virtual int32_t GetFieldDefCount() = 0;
  // Raises EListError for an index outside the list.
  virtual IPDFieldDef* GetFieldDefAt(int32_t index) = 0;
  // -1 when no column has the name.
  virtual int32_t GetFieldIndex(const char* name) = 0;

 protected:
  ~IPDFieldDefs() = default;
};

// Cells by view position. Getters convert the cell as layouts print it (a
// text that is not an integer raises EConvertError); an unknown field name
// reads as "Error!" and stores nothing.
class IPDDataSet : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{18A2F0A8-D425-4157-807D-AA701350BF90}");
  // Valid while the dataset keeps its name.
  virtual const char* GetDataSetName() = 0;
  virtual IPDFieldDefs* GetFieldDefsIntf() = 0;
  virtual int32_t GetRecordCount() = 0;
  virtual int64_t GetInt64ByName(int32_t pos, const char* field) = 0;
  virtual void SetInt64ByName(int32_t pos, const char* field, int64_t value) = 0;
  virtual int64_t GetInt64At(int32_t pos, int32_t field) = 0;
  virtual void SetInt64At(int32_t pos, int32_t field, int64_t value) = 0;
  virtual std::string GetTextByName(int32_t pos, const char* field) = 0;
  virtual void SetTextByName(int32_t pos, const char* field, const char* value) = 0;
  virtual std::string GetTextAt(int32_t pos, int32_t field) = 0;
  virtual void SetTextAt(int32_t pos, int32_t field, const char* value) = 0;

 protected:
  ~IPDDataSet() = default;
};

class IPDDataSource : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{2F7800A1-93D0-4707-A89D-23260BDEBE1D}");
  virtual int32_t GetDataSetCountIntf() = 0;
  // None for an empty slot; EListError for an index outside the list.
  virtual IPDDataSet* GetDataSetAt(int32_t index) = 0;
  // Found as layouts find datasets; an unknown name raises EListError.
  virtual IPDDataSet* GetDataSetNamed(const char* name) = 0;

 protected:
  ~IPDDataSource() = default;
};

class IPDObjectHolder : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{6B58EF40-85D7-424B-B36F-FE38197C47C8}");
  virtual TObject* GetHeldObject() = 0;

 protected:
  ~IPDObjectHolder() = default;
};

}  // namespace vq
