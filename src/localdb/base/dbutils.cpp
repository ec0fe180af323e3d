#include "localdb/base/dbutils.h"

#include <strings.h>

#include "localdb/base/dbintf.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

using FT = TFieldType;

bool IsOneOf(FT t, std::initializer_list<FT> types) {
  for (FT x : types)
    if (t == x) return true;
  return false;
}

bool Compatible(FT from, FT to) {
  if (from == to) return true;
  switch (to) {
    case FT::ftString:
      return IsOneOf(from, {FT::ftWideString, FT::ftSmallint, FT::ftInteger, FT::ftLargeint, FT::ftBytes, FT::ftBlob});
    case FT::ftBlob:
      return IsOneOf(from, {FT::ftString, FT::ftWideString});
    case FT::ftLargeint:
      return IsOneOf(from, {FT::ftSmallint, FT::ftInteger});
    case FT::ftFloat:
      return from == FT::ftBCD;
    case FT::ftBytes:
      return from == FT::ftString;
    default:
      return false;
  }
}

std::string UpToZero(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

const TdbUT& dbUT() {
  static const TdbUT instance;
  return instance;
}

void TdbUT::copyFieldData(const TField& source, TField& destination) const {
  const FT from = source.DataType(), to = destination.DataType();
  if (from == FT::ftBytes && to == FT::ftBlob) {
    destination.SetValue(source.Value());
    return;
  }
  if (IsOneOf(from, {FT::ftSmallint, FT::ftWord}) && to == FT::ftInteger) {
    source.IsNull() ? destination.Clear() : destination.SetAsInteger(source.AsInteger());
    return;
  }
  if (from == FT::ftLargeint && to == FT::ftFloat && strcasecmp(source.FieldName().c_str(), "UTCOFFSETS") == 0) {
    source.IsNull() ? destination.Clear() : destination.SetAsFloat(static_cast<double>(source.AsLargeInt()));
    return;
  }
  if (!Compatible(from, to)) throw Exception("TdbUT.copyFieldData: different field types");
  // A NULL stays NULL rather than turning into 0 or an empty text.
  bool known = IsOneOf(
      from, {FT::ftString, FT::ftSmallint, FT::ftInteger, FT::ftBoolean, FT::ftFloat, FT::ftCurrency, FT::ftBCD,
             FT::ftDate, FT::ftTime, FT::ftDateTime, FT::ftBytes, FT::ftBlob, FT::ftWideString, FT::ftLargeint});
  if (!known) AssertFailed("TdbUT.copyFieldData: unsupported field type", __FILE__, __LINE__);
  if (source.IsNull()) {
    destination.Clear();
    return;
  }
  switch (from) {
    case FT::ftString:
    case FT::ftWideString:
      destination.SetAsString(source.AsString());
      break;
    case FT::ftSmallint:
    case FT::ftInteger:
      destination.SetAsInteger(source.AsInteger());
      break;
    case FT::ftBoolean:
      destination.SetAsBoolean(source.AsBoolean());
      break;
    case FT::ftFloat:
    case FT::ftCurrency:
    case FT::ftBCD:
      destination.SetAsFloat(source.AsFloat());
      break;
    case FT::ftDate:
    case FT::ftTime:
    case FT::ftDateTime:
      destination.SetAsDateTime(source.AsDateTime());
      break;
    case FT::ftBytes:
    case FT::ftBlob:
      // Text fields end at the first zero byte; byte fields take every byte.
      destination.SetAsString(to == FT::ftString ? UpToZero(source.AsString()) : source.AsString());
      break;
    case FT::ftLargeint:
      if (to == FT::ftString)
        destination.SetAsString(std::to_string(source.AsLargeInt()));
      else
        destination.SetAsLargeInt(source.AsLargeInt());
      break;
    default:
      break;
  }
}

void TdbUT::copyTable(TDataSet& source, TDataSet& destination, ITableCopyProgress* progress) const {
  source.Open();
  destination.Open();
  source.First();
  if (progress) progress->SetTotal(source.RecordCount());
  destination.First();
  while (!destination.IsEmpty()) destination.Delete();
  for (int index = 0; !source.Eof(); ++index, source.Next()) {
    destination.Append();
    ScopeFail undo([&] { destination.Cancel(); });
    if (progress) progress->SetPosition(index);
    for (int i = 0; i < source.FieldCount(); ++i) {
      TField& from = source.Fields(i);
      if (TField* to = destination.FindField(from.FieldName())) copyFieldData(from, *to);
    }
    try {
      destination.Post();
    } catch (const Exception& e) {
      throw ETableCopyException("Table copy error (tableName: " + source.Name() + "): " + e.Message() + " (" +
                                e.ClassName() + ")");
    } catch (const std::exception& e) {
      throw ETableCopyException("Table copy error (tableName: " + source.Name() + "): " + e.what() + " (Exception)");
    }
  }
}

int TdbUT::FieldAsInteger(TDataSet& dataSet, const std::string& fieldName, int defaultValue) const {
  TField* f = dataSet.FindField(fieldName);
  return f ? f->AsInteger() : defaultValue;
}

std::string TdbUT::FieldAsString(TDataSet& dataSet, const std::string& fieldName,
                                 const std::string& defaultValue) const {
  TField* f = dataSet.FindField(fieldName);
  return f ? f->AsString() : defaultValue;
}

TDataSet& TDataSetLnk::Required() const {
  if (!dataSet_) AssertFailed("TDataSetLnk: no data set", __FILE__, __LINE__);
  return *dataSet_;
}

int TDataSetLnk::RecordCount() const { return Required().RecordCount(); }
TField& TDataSetLnk::FieldByName(const std::string& name) const { return Required().FieldByName(name); }
bool TDataSetLnk::Eof() const { return Required().Eof(); }
void TDataSetLnk::Next() { Required().Next(); }

IDataSetLnkPtr CreateDataSetLnk(std::unique_ptr<TDataSet> dataSet) {
  return std::make_shared<TDataSetLnk>(std::move(dataSet));
}

}  // namespace vq
