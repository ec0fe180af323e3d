#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <random>

#include "netobjects.h"
#include "refs/streams/netdump.h"
#include "refs/streams/neterrors.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/scopeguard.h"
#include "support/netbytes.h"

namespace vq::test {
namespace {

std::string Write(TObject* obj, std::string_view mask = "*") {
  TStringStream s;
  WriteObjectToNetStream(obj, nullptr, s, mask);
  return s.DataString();
}

std::string StreamBytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s.push_back(static_cast<char>(x));
  return s;
}

// The data part of a single-stream object.
std::string DataPart(const std::string& bytes) {
  const uint32_t n = static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8;
  return bytes.substr(4 + n);
}

TEST(NetStreamBytes, WorkedExamples) {
  TFoo foo;
  foo.Code = 5;
  foo.Name = "ab";
  EXPECT_EQ(Write(&foo), kFooBytes);

  TBar bar(300);
  bar.Code = 5;
  bar.Note = "not selected";
  EXPECT_EQ(Write(&bar, "Code"), kBarBytes);

  EXPECT_EQ(Write(nullptr), kNilBytes);

  TBarList empty;
  empty.Caption = "m";
  EXPECT_EQ(Write(&empty), StreamBytes({0x15, 0,   0,   0,   8,   'T', 'B', 'a', 'r', 'L', 'i',  's', 't', 7,   'C',
                                        'a',  'p', 't', 'i', 'o', 'n', 0,   1,   0,   1,   0x0E, 6,   1,   'm', 0}));
}

TEST(NetStreamBytes, WorkedExamplesReadBack) {
  TFoo foo;
  ASSERT_TRUE(NetStringToObject(foo, kFooBytes));
  EXPECT_EQ(foo.Code, 5);
  EXPECT_EQ(foo.Name, "ab");

  TBar bar;
  ASSERT_TRUE(NetStringToObject(bar, kBarBytes));
  EXPECT_EQ(bar.Code, 5);

  TFoo untouched;
  untouched.Code = 9;
  EXPECT_FALSE(NetStringToObject(untouched, kNilBytes));
  EXPECT_EQ(untouched.Code, 9);
}

TEST(NetStreamBytes, ValueEncodingsThroughProperties) {
  TStyled s;
  s.When = 0.5;
  s.Active = true;
  s.Name = std::string(255, 'n');
  const std::string data = DataPart(Write(&s, "When,Active,Name"));
  // Name, Active, When in class order: string 255 (tag 6), true (tag 9), int32 43,200,000.
  EXPECT_EQ(data.substr(0, 2), StreamBytes({6, 255}));
  EXPECT_EQ(data.substr(257), StreamBytes({9, 4, 0x00, 0x2E, 0x93, 0x02}));
  s.Name = std::string(256, 'n');
  EXPECT_EQ(DataPart(Write(&s, "Name"))[0], 12);

  // An int8 0 reads back as 0.0.
  TStyled r;
  r.When = 3.0;
  const std::string stream =
      StreamBytes({0x0F, 0, 0, 0}) + "\x07TStyled\x04When" + std::string("\x00\x01", 2) + StreamBytes({2, 0});
  ASSERT_TRUE(NetStringToObject(r, stream));
  EXPECT_EQ(r.When, 0.0);
}

TEST(NetStreamRoundTrip, EveryKindOfValueAndDefinedProperties) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200; ++i) {
    TStyled s;
    s.Code = static_cast<int32_t>(rng());
    s.Name = "caf\xC3\xA9 " + std::to_string(i);
    s.Font->Size = i;
    s.Font->Color = -i;
    s.Active = i % 2;
    s.When = 46000.0 + static_cast<double>(rng() % 86400000) / 86400000.0;
    double d;
    do d = std::bit_cast<double>(rng());
    while (std::isnan(d));
    s.Ratio = d;
    s.Big = static_cast<int64_t>(rng());
    s.Blob = std::string(static_cast<size_t>(i), '\x01');
    s.Tags = {"a", "\xD0\x9F"};
    TStyled r;
    ASSERT_TRUE(NetStringToObject(r, Write(&s)));
    EXPECT_EQ(r.Code, s.Code);
    EXPECT_EQ(r.Name, s.Name);
    EXPECT_EQ(r.Font->Size, i);
    EXPECT_EQ(r.Font->Color, -i);
    EXPECT_EQ(r.Active, s.Active);
    EXPECT_NEAR(r.When, s.When, 1e-9);
    EXPECT_EQ(std::bit_cast<uint64_t>(r.Ratio), std::bit_cast<uint64_t>(s.Ratio));
    EXPECT_EQ(r.Big, s.Big);
    EXPECT_EQ(r.Blob, s.Blob);
    EXPECT_EQ(r.Tags, s.Tags);
  }
}

TEST(NetStreamRoundTrip, NestedItemListEmptyInFirstItemFilledInSecond) {
  TOrderList orders;
  auto* first = static_cast<TOrder*>(orders.CreateItem(1));
  first->Name = "empty";
  auto* second = static_cast<TOrder*>(orders.CreateItem(2));
  second->Name = "full";
  second->Subs->Add(10, 100, "x");
  second->Subs->Add(11, 110, "y");
  static_cast<TLine*>(second->Lines->Add())->Qty = 3;
  static_cast<TLine*>(second->Lines->Add())->Qty = 4;
  auto* third = static_cast<TOrder*>(orders.CreateItem(3));
  third->Subs->Add(12, 120);
  const std::string bytes = Write(&orders);

  // The nested names were inserted once, at the nested item lists' starts.
  const std::string struc = bytes.substr(4, static_cast<uint8_t>(bytes[0]));
  for (const std::string name : {"\x04Note", "\x03Qty",
                                 "\x04"
                                 "Code"})
    EXPECT_EQ(struc.find(name), struc.rfind(name)) << name;
  EXPECT_NE(struc.find(std::string("\x04"
                                   "Code\x04Note\x00\x02",
                                   12)),
            std::string::npos);
  EXPECT_NE(struc.find(std::string("\x03Qty\x00\x02", 6)), std::string::npos);
  const std::string dump = NetStreamToText(bytes.data(), bytes.size());
  EXPECT_NE(dump.find("      item 11\n        Code = Int8 110\n        Note = String 'y'"), std::string::npos) << dump;

  TOrderList back;
  ASSERT_TRUE(NetStringToObject(back, bytes));
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(back.Order(1)->Name, "empty");
  EXPECT_EQ(back.Order(1)->Subs->GetCount(), 0);
  EXPECT_EQ(back.Order(1)->Lines->Count(), 0);
  ASSERT_EQ(back.Order(2)->Subs->GetCount(), 2);
  EXPECT_EQ(back.Order(2)->Subs->Bar(11)->Code, 110);
  EXPECT_EQ(back.Order(2)->Subs->Bar(11)->Note, "y");
  ASSERT_EQ(back.Order(2)->Lines->Count(), 2);
  EXPECT_EQ(static_cast<TLine*>(back.Order(2)->Lines->Items(1))->Qty, 4);
  ASSERT_EQ(back.Order(3)->Subs->GetCount(), 1);
  EXPECT_EQ(back.Order(3)->Subs->Bar(12)->Code, 120);
  // Writing the read copy gives the same bytes.
  EXPECT_EQ(Write(&back), bytes);
}

