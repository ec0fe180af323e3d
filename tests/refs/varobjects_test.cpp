#include "refs/varobjects.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "netobjects.h"

namespace vq {
namespace {

using namespace nettest;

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

}  // namespace
}  // namespace vq
