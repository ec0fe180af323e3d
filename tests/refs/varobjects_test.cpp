#include "refs/streams/varobjects.h"

#include <gtest/gtest.h>

#include "core/system/errors.h"
#include "core/system/varray.h"
#include "netobjects.h"
#include "refs/streams/netwriter.h"
#include "rtl/streams.h"

namespace vq::test {
namespace {

TEST(VarArrayObjects, ElementsFollowEachOtherAndNilIsFourZeroBytes) {
  RegisterClasses({TStyled::StaticClass()});
  TStyled a;
  a.Code = 12;
  a.Tags = {"x"};
  std::string bytes;
  WriteVarArrayObject(bytes, &a);
  WriteVarArrayObject(bytes, nullptr);
  bytes += '\x42';  // the next element's kind byte
  TNetByteReader in(bytes.data(), bytes.size());
  std::unique_ptr<TObject> first = ReadVarArrayObject(in, TAutoCreatePersistent::StaticClass());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(static_cast<TStyled*>(first.get())->Code, 12);
  EXPECT_EQ(static_cast<TStyled*>(first.get())->Tags, std::vector<std::string>{"x"});
  EXPECT_EQ(ReadVarArrayObject(in, TAutoCreatePersistent::StaticClass()), nullptr);
  EXPECT_EQ(in.ReadU8(), 0x42);
}

TEST(VarArrayObjects, RefusesUnexpectedClassesAndTruncatedElements) {
  RegisterClasses({TStyled::StaticClass(), TBarList::StaticClass()});
  TBarList list;
  std::string bytes;
  WriteVarArrayObject(bytes, &list);
  TNetByteReader in(bytes.data(), bytes.size());
  try {
    ReadVarArrayObject(in, TAutoCreatePersistent::StaticClass());
    ADD_FAILURE();
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 335);
  }
  TStyled s;
  std::string styled;
  WriteVarArrayObject(styled, &s);
  TNetByteReader cut(styled.data(), styled.size() - 1);
  EXPECT_THROW(ReadVarArrayObject(cut, TAutoCreatePersistent::StaticClass()), ENetStreamError);
}

TEST(VarArrayObjects, ErrorWithObjectArgumentRoundTripsItsStorageByteForByte) {
  InitObjectStreams();
  InitObjectStreams();  // idempotent
  RegisterClasses({TStyled::StaticClass()});
  TStyled arg;
  arg.Code = 41;
  arg.Name = "Kitchen";
  arg.Tags = {"a", "b"};
  auto storage = std::make_unique<tVarRecsStorage>();
  const TVarRec values[] = {TVarRec(7), TVarRec(std::string("text")), TVarRec(&arg)};
  storage->SetValues("Item %d %s %p", values);
  storage->ErrorStack.Add("12=outer");
  storage->ErrorStack.Add("705=\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0");
  storage->ExcMessage = "inner failure";
  TStringStream original;
  storage->WriteValues(original);

  ProcessErrorException e(705, std::move(storage), "failed");
  ASSERT_GT(e.ArgsSize(), 0);
  const tVarRecsStorage* back = e.GetArgs();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Mes, "Item %d %s %p");
  EXPECT_EQ(back->ExcMessage, "inner failure");
  ASSERT_EQ(back->ErrorStack.Count(), 2);
  EXPECT_EQ(back->ErrorStack[1], "705=\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0");
  ASSERT_EQ(back->Values().size(), 3u);
  auto* copy = ObjectAs<TStyled>(back->Values()[2].VObject());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &arg);
  EXPECT_EQ(copy->Name, "Kitchen");
  EXPECT_EQ(copy->Tags, arg.Tags);

  TStringStream again;
  back->WriteValues(again);
  EXPECT_EQ(again.DataString(), original.DataString());
  // Moved to another exception (as a remote call does), the block reads back the same.
  ProcessErrorException moved(705, "failed");
  moved.SetArgsData(e.ArgsData());
  auto rewritten = std::make_unique<tVarRecsStorage>();
  rewritten->Assign(*moved.GetArgs());
  ProcessErrorException e2(705, std::move(rewritten), "failed");
  EXPECT_EQ(e2.ArgsData(), e.ArgsData());
}

TEST(VarArrayObjects, ErrorStorageRefusesUnexpectedObjects) {
  InitObjectStreams();
  RegisterClasses({TStyled::StaticClass()});
  // A storage block that names another class is refused, not created.
  TStyled other;
  const std::string bytes = ObjectToNetString(&other);
  ProcessErrorException e(705, "failed");
  e.SetArgsData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_THROW(e.GetArgs(), ProcessErrorException);
}

}  // namespace
}  // namespace vq::test