TEST(NetStreamVersions, MissingPropertiesAreSkippedExtraOnesKept) {
  TFoo foo;
  foo.Code = 5;
  foo.Name = "ab";
  TFooV1 older;
  ASSERT_TRUE(NetStringToObject(older, Write(&foo)));
  EXPECT_EQ(older.Code, 5);
  TFooV3 newer;
  newer.Extra = 42;
  ASSERT_TRUE(NetStringToObject(newer, Write(&foo)));
  EXPECT_EQ(newer.Code, 5);
  EXPECT_EQ(newer.Name, "ab");
  EXPECT_EQ(newer.Extra, 42);
  // A stream of the older class leaves the newer class's other properties alone.
  newer.Name = "kept";
  older.Code = 8;
  ASSERT_TRUE(NetStringToObject(newer, Write(&older)));
  EXPECT_EQ(newer.Code, 8);
  EXPECT_EQ(newer.Name, "kept");

  TBarList list;
  for (int id : {1, 2, 3}) list.Add(id, id * 10, "note");
  const std::string bytes = Write(&list);
  TBarV1List v1;
  ASSERT_TRUE(NetStringToObject(v1, bytes));
  ASSERT_EQ(v1.GetCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<TBarV1*>(v1.GetItem(i))->Code, (i + 1) * 10);
  // Item names are shared: "Note" appears once in the structure.
  EXPECT_EQ(bytes.find("Note"), bytes.rfind("Note"));
}

// The reader keeps, per class, which property each place of a keyed
// item's list named last time; images that leave properties out, one after
// the other, must still land each value in its own property.
TEST(NetStreamVersions, KeyedImagesOfOneClassWithDifferentPropertiesReadInTurn) {
  TBar source(7);
  source.Code = 42;
  source.Note = "new";
  struct Case {
    const char* mask;
    int32_t code;
    const char* note;
  } cases[] = {{"*", 42, "new"}, {"Note", -1, "new"}, {"Code", 42, "old"}, {"Note", -1, "new"}, {"*", 42, "new"}};
  for (const Case& c : cases) {
    TBar target(7);
    target.Code = -1;
    target.Note = "old";
    ASSERT_TRUE(NetStringToObject(target, Write(&source, c.mask))) << c.mask;
    EXPECT_EQ(target.Code, c.code) << c.mask;
    EXPECT_EQ(target.Note, c.note) << c.mask;
  }
}

// An image whose names stand exactly as in the last image of its class
// read before is read without looking at the names; each value must still
// land, an image of other names or into an object of another class in
// between must not disturb it, and the echo must tell the same as a read
// that looked at every name.
TEST(NetStreamVersions, ImagesOfOneLayoutReadInTurnLandWholeAndEchoAlike) {
  struct Case {
    const char* mask;
    bool plus;  // read into a TBarPlus instead of a TBar
    int32_t code;
    const char* note;
    bool exact;
  } cases[] = {
      {"*", false, 1, "first", true},   {"*", false, 2, "second", true},  {"Note", false, -1, "third", false},
      {"*", false, 4, "fourth", true},  {"*", true, 5, "fifth", false},   {"*", false, 6, "sixth", true},
      {"*", false, 7, "seventh", true}, {"Code", false, 8, "old", false}, {"*", false, 9, "ninth", true},
  };
  for (const Case& c : cases) {
    TBar source(7);
    source.Code = c.code < 0 ? 99 : c.code;
    source.Note = c.note;
    std::unique_ptr<TBar> target = c.plus ? std::make_unique<TBarPlus>(7) : std::make_unique<TBar>(7);
    target->Code = -1;
    target->Note = "old";
    TNetReadEcho echo;
    ASSERT_TRUE(NetStringToObject(*target, Write(&source, c.mask), echo)) << c.note;
    EXPECT_EQ(target->Code, c.code) << c.note;
    EXPECT_EQ(target->Note, c.note) << c.note;
    EXPECT_EQ(TNetWriter::ImageIsObject(target.get(), echo), c.exact) << c.note;
  }
}

