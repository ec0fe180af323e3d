#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/log_capture.h"
#include "core/system/errors.h"
#include "core/system/varray.h"
#include "rtl/classes.h"
#include "rtl/streams.h"

namespace vq::test {
namespace {

std::vector<uint8_t> Bytes(TMemoryStream& s) {
  auto* p = static_cast<const uint8_t*>(s.Memory());
  return {p, p + s.Size()};
}

std::vector<uint8_t> WriteBytes(std::initializer_list<TVarRec> args) {
  TMemoryStream s;
  WriteVarArray(s, std::span<const TVarRec>(args.begin(), args.size()));
  return Bytes(s);
}

class ErrorArgsTest : public ::testing::Test {
 protected:
  ErrorArgsTest() : log_(std::make_shared<LogCapture>()) {
    ErrorKernel().Reset();
    SetLogWriter(0, log_);
  }
  ~ErrorArgsTest() override {
    SetErrorObjectStreaming({});
    SetErrorArgTranslateHook(nullptr);
    ErrorKernel().Reset();
  }
  std::shared_ptr<LogCapture> log_;
};

TEST_F(ErrorArgsTest, VarArrayBytesPerKind) {
  using B = std::vector<uint8_t>;
  struct Case {
    const char* what;
    TVarRec value;
    B bytes;  // after the count
  } cases[] = {
      {"integer", TVarRec(-2), {0, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"boolean", TVarRec(true), {1, 1}},
      {"char", TVarRec('A'), {2, 'A'}},
      {"extended 1.0", TVarRec(1.0), {3, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {"extended -2.5", TVarRec(-2.5), {3, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
      {"short string", TVarRec::ShortString("ab"), {4, 2, 'a', 'b'}},
      {"pchar", TVarRec::PChar("xy"), {6, 2, 0, 0, 0, 'x', 'y'}},
      {"long string", TVarRec(std::string("abc")), {11, 3, 0, 0, 0, 'a', 'b', 'c'}},
      {"currency", TVarRec(Currency{12345}), {12, 0x39, 0x30, 0, 0, 0, 0, 0, 0}},
      {"int64", TVarRec(-1LL), {16, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (auto& c : cases) {
    B expected = {1, 0, 0, 0};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(WriteBytes({c.value}), expected) << c.what;
  }
  EXPECT_EQ(WriteBytes({}), (B{0, 0, 0, 0}));
}

// Objects travel through the installed streaming. The fake writes its tag
// where a net object has its structure size, so a tag of 1 or more is never
// taken for nil.
struct FakeObject : TObject {
  explicit FakeObject(int32_t t) : tag(t) {}
  int32_t tag;
};
TObject* AsObject(FakeObject* f) { return f; }
FakeObject* AsFake(TObject* o) { return static_cast<FakeObject*>(o); }

TEST_F(ErrorArgsTest, StorageRoundTripsEveryKindAndOwnsItsCopies) {
  TClass asked = nullptr;
  SetErrorObjectStreaming({[](TStream& s, TObject* o) { s.WriteBuffer(&AsFake(o)->tag, 4); },
                           [&asked](TStream& s, TClass expected) {
                             asked = expected;
                             auto f = std::make_unique<FakeObject>(0);
                             s.ReadBuffer(&f->tag, 4);
                             return std::unique_ptr<TObject>(std::move(f));
                           },
                           nullptr, nullptr});
  FakeObject original{42};
  std::string longText(300, 'z');
  long double big = std::numeric_limits<double>::max();
  TArrayOfConst args = {TVarRec(7),
                        TVarRec(false),
                        TVarRec('q'),
                        TVarRec(big),
                        TVarRec::ShortString(""),
                        TVarRec::PChar("p"),
                        TVarRec(AsObject(&original)),
                        TVarRec(longText),
                        TVarRec(Currency{-5}),
                        TVarRec(static_cast<long long>(INT64_MIN))};
  tVarRecsStorage storage;
  storage.SetValues("fmt", args);
  original.tag = 0;  // the storage holds its own copy
  const TArrayOfConst& v = storage.Values();
  ASSERT_EQ(v.size(), args.size());
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].VType, args[i].VType) << i;
  EXPECT_EQ(v[0].VInteger(), 7);
  EXPECT_FALSE(v[1].VBoolean());
  EXPECT_EQ(v[2].VChar(), 'q');
  EXPECT_EQ(v[3].VExtended(), big);
  EXPECT_EQ(v[4].VString(), "");
  EXPECT_EQ(v[5].VString(), "p");
  EXPECT_NE(v[6].VObject(), AsObject(&original));
  EXPECT_EQ(AsFake(v[6].VObject())->tag, 42);
  EXPECT_EQ(asked, TPersistent::StaticClass()) << "a storage holds any persistent object";
  EXPECT_EQ(v[7].VString(), longText);
  EXPECT_EQ(v[8].VCurrency().Value, -5);
  EXPECT_EQ(v[9].VInt64(), INT64_MIN);

  // Its error-text interface answers its own error stack, counting nothing.
  storage.ErrorStack.Add("412=inner");
  void* found = nullptr;
  ASSERT_EQ(storage.QueryInterface(IErrorStackText::IID, &found), S_OK);
  EXPECT_EQ(static_cast<IErrorStackText*>(found)->GetErrorStack(), &storage.ErrorStack);
  EXPECT_EQ(storage._AddRef(), -1);
  EXPECT_EQ(storage.QueryInterface(TGUID::Parse("{EBC5CDA5-D489-4302-92D2-F601E80FE58D}"), &found), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);

  tVarRecsStorage copy;
  copy.Assign(storage);
  EXPECT_EQ(copy.Mes, "fmt");
  EXPECT_EQ(AsFake(copy.Values()[6].VObject())->tag, 42);
  EXPECT_NE(copy.Values()[6].VObject(), v[6].VObject());
}

TEST_F(ErrorArgsTest, ExtendedValuesSurviveTheTenByteForm) {
  for (long double x : {0.0L, -0.0L, 0.1L, 1e-310L, -1e300L, std::numeric_limits<long double>::infinity()}) {
    tVarRecsStorage s;
    TArrayOfConst args = {TVarRec(x)};
    s.SetValues("", args);
    EXPECT_EQ(s.Values()[0].VExtended(), x) << static_cast<double>(x);
    EXPECT_EQ(std::signbit(s.Values()[0].VExtended()), std::signbit(x));
  }
  tVarRecsStorage nan;
  TArrayOfConst args = {TVarRec(std::numeric_limits<double>::quiet_NaN())};
  nan.SetValues("", args);
  EXPECT_TRUE(std::isnan(nan.Values()[0].VExtended()));
}

TEST_F(ErrorArgsTest, UnstorableKindsReport330And331) {
  int x = 0;
  TArrayOfConst pointer = {TVarRec(static_cast<const void*>(&x))};
  TMemoryStream out;
  try {
    WriteVarArray(out, pointer);
    ADD_FAILURE() << "a pointer cannot be stored";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 330);
    EXPECT_EQ(e.Message(), "Can not write such VarRec type 5");
  }
  FakeObject fake(5);
  TArrayOfConst object = {TVarRec(AsObject(&fake))};
  try {
    WriteVarArray(out, object);
    ADD_FAILURE() << "objects need the streaming";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 330);
  }
  // The nil object has a fixed form and needs no streaming either way.
  EXPECT_EQ(WriteBytes({TVarRec(static_cast<TObject*>(nullptr))}), (std::vector<uint8_t>{1, 0, 0, 0, 7, 0, 0, 0, 0}));
  std::vector<std::unique_ptr<TObject>> objects;
  TBytesStream nil(std::vector<uint8_t>{1, 0, 0, 0, 7, 0, 0, 0, 0});
  TArrayOfConst nilBack = ReadVarArray(nil, objects, nullptr);
  ASSERT_EQ(nilBack.size(), 1u);
  EXPECT_EQ(nilBack[0].VType, vtObject);
  EXPECT_EQ(nilBack[0].VObject(), nullptr);
  EXPECT_TRUE(objects.empty());
  // A non-nil object without the streaming cannot be read.
  TBytesStream unreadable(std::vector<uint8_t>{1, 0, 0, 0, 7, 5, 0, 0, 0});
  try {
    ReadVarArray(unreadable, objects, TPersistent::StaticClass());
    ADD_FAILURE() << "object read without the streaming";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 331);
  }

  TBytesStream in(std::vector<uint8_t>{2, 0, 0, 0, 0, 1, 0, 0, 0, 9, 0});
  try {
    ReadVarArray(in, objects, nullptr);
    ADD_FAILURE() << "kind 9 cannot be read";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 331);
    EXPECT_EQ(e.Message(), "Can not read such VarRec type 9");
  }
  TBytesStream huge(std::vector<uint8_t>{1, 0, 0, 0, 11, 0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_THROW(ReadVarArray(huge, objects, nullptr), EReadError) << "a length beyond the data is refused";
  TBytesStream count(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_THROW(ReadVarArray(count, objects, nullptr), EReadError);
}

TEST_F(ErrorArgsTest, ObjectsAreCreatedOnlyAsTheReaderExpects) {
  int reads = 0;
  TClass asked = nullptr;
  SetErrorObjectStreaming({[](TStream& s, TObject* o) { s.WriteBuffer(&AsFake(o)->tag, 4); },
                           [&](TStream& s, TClass expected) {
                             ++reads;
                             asked = expected;
                             auto f = std::make_unique<FakeObject>(0);
                             s.ReadBuffer(&f->tag, 4);
                             return std::unique_ptr<TObject>(std::move(f));
                           },
                           nullptr, nullptr});
  FakeObject sent(9);
  const std::vector<uint8_t> bytes = WriteBytes({TVarRec(1), TVarRec(AsObject(&sent))});
  std::vector<std::unique_ptr<TObject>> objects;
  TBytesStream unexpected(bytes);
  try {
    ReadVarArray(unexpected, objects, nullptr);
    ADD_FAILURE() << "object created where none is expected";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 335);
  }
  EXPECT_EQ(reads, 0) << "refused before the object stream is read";
  EXPECT_TRUE(objects.empty());

  TBytesStream expected(bytes);
  TArrayOfConst back = ReadVarArray(expected, objects, TAutoCreatePersistent::StaticClass());
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(asked, TAutoCreatePersistent::StaticClass());
  ASSERT_EQ(back.size(), 2u);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(back[1].VObject(), objects[0].get()) << "objects owns what the values point to";
  EXPECT_EQ(AsFake(back[1].VObject())->tag, 9);
  EXPECT_EQ(expected.Position(), expected.Size());
}

TEST_F(ErrorArgsTest, GetTextFormatsTranslatesAndFlagsIllegalParameters) {
  ErrorKernel().SetTranslator(
      [](int32_t code, const std::string& fmt) { return code == 900 ? "Datei %s fehlt (%d)" : fmt; });
  SetErrorArgTranslateHook([](int32_t code, int position, std::string& text) {
    if (code == 900 && position == 0) text = "[" + text + "]";
  });
  struct Case {
    int code;
    const char* format;
    TArrayOfConst args;
    const char* expected;
  } cases[] = {
      {901, "Number %d of %s", {TVarRec(3), TVarRec("five")}, "Number 3 of five"},
      {900, "File %s missing (%d)", {TVarRec("a.txt"), TVarRec(2)}, "Datei [a.txt] fehlt (2)"},
      {901, "Count %d", {TVarRec("text")}, "Count %d** Illegal parameters **"},
      {901, "Two %s %s", {TVarRec("one")}, "Two %s %s** Illegal parameters **"},
      {901, "Bad %d** Illegal parameters **", {TVarRec("x")}, "Bad %d** Illegal parameters **"},
      {901,
       "\x01"
       "Plain %d",
       {TVarRec(1)},
       "Plain 1"},
  };
  for (auto& c : cases) {
    tVarRecsStorage s;
    s.SetValues(c.format, c.args);
    EXPECT_EQ(s.GetText(c.code), c.expected) << c.format;
  }
}

TEST_F(ErrorArgsTest, DescriptorsFormatTheirArgumentsAndRaiseWithStoredArguments) {
  tErrorDescr logged{.Code = 610, .NoLastError = 1, .Format = "Item %d of %s"};
  ProcessErrorDescr(logged, {5, "orders"});
  EXPECT_EQ(log_->Count("610: Item 5 of orders"), 1);
  tErrorDescr bad{.Code = 611, .NoLastError = 1, .Format = "Item %d"};
  ProcessErrorDescr(bad, {"five"});
  EXPECT_EQ(log_->Count("611: Item %d** Illegal parameters **"), 1);

  tErrorDescr raising{.Code = 612, .Raise = 1, .NoLastError = 1, .Format = "Collection %s not loaded"};
  try {
    TProtocolFrame frame("Load");
    ProcessErrorDescr(raising, {"goods"});
    ADD_FAILURE();
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 612);
    EXPECT_EQ(e.Message(), "Collection goods not loaded");
    const tVarRecsStorage* args = e.GetArgs();
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->Mes, "Collection %s not loaded");
    EXPECT_EQ(args->GetText(612), "Collection goods not loaded");
    ASSERT_NE(e.GetArgsErrorStack(), nullptr);
    EXPECT_EQ(e.GetArgsErrorStack()->Text(), args->ErrorStack.Text());
  }
}

TEST_F(ErrorArgsTest, StoredErrorStackCarriesOuterErrorsAndTheHandledException) {
  TProtocolFrame frame("Outer");
  ProcessErrorMsg(701, "first");
  ProcessErrorMsg(702, "second");
  try {
    throw EConvertError("bad number");
  } catch (...) {
    TArrayOfConst args = {TVarRec(7)};
    tVarRecsStorage s(703, args, "Reading %d");
    EXPECT_EQ(s.ExcMessage, "bad number");
    EXPECT_EQ(s.ErrorStack.Count(), 3);
    EXPECT_EQ(s.ErrorStack[0], "701=error 701");
    EXPECT_EQ(s.ErrorStack[1], "702=error 702");
    EXPECT_EQ(s.ErrorStack[2], "703=Reading 7: bad number");
  }
  // A storage made while a raised report with stored arguments is handled
  // continues that report's stack.
  tErrorDescr inner{.Code = 704, .Raise = 1, .NoLastError = 1, .Format = "Inner %s"};
  try {
    ProcessErrorDescr(inner, {"fault"});
  } catch (...) {
    tVarRecsStorage s(705, {}, "Outer failed");
    ASSERT_GE(s.ErrorStack.Count(), 2);
    EXPECT_EQ(s.ErrorStack[s.ErrorStack.Count() - 2], "704=Inner fault");
    EXPECT_EQ(s.ErrorStack[s.ErrorStack.Count() - 1], "705=Outer failed");
  }
}

TEST_F(ErrorArgsTest, ByCodeReportsWithStoragesOverridesAndSavedExceptions) {
  ProcessErrorFmt(620, "Value %d", {9});
  EXPECT_EQ(log_->Count("620: Value 9"), 1);
  RegisterExceptErrors({621});
  EXPECT_THROW(ProcessErrorFmt(621, "Value %d", {9}), ProcessErrorException);

  tErrorDescr raising{.Code = 622, .Raise = 1, .NoLastError = 1, .Repeat = 2, .Format = "Override %d"};
  TArrayOfConst args = {TVarRec(1)};
  EXPECT_NO_THROW(ProcessErrorOverride(raising, false, 0, args, nullptr));
  EXPECT_EQ(raising.Repeat, 2) << "the descriptor itself is untouched";
  auto storage = std::make_unique<tVarRecsStorage>();
  storage->Mes = "given";
  try {
    ProcessErrorWithStorage(raising, args, std::move(storage));
    ADD_FAILURE();
  } catch (const ProcessErrorException& e) {
    ASSERT_NE(e.GetArgs(), nullptr);
    EXPECT_EQ(e.GetArgs()->Mes, "given");
  }

  try {
    throw EConvertError("first failure");
  } catch (...) {
    SaveExceptionErrorInfo(1, false);
    try {
      throw EConvertError("second failure");
    } catch (...) {
      SaveExceptionErrorInfo(1, false);  // pending: keeps the first
      std::string seen;
      SetErrorReportHook([&](const TNewErrorInfo& rec, bool&) { seen = rec.ExceptionMessage; });
      ProcessErrorMsg(623, "handled");
      SetErrorReportHook(nullptr);
      EXPECT_EQ(seen, "first failure");
    }
  }
  MarkKernelErrorInfo();
  EXPECT_EQ(ErrorKernel().ErrorInfo().Flags259 & 4, 4);
}

TEST_F(ErrorArgsTest, ArgumentsTravelAsBytesWhenTheStorageStreamingIsInstalled) {
  SetErrorObjectStreaming({nullptr, nullptr,
                           [](TStream& s, const tVarRecsStorage& st) {
                             s.WriteBuffer(st.Mes.data(), static_cast<int64_t>(st.Mes.size()));
                             st.WriteValues(s);
                           },
                           [](TStream& s) {
                             auto st = std::make_unique<tVarRecsStorage>();
                             st->Mes.resize(7);
                             s.ReadBuffer(st->Mes.data(), 7);
                             st->ReadValues(s);
                             return st;
                           }});
  tErrorDescr raising{.Code = 630, .Raise = 1, .NoLastError = 1, .Format = "Code %d"};
  try {
    ProcessErrorDescr(raising, {77});
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.ArgsSize(), 7 + 4 + 5) << "\"Code %d\", the count, one integer";
    ProcessErrorException received(e.Code, "remote");
    received.SetArgsData(e.ArgsData());
    ASSERT_NE(received.GetArgs(), nullptr);
    EXPECT_EQ(received.GetArgs()->GetText(630), "Code 77");
    EXPECT_EQ(received.GetArgs(), received.GetArgs()) << "read once and cached";
  }
}

}  // namespace
}  // namespace vq::test
