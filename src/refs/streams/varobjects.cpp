#include "refs/streams/varobjects.h"

#include "core/system/errors.h"
#include "refs/streams/netcodec.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/classes.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

namespace vq {

// The error argument storage as the object stream sees it. The storage class
// itself is no persistent, so this stand-in carries its published properties;
// it has the storage's class name, which the stream carries, in a namespace
// of its own.
namespace storagestream {

class tVarRecsStorage : public TAutoCreatePersistent {
  VQ_OBJECT(tVarRecsStorage, TAutoCreatePersistent)

 public:
  tVarRecsStorage() = default;

  void DefineProperties(TFiler& filer) override {
    filer.DefineBinaryProperty("VarArray", MethodOf<&tVarRecsStorage::ReadValues>(this),
                               MethodOf<&tVarRecsStorage::WriteValues>(this), !Values.empty());
  }
  void ReadValues(TStream& s) {
    Values.resize(static_cast<size_t>(s.Size() - s.Position()));
    if (!Values.empty()) s.ReadBuffer(Values.data(), static_cast<int64_t>(Values.size()));
  }
  void WriteValues(TStream& s) { s.WriteBuffer(Values.data(), static_cast<int64_t>(Values.size())); }
  TStringList* GetErrorStack() { return &ErrorStack; }

  std::string Mes;
  TStringList ErrorStack;
  std::string ExcMessage;
  std::string Values;  // the "VarArray" bytes
};

VQ_BEGIN_CLASS(tVarRecsStorage)
VQ_PROP(Mes, &Self::Mes, &Self::Mes);
VQ_PROP(ErrorStack, &Self::GetErrorStack, nullptr);
VQ_PROP(ExcMessage, &Self::ExcMessage, &Self::ExcMessage);
VQ_END_CLASS

}  // namespace storagestream

using TStorageObject = storagestream::tVarRecsStorage;

void WriteVarArrayObject(std::string& out, TObject* obj) { out += ObjectToNetString(obj); }

std::unique_ptr<TObject> ReadVarArrayObject(TNetByteReader& in, TClass expected) {
  size_t consumed = 0;
  std::unique_ptr<TObject> obj = CreateObjectFromNetBytes(expected, in.Current(), in.Remaining(), consumed);
  in.Skip(consumed, "object element");
  return obj;
}

void InitObjectStreams() {
  RegisterClass(TStorageObject::StaticClass());
  // Every program writes and reads 8-bit texts in the same forms.
  InstallDataLanguageTextCodec();
  TErrorObjectStreaming streaming;
  streaming.WriteObject = [](TStream& stream, TObject* object) {
    std::string bytes;
    WriteVarArrayObject(bytes, object);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  };
  streaming.ReadObject = [](TStream& stream, TClass expected) {
    return CreateObjectFromNetStream(expected, nullptr, stream);
  };
  streaming.WriteStorage = [](TStream& stream, const tVarRecsStorage& storage) {
    TStorageObject object;
    object.Mes = storage.Mes;
    object.ErrorStack.Assign(storage.ErrorStack);
    object.ExcMessage = storage.ExcMessage;
    TStringStream values;
    storage.WriteValues(values);
    object.Values = values.DataString();
    WriteObjectToNetStream(&object, nullptr, stream, "*");
  };
  streaming.ReadStorage = [](TStream& stream) -> std::unique_ptr<tVarRecsStorage> {
    std::unique_ptr<TObject> read = CreateObjectFromNetStream(TStorageObject::StaticClass(), nullptr, stream);
    auto* object = ObjectAs<TStorageObject>(read.get());
    if (!object) return nullptr;
    auto storage = std::make_unique<tVarRecsStorage>();
    storage->Mes = object->Mes;
    storage->ErrorStack.Assign(object->ErrorStack);
    storage->ExcMessage = object->ExcMessage;
    if (!object->Values.empty()) {
      TStringStream values(object->Values);
      storage->ReadValues(values);
    }
    return storage;
  };
  SetErrorObjectStreaming(std::move(streaming));
}

}  // namespace vq