// Items whose setters do more than store: Count also sets Doubled (read
// before it), Title is kept in capitals, and a negative Count is refused.
class TSetters : public TIntegerID {
  VQ_OBJECT(TSetters, TIntegerID)
 public:
  using TIntegerID::TIntegerID;
  int32_t Doubled = 0;
  int32_t Count = 0;
  int64_t Big = 0;
  std::string Title;
  double Rate = 0;
  double When = 0;  // TDateTime
  bool Active = false;
  TKindsVerdict Verdict = Unsure;
  TKindsFlip Flip = tRUE;
  void SetCount(int32_t value) {
    if (value < 0) throw EConvertError("a count below zero");
    Count = value;
    Doubled = 2 * value;
  }
  void SetTitle(const std::string& value) {
    Title = value;
    for (char& ch : Title) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
};

VQ_BEGIN_CLASS(TSetters)
VQ_PROP(Doubled, &TSetters::Doubled, &TSetters::Doubled);
VQ_PROP(Count, &TSetters::Count, &TSetters::SetCount);
VQ_PROP(Big, &TSetters::Big, &TSetters::Big);
VQ_PROP(Title, &TSetters::Title, &TSetters::SetTitle);
VQ_PROP(Rate, &TSetters::Rate, &TSetters::Rate);
VQ_PROP_T(When, TypeInfo_TDateTime(), &TSetters::When, &TSetters::When);
VQ_PROP(Active, &TSetters::Active, &TSetters::Active);
VQ_PROP(Verdict, &TSetters::Verdict, &TSetters::Verdict);
VQ_PROP(Flip, &TSetters::Flip, &TSetters::Flip);
VQ_END_CLASS

// An image of a layout read before is read by the list's typed steps
// without looking at names; it must set, echo and refuse exactly as the
// first read of that layout, which looks at every name: a setter that
// changes another value or its own leaves the image unfit for the event,
// and a setter's failure is error 340 naming the property either way.
TEST(NetStreamVersions, ImagesReadByTheKeptListSetEchoAndFailAsTheFirstRead) {
  struct Case {
    const char* what;
    std::function<void(TSetters&)> fill;
    bool exact;
    const char* failing = nullptr;                 // the property error 340 names
    std::function<void(std::string&)> spoil = {};  // changes the image's bytes
  } cases[] = {
      {"values every setter keeps", [](TSetters& s) { s.Doubled = 10, s.Count = 5, s.Title = "ABC"; }, true},
      {"a setter changing a value read before it", [](TSetters& s) { s.Doubled = 3, s.Count = 5; }, false},
      {"a setter changing its own value", [](TSetters& s) { s.Title = "abc"; }, false},
      {"64-bit, float, date, boolean and enumerations with False and True elsewhere",
       [](TSetters& s) {
         s.Big = int64_t{1} << 40, s.Rate = -2.75, s.When = 45000.5, s.Active = true;
         s.Verdict = TKindsVerdict::True, s.Flip = fALSE;
       },
       true},
      {"a setter refusing its value", [](TSetters& s) { s.Count = -1; }, false, "Count"},
      {"a value of another kind half-way", [](TSetters& s) { s.Count = 0x55; }, false, "Count",
       [](std::string& image) {
         const size_t at = image.rfind(std::string("\x02\x55", 2));
         ASSERT_NE(at, std::string::npos);
         image[at] = '\x06';  // the int8 tag made a string tag
       }},
  };
  for (const Case& c : cases) {
    TSetters source(3);
    c.fill(source);
    std::string image = Write(&source);
    if (c.spoil) c.spoil(image);
    TSetters other(3);
    other.Title = "x";
    std::string messages[2];
    for (int pass = 0; pass < 2; ++pass) {
      // Pass 0 follows an image of other names, pass 1 one of the same names.
      TSetters before(3);
      ASSERT_TRUE(NetStringToObject(before, pass == 0 ? Write(&other, "Title") : Write(&other))) << c.what;
      TSetters target(3);
      TNetReadEcho echo;
      try {
        NetStringToObject(target, image, echo);
      } catch (const ProcessErrorException& e) {
        EXPECT_EQ(e.Code, 340) << c.what;
        messages[pass] = e.Message();
      }
      EXPECT_EQ(TNetWriter::ImageIsObject(&target, echo), c.exact) << c.what << ", pass " << pass;
      EXPECT_EQ(messages[pass].empty(), c.failing == nullptr) << c.what << ", pass " << pass;
      if (c.failing != nullptr) continue;
      TSetters expected(3);
      c.fill(expected);
      expected.SetCount(expected.Count);
      expected.SetTitle(expected.Title);
      if (c.exact) {
        EXPECT_EQ(Write(&target), image) << c.what << ", pass " << pass;
      }
      EXPECT_EQ(Write(&target), Write(&expected)) << c.what << ", pass " << pass;
    }
    EXPECT_EQ(messages[0], messages[1]) << c.what;
    if (c.failing != nullptr) {
      EXPECT_NE(messages[0].find("\"" + std::string(c.failing) + "\""), std::string::npos) << messages[0];
    }
  }
}

// The echo vouches for a read only when it got through to the image's last
// byte: one that raises half-way, or stops short of bytes after the image,
// leaves it inexact, so no event reuses such an image.
TEST(NetStreamVersions, AnEchoVouchesOnlyForAReadOfTheWholeImage) {
  TBarPlus source(7);
  source.Code = 42;
  source.Note = "new";
  source.Extra = 0x55;
  std::string broken = Write(&source, "!Code");
  const size_t at = broken.rfind(std::string("\x02\x55", 2));
  ASSERT_NE(at, std::string::npos);
  broken[at] = '\x06';  // the int8 tag made a string tag: the read fails there
  TBarPlus target(7);
  TNetReadEcho echo;
  ASSERT_TRUE(NetStringToObject(target, Write(&source), echo));
  EXPECT_TRUE(TNetWriter::ImageIsObject(&target, echo)) << "a whole read";
  EXPECT_ANY_THROW(NetStringToObject(target, broken, echo));
  EXPECT_FALSE(TNetWriter::ImageIsObject(&target, echo)) << "a read that raised";
  bool read = false;
  try {
    read = NetStringToObject(target, Write(&source) + "x", echo);
  } catch (const Exception&) {
  }
  EXPECT_FALSE(read && TNetWriter::ImageIsObject(&target, echo)) << "bytes after the image";
}

// An image that fails half-way through its list leaves the reader's
// knowledge of that list behind: the next image of the earlier layout must
// land whole, not by the places the failed one began to fill.
TEST(NetStreamVersions, AnImageFailingHalfWayLeavesTheNextImageOfTheEarlierLayoutWhole) {
  TBarPlus source(7);
  source.Code = 42;
  source.Note = "new";
  source.Extra = 0x55;
  TBarPlus target(7);
  ASSERT_TRUE(NetStringToObject(target, Write(&source)));
  // Note and Extra, whose int8 tag (2) is made a string tag (6): the image
  // fails at its second value, after its first took the first place.
  std::string broken = Write(&source, "!Code");
  const size_t at = broken.rfind(std::string("\x02\x55", 2));
  ASSERT_NE(at, std::string::npos);
  broken[at] = '\x06';
  EXPECT_ANY_THROW(NetStringToObject(target, broken));
  source.Code = 43;
  source.Note = "again";
  source.Extra = 9;
  TBarPlus again(7);
  ASSERT_TRUE(NetStringToObject(again, Write(&source)));
  EXPECT_EQ(again.Code, 43);
  EXPECT_EQ(again.Note, "again");
  EXPECT_EQ(again.Extra, 9);
}

// An image whose structure part is that of the last image of its class
// read before takes a shorter way; at the edges of that way (idents of
// every width, a refused item, bytes after the image, a cut data part, an
// image naming another class of the same properties) it must land, raise
// and echo exactly as a read that looks at the structure.
TEST(NetStreamVersions, ImagesOfAKnownStructureReadAsAReadThatLooksAtIt) {
  TBar source(300);
  source.Code = 42;
  source.Note = "new";
  const std::string image = Write(&source);
  const size_t dataAt = 4 + (static_cast<uint8_t>(image[0]) | static_cast<uint8_t>(image[1]) << 8);
  // The data part opens with the collection tag and the ident, int16 300.
  ASSERT_EQ(image.substr(dataAt, 4), StreamBytes({0x0E, 3, 0x2C, 0x01}));
  const auto withIdent = [&](std::initializer_list<int> ident) {
    return image.substr(0, dataAt + 1) + StreamBytes(ident) + image.substr(dataAt + 4);
  };
  std::string renamed = image;
  ASSERT_EQ(renamed.substr(4, 5), "\x04TBar");
  renamed[8] = 'Q';
  struct Case {
    const char* what;
    std::string bytes;
    int32_t ident;
    bool threw = false;
    int32_t code = 42;
    const char* note = "new";
    bool exact = true;
  } cases[] = {
      {"as written", image, 300},
      {"int8 ident", withIdent({2, 7}), 7},
      {"int32 ident", withIdent({4, 0x70, 0x11, 0x01, 0}), 70000},
      {"int64 ident", withIdent({0x13, 0x2C, 0x01, 0, 0, 0, 0, 0, 0}), 300},
      {"ident past 32 bits", withIdent({0x13, 0, 0, 0, 0, 1, 0, 0, 0}), 300, true, -1, "old", false},
      {"another ident than the object's", image, 7, false, 42, "new", false},
      {"refused item", image.substr(0, dataAt) + StreamBytes({0x0E, 0}), 300, false, -1, "old", false},
      {"a byte after the image", image + "x", 300, false, 42, "new", false},
      {"data cut after the ident", image.substr(0, dataAt + 4), 300, true, -1, "old", false},
      {"naming another class", renamed, 300, false, 42, "new", false},
  };
  struct Outcome {
    bool threw = false;
    int32_t code = 0;
    std::string note;
    bool exact = false;
  };
  const auto read = [](const Case& c, const std::string& first) {
    // The image read just before into an object of the class decides the way.
    TBar before(300);
    EXPECT_TRUE(NetStringToObject(before, first)) << c.what;
    TBar target(c.ident);
    target.Code = -1;
    target.Note = "old";
    Outcome o;
    TNetReadEcho echo;
    try {
      NetStringToObject(target, c.bytes, echo);
    } catch (const ENetStreamError&) {
      o.threw = true;
    }
    o.code = target.Code;
    o.note = target.Note;
    o.exact = TNetWriter::ImageIsObject(&target, echo);
    return o;
  };
  for (const Case& c : cases) {
    // After an image of other names, and after one of this very structure.
    const std::string& structure = c.bytes.substr(4, 5) == renamed.substr(4, 5) ? renamed : image;
    for (const std::string& first : {Write(&source, "Note"), structure}) {
      const Outcome o = read(c, first);
      const bool known = first == structure;
      EXPECT_EQ(o.threw, c.threw) << c.what << ", known " << known;
      EXPECT_EQ(o.code, c.code) << c.what << ", known " << known;
      EXPECT_EQ(o.note, c.note) << c.what << ", known " << known;
      EXPECT_EQ(o.exact, c.exact) << c.what << ", known " << known;
    }
  }
}

// An item whose Note setter reads another image (of the same class) into
// Inner while its own image is read.
class TNesting : public TIntegerID {
  VQ_OBJECT(TNesting, TIntegerID)
 public:
  using TIntegerID::TIntegerID;
  int32_t Code = 0;
  std::string Note;
  int32_t After = 0;
  static inline TNesting* Inner = nullptr;
  static inline std::string InnerImage;
  void SetNote(const std::string& value) {
    Note = value;
    if (Inner != nullptr && this != Inner) NetStringToObject(*Inner, InnerImage);
  }
};

VQ_BEGIN_CLASS(TNesting)
VQ_PROP(Code, &TNesting::Code, &TNesting::Code);
VQ_PROP(Note, &TNesting::Note, &TNesting::SetNote);
VQ_PROP(After, &TNesting::After, &TNesting::After);
VQ_END_CLASS

// An image read inside the read of another of the same structure must not
// disturb it: both land whole, each time.
TEST(NetStreamVersions, AnImageReadWhileAnotherIsReadLeavesItWhole) {
  TNesting inner(2);
  TNesting::Inner = &inner;
  ScopeExit reset([] {
    TNesting::Inner = nullptr;
    TNesting::InnerImage.clear();
  });
  TNesting innerSource(2);
  innerSource.Code = 1000;
  innerSource.Note = "inner";
  innerSource.After = 7;
  TNesting::InnerImage = Write(&innerSource);
  for (int pass = 0; pass < 3; ++pass) {
    TNesting source(1);
    source.Code = 10 + pass;
    source.Note = "outer";
    source.After = 20 + pass;
    TNesting outer(1);
    inner.Code = 0;
    inner.Note.clear();
    inner.After = 0;
    ASSERT_TRUE(NetStringToObject(outer, Write(&source))) << pass;
    EXPECT_EQ(Write(&outer), Write(&source)) << pass;
    EXPECT_EQ(Write(&inner), TNesting::InnerImage) << pass;
  }
}

TEST(NetStreamSortedCollection, StreamOneThreeFourIntoOneTwoFour) {
  TBarList source;
  source.Add(1, 11);
  source.Add(3, 33);
  source.Add(4, 44);
  TBarList target;
  TBar* one = target.Add(1, 0);
  target.Add(2, 0);
  TBar* four = target.Add(4, 0);
  target.Detect = true;
  four->Code = 44;  // already equal: reported unchanged
  ASSERT_TRUE(NetStringToObject(target, Write(&source)));
  ASSERT_EQ(target.GetCount(), 3);
  EXPECT_EQ(target.Bar(1), one);
  EXPECT_EQ(one->Code, 11);
  EXPECT_EQ(target.Bar(2), nullptr);
  EXPECT_EQ(target.Bar(3)->Code, 33);
  EXPECT_EQ(target.Bar(4), four);
  EXPECT_EQ(target.Removed, 1);
  EXPECT_EQ(target.EndUpdates, 1);
  EXPECT_EQ(target.Reads, (std::vector<std::string>{"1:old:changed", "3:new:changed", "4:old:same"}));
}

// The reader remembers where the last collection type keeps its notify
// interface: types that place it elsewhere, or lack it, read in turn.
class TNotifyFirstBars : public INetReadNotify, public TSortCollection {
 public:
  TNotifyFirstBars() {
    ItemClass = TBar::StaticClass();
    Duplicates = dupError;
  }
  ~TNotifyFirstBars() override { FreeAll(); }
  void ItemRead(TIdentItem* item, bool isNew, bool) override {
    Reads.push_back(std::to_string(item->GetIdent()) + (isNew ? ":new" : ":old"));
  }
  std::vector<std::string> Reads;
};

class TSilentBars : public TSortCollection {
 public:
  TSilentBars() {
    ItemClass = TBar::StaticClass();
    Duplicates = dupError;
  }
  ~TSilentBars() override { FreeAll(); }
};

TEST(NetStreamSortedCollection, EachCollectionTypeIsToldOfItsOwnReads) {
  TBarList source;
  source.Add(1, 11);
  source.Add(2, 22);
  const std::string bytes = Write(&source);
  TBarList bars;
  TNotifyFirstBars first;
  TSilentBars silent;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(NetStringToObject(bars, bytes));
    ASSERT_TRUE(NetStringToObject(silent, bytes));
    ASSERT_TRUE(NetStringToObject(first, bytes));
    ASSERT_TRUE(NetStringToObject(silent, bytes));
  }
  EXPECT_EQ(bars.Reads, (std::vector<std::string>{"1:new:changed", "2:new:changed", "1:old:changed", "2:old:changed"}));
  EXPECT_EQ(first.Reads, (std::vector<std::string>{"1:new", "2:new", "1:old", "2:old"}));
  EXPECT_EQ(silent.GetCount(), 2);
}

TEST(NetStreamSortedCollection, DuplicatesModeRefillsAndRefusedItemsStayUnchanged) {
  TBarList source;
  source.Add(1, 11);
  source.Add(2, 22);
  source.Add(3, 33);
  const std::string bytes = Write(&source);

  TBarList dup;
  dup.Duplicates = TSortCollection::dupAccept;
  dup.Add(1, 0);
  dup.Add(9, 0);
  ASSERT_TRUE(NetStringToObject(dup, bytes));
  ASSERT_EQ(dup.GetCount(), 3);
  EXPECT_EQ(dup.Bar(9), nullptr);
  EXPECT_EQ(dup.Bar(1)->Code, 11);

  TBarList refusing;
  refusing.Add(2, -2);
  refusing.RefuseIdent = 2;
  ASSERT_TRUE(NetStringToObject(refusing, bytes));
  EXPECT_EQ(refusing.Bar(2)->Code, -2);
  EXPECT_EQ(refusing.Bar(3)->Code, 33);
}

TEST(NetStreamWriter, MasksSelectProperties) {
  TStyled s;
  s.Code = 1;
  s.CodeAlt = 2;
  s.Name = "n";
  s.Font->Size = 12;
  struct Case {
    const char* mask;
    const char* names;  // the property names of the dump, in order
  } cases[] = {
      {"*", "Code CodeAlt Name Font.Size Font.Color Active When Ratio Big Data Tags"},
      {"", ""},
      {"Name", "Name"},
      {"Font.Size", "Font.Size"},
      {"!Name", "Code CodeAlt Font.Size Font.Color Active When Ratio Big Data Tags"},
      {"Code*", "Code CodeAlt"},
      {"TStyled:Name", "Name"},
      {"TOther:Name,Big", "Big"},
  };
  for (const Case& c : cases) {
    const std::string bytes = Write(&s, c.mask);
    const std::string dump = NetStreamToText(bytes.data(), bytes.size());
    std::string names;
    size_t pos = 0;
    while ((pos = dump.find("\n  ", pos)) != std::string::npos) {
      pos += 3;
      const size_t end = dump.find(" = ", pos);
      if (end == std::string::npos) break;
      if (!names.empty()) names += ' ';
      names += dump.substr(pos, end - pos);
    }
    EXPECT_EQ(names, c.names) << c.mask << "\n" << dump;
  }
  try {
    Write(&s, "Font.");
    ADD_FAILURE() << "no error for Font.";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 336);
  }
}

TEST(NetStreamWriter, CollectionMasksAndFilters) {
  TBarList list;
  list.Caption = "c";
  list.Add(1, 10, "a");
  list.Add(2, 20, "b");
  // Own property only: no items.
  EXPECT_EQ(NetStreamToText(Write(&list, "Caption").data(), Write(&list, "Caption").size()),
            "object TBarList\n  own\n    Caption = String 'c'\nEnd\n(30 bytes: structure 21, data 5)\n");
  // Items only, their Code.
  const std::string items = Write(&list, "{Code}");
  TBarList back;
  back.Caption = "keep";
  ASSERT_TRUE(NetStringToObject(back, items));
  EXPECT_EQ(back.Caption, "keep");
  EXPECT_EQ(back.Bar(2)->Code, 20);
  EXPECT_EQ(back.Bar(2)->Note, "");

  // A filter that refuses every item: an empty item list.
  struct TRefuseAll : TChainNetWriterFilterClass {
    void Filter(TNetWriter&, TSortCollection*, bool& accept, TIdentItem*) override { accept = false; }
  };
  TStringStream s;
  {
    TNetWriter w(s, "*");
    w.AddFilter(std::make_shared<TRefuseAll>());
    w.WriteObject(&list);
    w.Finish();
  }
  TBarList empty;
  empty.Caption = "m";
  empty.Caption = "c";
  EXPECT_EQ(s.DataString(), Write(&empty));
}

TEST(NetStreamWriter, AnItemOfAnUnrelatedClassArrivesAsAnItemOfTheItemClass) {
  TBarList list;
  list.Add(1, 10);
  list.Add(2, 20);
  list.SetItemClass(TBarV1::StaticClass());
  static_cast<TBarV1*>(list.CreateItem(3))->Code = 30;
  list.SetItemClass(TBar::StaticClass());
  RegisterClass(TBarV1::StaticClass());
  TBarList back;
  ASSERT_TRUE(NetStringToObject(back, Write(&list)));
  ASSERT_EQ(back.GetCount(), 3);
  // TBarV1 does not descend from TBar: the reader makes a TBar and fills
  // what the names share.
  ASSERT_NE(back.Bar(3), nullptr);
  EXPECT_EQ(back.Bar(3)->ClassType(), TBar::StaticClass());
  EXPECT_EQ(back.Bar(3)->Code, 30);
}

// A list whose items are of three classes, one of them holding a nested
// list of two classes.
void FillMixed(TBarList& list) {
  list.Caption = "mixed";
  list.Add(1, 10, "a");
  static_cast<TBarPlus*>(list.CreateItemOfClass(2, TBarPlus::StaticClass()))->Extra = 7;
  auto* tagged = static_cast<TBarTagged*>(list.CreateItemOfClass(3, TBarTagged::StaticClass()));
  tagged->Code = 30;
  tagged->Tag = "t3";
  tagged->Parts->Add(31, 310);
  static_cast<TBarPlus*>(tagged->Parts->CreateItemOfClass(32, TBarPlus::StaticClass()))->Extra = 320;
  list.Add(4, 40, "d");
  auto* plus = static_cast<TBarPlus*>(list.CreateItemOfClass(5, TBarPlus::StaticClass()));
  plus->Code = 50;
  plus->Extra = 9;
}

struct TExpectedBar {
  int32_t ident;
  TClass cls;
  int32_t code;
  int32_t extra;    // TBarPlus
  std::string tag;  // TBarTagged
};

void ExpectBars(TBarList& list, const std::vector<TExpectedBar>& expected, const std::string& where) {
  ASSERT_EQ(list.GetCount(), static_cast<int32_t>(expected.size())) << where;
  for (const TExpectedBar& e : expected) {
    TBar* bar = list.Bar(e.ident);
    ASSERT_NE(bar, nullptr) << where << " item " << e.ident;
    EXPECT_EQ(bar->ClassType(), e.cls) << where << " item " << e.ident;
    EXPECT_EQ(bar->Code, e.code) << where << " item " << e.ident;
    if (auto* plus = dynamic_cast<TBarPlus*>(bar)) {
      EXPECT_EQ(plus->Extra, e.extra) << where << " item " << e.ident;
    }
    if (auto* tagged = dynamic_cast<TBarTagged*>(bar)) {
      EXPECT_EQ(tagged->Tag, e.tag) << where << " item " << e.ident;
    }
  }
}

TEST(NetStreamSortedCollection, ItemsOfSeveralClassesArriveWithTheirClassesAndProperties) {
  RegisterClasses({TBarPlus::StaticClass(), TBarTagged::StaticClass()});
  TBarList list;
  FillMixed(list);
  const std::string bytes = Write(&list);
  // Names are written once per class: more items of the classes leave the
  // structure as it was.
  auto strucSize = [](const std::string& b) { return static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8; };
  {
    TBarList more;
    FillMixed(more);
    more.CreateItemOfClass(6, TBarPlus::StaticClass());
    more.CreateItemOfClass(7, TBarTagged::StaticClass());
    more.Add(8, 80);
    EXPECT_EQ(strucSize(Write(&more)), strucSize(bytes));
  }
  const std::string dump = NetStreamToText(bytes.data(), bytes.size());
  EXPECT_NE(dump.find("  item 2 of class TBarPlus\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("      item 32 of class TBarPlus\n        Code = Int8 0\n        Note = String ''\n"
                      "        Extra = Int16 320\n"),
            std::string::npos)
      << dump;

  const std::vector<TExpectedBar> expected = {{1, TBar::StaticClass(), 10, 0, ""},
                                              {2, TBarPlus::StaticClass(), 0, 7, ""},
                                              {3, TBarTagged::StaticClass(), 30, 0, "t3"},
                                              {4, TBar::StaticClass(), 40, 0, ""},
                                              {5, TBarPlus::StaticClass(), 50, 9, ""}};
  TBarList back;
  ASSERT_TRUE(NetStringToObject(back, bytes));
  EXPECT_EQ(back.Caption, "mixed");
  ExpectBars(back, expected, "fresh");
  ExpectBars(*static_cast<TBarTagged*>(back.Bar(3))->Parts,
             {{31, TBar::StaticClass(), 310, 0, ""}, {32, TBarPlus::StaticClass(), 0, 320, ""}}, "nested");
  EXPECT_EQ(back.Bar(4)->Note, "d");
  EXPECT_EQ(Write(&back), bytes);

  // Read again over a list that holds some of the idents: items are kept by
  // ident (even one of another class, which others may point at), the
  // missing ones made with their class, the surplus removed.
  TBarList target;
  TBar* two = target.Add(2, -2);
  target.Add(6, 60);
  static_cast<TBarPlus*>(target.CreateItemOfClass(5, TBarPlus::StaticClass()))->Extra = -5;
  ASSERT_TRUE(NetStringToObject(target, bytes));
  EXPECT_EQ(target.Bar(2), two);
  EXPECT_EQ(two->Code, 0);
  EXPECT_EQ(target.Removed, 1);
  EXPECT_EQ(target.Bar(6), nullptr);
  EXPECT_EQ(target.Bar(3)->ClassType(), TBarTagged::StaticClass());
  EXPECT_EQ(static_cast<TBarPlus*>(target.Bar(5))->Extra, 9);
}

// The Subs of successive orders meet the classes in different orders and
// mixes, so later writes check and extend the lists an earlier one left.
void FillOrders(TOrderList& orders) {
  auto order = [&](int32_t ident) { return static_cast<TOrder*>(orders.CreateItem(ident)); };
  auto plus = [](TBarList* l, int32_t ident, int32_t extra) {
    static_cast<TBarPlus*>(l->CreateItemOfClass(ident, TBarPlus::StaticClass()))->Extra = extra;
  };
  auto tagged = [](TBarList* l, int32_t ident, std::string tag) {
    auto* t = static_cast<TBarTagged*>(l->CreateItemOfClass(ident, TBarTagged::StaticClass()));
    t->Tag = std::move(tag);
    return t;
  };
  order(1);
  TOrder* o2 = order(2);
  plus(tagged(o2->Subs, 10, "ten")->Parts, 100, 1000);
  o2->Subs->Add(11, 110);
  plus(order(3)->Subs, 12, 120);
  TOrder* o4 = order(4);
  o4->Subs->Add(13, 130);
  plus(o4->Subs, 14, 140);
  TBarTagged* t15 = tagged(o4->Subs, 15, "fifteen");
  t15->Parts->Add(150, 1500);
  tagged(t15->Parts, 151, "deep");
  order(5)->Subs->Add(16, 160);
}

TEST(NetStreamSortedCollection, NestedListsWithClassesInAnyOrderAndMixRoundTrip) {
  RegisterClasses({TBarPlus::StaticClass(), TBarTagged::StaticClass()});
  TOrderList orders;
  FillOrders(orders);
  const std::string bytes = Write(&orders);
  EXPECT_NO_THROW(NetStreamToText(bytes.data(), bytes.size()));

  TOrderList back;
  ASSERT_TRUE(NetStringToObject(back, bytes));
  ASSERT_EQ(back.GetCount(), 5);
  const TClass bar = TBar::StaticClass(), barPlus = TBarPlus::StaticClass(), barTagged = TBarTagged::StaticClass();
  ExpectBars(*back.Order(1)->Subs, {}, "order 1");
  ExpectBars(*back.Order(2)->Subs, {{10, barTagged, 0, 0, "ten"}, {11, bar, 110, 0, ""}}, "order 2");
  ExpectBars(*static_cast<TBarTagged*>(back.Order(2)->Subs->Bar(10))->Parts, {{100, barPlus, 0, 1000, ""}},
             "order 2 parts");
  ExpectBars(*back.Order(3)->Subs, {{12, barPlus, 0, 120, ""}}, "order 3");
  ExpectBars(*back.Order(4)->Subs, {{13, bar, 130, 0, ""}, {14, barPlus, 0, 140, ""}, {15, barTagged, 0, 0, "fifteen"}},
             "order 4");
  ExpectBars(*static_cast<TBarTagged*>(back.Order(4)->Subs->Bar(15))->Parts,
             {{150, bar, 1500, 0, ""}, {151, barTagged, 0, 0, "deep"}}, "order 4 parts");
  ExpectBars(*back.Order(5)->Subs, {{16, bar, 160, 0, ""}}, "order 5");
  EXPECT_EQ(Write(&back), bytes);
}

// Writes every property of every item the general way, name by name.
class TGeneralWayWriter : public TNetWriter {
 public:
  explicit TGeneralWayWriter(TStream& stream) : TNetWriter(stream, "*") { UsePlans = false; }
};

void FillKinds(TKindsList& list, const std::vector<TClass>& classes) {
  int32_t ident = 0;
  for (TClass cls : classes) {
    ++ident;
    TKinds* k = list.Add(ident, cls);
    k->Code = ident * 1000 - 5000;
    k->Big = int64_t{ident} << 40;
    k->Name = ident % 2 ? "caf\xC3\xA9 " + std::to_string(ident) : std::string(300, 'n');
    k->Font->Size = ident;
    k->Ratio = 1.0 / ident;
    k->When = 46000.5 + ident;
    k->Span = TDTInterval(ident / 24.0);
    k->Active = ident % 3 == 0;
    // Out of the enumeration's range: written as its number.
    k->Op = static_cast<TOperation>(ident % 4);
    k->Verdict = static_cast<TKindsVerdict>(ident % 4);
    k->Flip = static_cast<TKindsFlip>(ident % 2);
    k->Hidden = ident;
    k->Tail = std::to_string(ident);
    if (auto* plus = dynamic_cast<TKindsPlus*>(k)) plus->Extra = -ident;
  }
}

TEST(NetStreamWriter, ItemsByTheClassPlanGiveTheBytesOfTheGeneralWay) {
  RegisterClasses({TBarPlus::StaticClass(), TBarTagged::StaticClass(), TKindsPlus::StaticClass()});
  const TClass kinds = TKinds::StaticClass(), plus = TKindsPlus::StaticClass();
  struct TCase {
    const char* name;
    std::function<void(TNetWriter&)> write;  // one or more objects into one writer
  };
  TKindsList oneClass, alternating, plusFirst;
  FillKinds(oneClass, {kinds, kinds, kinds, kinds});
  FillKinds(alternating, {kinds, plus, kinds, plus, plus, kinds});
  FillKinds(plusFirst, {plus, kinds, plus});
  TBarList mixed;
  FillMixed(mixed);
  TOrderList orders;
  FillOrders(orders);
  TStyled styled;
  styled.Name = "s";
  styled.Tags = {"x"};
  const std::vector<TCase> cases = {
      {"one class", [&](TNetWriter& w) { w.WriteObject(&oneClass); }},
      {"two classes alternating", [&](TNetWriter& w) { w.WriteObject(&alternating); }},
      {"the item class after another", [&](TNetWriter& w) { w.WriteObject(&plusFirst); }},
      {"three classes and a nested list", [&](TNetWriter& w) { w.WriteObject(&mixed); }},
      {"nested lists in different orders", [&](TNetWriter& w) { w.WriteObject(&orders); }},
      {"an object with a sub-object and defined properties", [&](TNetWriter& w) { w.WriteObject(&styled); }},
      {"two lists in one writer",
       [&](TNetWriter& w) {
         w.WriteObject(&alternating);
         w.WriteObject(&oneClass);
       }},
  };
  for (const TCase& c : cases) {
    TStringStream planned, general;
    {
      TNetWriter w(planned, "*");
      c.write(w);
      w.Finish();
    }
    {
      TGeneralWayWriter w(general);
      c.write(w);
      w.Finish();
    }
    EXPECT_EQ(planned.DataString(), general.DataString()) << c.name;
  }
  // And what the plan wrote reads back with every value.
  TKindsList back;
  ASSERT_TRUE(NetStringToObject(back, ObjectToNetString(&alternating)));
  ASSERT_EQ(back.GetCount(), 6);
  for (int32_t ident = 1; ident <= 6; ++ident) {
    auto* k = static_cast<TKinds*>(back.FindItem(ident));
    auto* source = static_cast<TKinds*>(alternating.FindItem(ident));
    ASSERT_NE(k, nullptr) << ident;
    EXPECT_EQ(k->ClassType(), source->ClassType()) << ident;
    EXPECT_EQ(k->Code, source->Code) << ident;
    EXPECT_EQ(k->Big, source->Big) << ident;
    EXPECT_EQ(k->Name, source->Name) << ident;
    EXPECT_EQ(k->Font->Size, source->Font->Size) << ident;
    EXPECT_EQ(k->Ratio, source->Ratio) << ident;
    EXPECT_NEAR(k->When, source->When, 1e-9) << ident;
    EXPECT_NEAR(k->Span.Value(), source->Span.Value(), 1e-9) << ident;
    EXPECT_EQ(k->Active, source->Active) << ident;
    EXPECT_EQ(k->Op, source->Op) << ident;
    EXPECT_EQ(k->Verdict, source->Verdict) << ident;
    EXPECT_EQ(k->Flip, source->Flip) << ident;
    EXPECT_EQ(k->Hidden, 0) << ident;
    EXPECT_EQ(k->Tail, source->Tail) << ident;
    if (auto* p = dynamic_cast<TKindsPlus*>(k)) {
      EXPECT_EQ(p->Extra, -ident);
    }
  }
}

TEST(NetStreamWriter, AnItemWhoseLayoutDiffersFromTheFirstRaisesAtTheProperty) {
  // A plain object writes nothing where nil writes its name: the names of
  // the second item move, and the writer must not take them for the first's.
  TKindsList list;
  FillKinds(list, {TKinds::StaticClass(), TKinds::StaticClass()});
  TLoose loose;
  static_cast<TKinds*>(list.FindItem(2))->Loose = &loose;
  for (bool plans : {true, false}) {
    TStringStream s;
    std::unique_ptr<TNetWriter> w;
    if (plans)
      w = std::make_unique<TNetWriter>(s, "*");
    else
      w = std::make_unique<TGeneralWayWriter>(s);
    try {
      w->WriteObject(&list);
      ADD_FAILURE() << "no error, plans " << plans;
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(e.Message().find("structure differs at property Tail"), std::string::npos)
          << e.Message() << ", plans " << plans;
    }
  }
}

TEST(NetStreamBytes, SortedCollectionOfOneClassKeepsItsForm) {
  // Stored streams and older peers read this form: one shared item list,
  // items as ident, list tag and values.
  TBarList list;
  list.Caption = "m";
  list.Add(1, 10, "a");
  list.Add(2, 20, "b");
  EXPECT_EQ(Write(&list),
            StreamBytes({0x1F, 0,   0, 0, 8, 'T', 'B', 'a', 'r', 'L', 'i', 's', 't', 7,   'C', 'a', 'p',  't', 'i',
                         'o',  'n', 0, 1, 4, 'C', 'o', 'd', 'e', 4,   'N', 'o', 't', 'e', 0,   1,   0x0E, 6,   1,
                         'm',  2,   1, 1, 2, 10,  6,   1,   'a', 2,   2,   1,   2,   20,  6,   1,   'b',  0}));
}

TEST(NetStreamFraming, SizeIsPatchedWhenNoValueIsWritten) {
  TFoo foo;
  foo.Code = 3;
  const std::string nothing = Write(&foo, "");
  EXPECT_EQ(nothing, StreamBytes({7, 0, 0, 0, 4, 'T', 'F', 'o', 'o', 0, 1}));
  // Two objects back to back read in turn.
  TStringStream s(nothing + kFooBytes);
  TFoo a, b;
  a.Code = 99;
  ASSERT_TRUE(ReadObjectFromNetStream(a, nullptr, s));
  EXPECT_EQ(a.Code, 99);
  ASSERT_TRUE(ReadObjectFromNetStream(b, nullptr, s));
  EXPECT_EQ(b.Code, 5);
  EXPECT_EQ(s.Position(), s.Size());
}

TEST(NetStreamFraming, AReusedStringBufferGivesTheBytesOfAFreshOne) {
  // The string form keeps the previous stream's header room free in front of
  // the data: whatever the buffer held, the result must not depend on it.
  TBarList list;
  list.Caption = "m";
  list.Add(1, 10, "a");
  list.Add(2, 20, "b");
  TFoo foo;
  foo.Code = 3;
  foo.Name = "a name";
  TBarList empty;
  struct Case {
    const char* what;
    TObject* object;
  } cases[] = {
      {"the list", &list},        {"the list again", &list}, {"a smaller header", &foo},
      {"a larger header", &list}, {"no items", &empty},      {"the list once more", &list},
  };
  std::string buffer;
  for (const auto& c : cases) {
    ObjectToNetString(c.object, buffer);
    EXPECT_EQ(buffer, Write(c.object)) << c.what;
  }
  // Foreign bytes: a header length beyond the buffer, a plausible small one,
  // one far too large to be a header, and fewer bytes than a length.
  const std::string foreign[] = {StreamBytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 2}),
                                 StreamBytes({2, 0, 0, 0, 'x', 'y', 'z', 'w'}),
                                 StreamBytes({0, 0, 2, 0}) + std::string(200000, 'q'), StreamBytes({5})};
  for (const std::string& before : foreign) {
    buffer = before;
    ObjectToNetString(&list, buffer);
    EXPECT_EQ(buffer, Write(&list)) << before.size() << " bytes before";
  }
}

TEST(NetStreamFraming, TwoStreamForm) {
  TBarList list;
  list.Add(7, 70, "seven");
  TStringStream struc, data;
  WriteObjectToNetStream(&list, &struc, data, "*");
  struc.SetPosition(0);
  data.SetPosition(0);
  TBarList back;
  ASSERT_TRUE(ReadObjectFromNetStream(back, &struc, data));
  EXPECT_EQ(back.Bar(7)->Note, "seven");
  EXPECT_EQ(DataPart(Write(&list)), data.DataString());
}

TEST(NetStreamReader, CreatesOnlyRegisteredExpectedClasses) {
  RegisterClasses({TBarList::StaticClass(), TStyled::StaticClass(), TFoo::StaticClass()});
  TBarList list;
  list.Add(5, 50);
  TStringStream s(Write(&list));
  std::unique_ptr<TObject> made = CreateObjectFromNetStream(TBarList::StaticClass(), nullptr, s);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(dynamic_cast<TBarList*>(made.get())->Bar(5)->Code, 50);

  struct Case {
    std::string bytes;
    TClass expected;
  } refused[] = {
      {Write(&list), TStyled::StaticClass()},   // registered, not what the caller expects
      {kFooBytes, TPersistent::StaticClass()},  // a plain persistent has no virtual creation
      {Write(&list), nullptr},                  // the caller expects nothing
  };
  TOrderList unregistered;
  refused[2].bytes = Write(&unregistered);
  refused[2].expected = TPersistent::StaticClass();
  for (const Case& c : refused) {
    TStringStream in(c.bytes);
    try {
      CreateObjectFromNetStream(c.expected, nullptr, in);
      ADD_FAILURE();
    } catch (const ProcessErrorException& e) {
      EXPECT_EQ(e.Code, 335);
    }
  }
  TStyled st;
  st.Code = 4;
  TStringStream in(Write(&st));
  std::unique_ptr<TObject> styled = CreateObjectFromNetStream(TPersistent::StaticClass(), nullptr, in);
  ASSERT_NE(styled, nullptr);
  EXPECT_EQ(static_cast<TStyled*>(styled.get())->Code, 4);
  TStringStream nil(kNilBytes);
  EXPECT_EQ(CreateObjectFromNetStream(TBarList::StaticClass(), nullptr, nil), nullptr);
}

TEST(NetStreamReader, EveryTruncationRaisesAStreamError) {
  TOrderList orders;
  auto* o = static_cast<TOrder*>(orders.CreateItem(1));
  o->Subs->Add(2, 3, "x");
  static_cast<TLine*>(o->Lines->Add())->Qty = 1;
  TStyled s;
  s.Blob = "blob";
  s.Tags = {"t"};
  RegisterClasses({TBarPlus::StaticClass(), TBarTagged::StaticClass()});
  TBarList mixed;
  FillMixed(mixed);
  TOrderList intoOrders;
  TStyled intoStyled;
  TFoo intoFoo;
  TBar intoBar;
  TBarList intoMixed;
  const std::pair<std::string, TObject*> cases[] = {{Write(&orders), &intoOrders},
                                                    {Write(&s), &intoStyled},
                                                    {kFooBytes, &intoFoo},
                                                    {kBarBytes, &intoBar},
                                                    {Write(&mixed), &intoMixed}};
  for (const auto& [full, target] : cases) {
    for (size_t n = 0; n < full.size(); ++n)
      EXPECT_THROW(NetStringToObject(*target, full.substr(0, n)), EReadError) << n << " of " << full.size();
    EXPECT_TRUE(NetStringToObject(*target, full));
  }
  EXPECT_EQ(Write(&intoOrders), Write(&orders));
}

TEST(NetStreamReader, MalformedStreamsRaiseClearErrors) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"structure size beyond the end", StreamBytes({0x40, 0x42, 0x0F, 0, 4, 'T', 'F', 'o', 'o'}), "remain"},
      {"list end of another level", StreamBytes({0x09, 0, 0, 0, 4, 'T', 'F', 'o', 'o', 1, 'X', 0, 2, 2, 1}),
       "list end of level 2 where level 1"},
      {"huge long string",
       StreamBytes({0x0C, 0, 0, 0, 4, 'T', 'F', 'o', 'o', 4, 'N', 'a', 'm', 'e', 0, 1, 12, 0xFF, 0xFF, 0xFF, 0x7F}),
       "remain"},
  };
  for (const Case& c : cases) {
    TFoo foo;
    foo.Code = 1;
    try {
      NetStringToObject(foo, c.bytes);
      ADD_FAILURE() << c.what;
    } catch (const ENetStreamError& e) {
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.what << ": " << e.Message();
    }
    EXPECT_EQ(foo.Code, 1) << c.what;
  }
  // An item naming a class the structure has no list for.
  TBarList one;
  one.Add(1, 10);
  std::string named = Write(&one);
  const size_t firstItem = named.size() - 8;  // ident, list tag, two values, end tag
  ASSERT_EQ(named.substr(firstItem, 3), StreamBytes({2, 1, 1}));
  named.insert(firstItem, StreamBytes({7, 8, 'T', 'B', 'a', 'r', 'P', 'l', 'u', 's'}));
  TBarList into;
  try {
    NetStringToObject(into, named);
    ADD_FAILURE();
  } catch (const ENetStreamError& e) {
    EXPECT_NE(e.Message().find("no structure list for items of class TBarPlus"), std::string::npos) << e.Message();
  }
  // A value of the wrong kind is error 340 naming the property.
  TFoo foo;
  try {
    NetStringToObject(foo, StreamBytes({0x0A, 0, 0, 0, 4, 'T', 'F', 'o', 'o', 4, 'C', 'o', 'd', 'e', 0, 1, 6, 1, 'x'}));
    ADD_FAILURE();
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 340);
    EXPECT_NE(e.Message().find("Code"), std::string::npos);
  }
}

}  // namespace
}  // namespace vq::test
