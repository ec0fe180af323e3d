#include "netobjects.h"

#include "refs/streams/netwriter.h"

namespace vq::test {

VQ_BEGIN_CLASS(TFoo)
VQ_PROP(Code, &TFoo::Code, &TFoo::Code);
VQ_PROP(Name, &TFoo::Name, &TFoo::Name);
VQ_END_CLASS

VQ_BEGIN_CLASS(TFooV1)
VQ_PROP(Code, &TFooV1::Code, &TFooV1::Code);
VQ_END_CLASS

VQ_BEGIN_CLASS(TFooV3)
VQ_PROP(Extra, &TFooV3::Extra, &TFooV3::Extra);
VQ_PROP(Name, &TFooV3::Name, &TFooV3::Name);
VQ_PROP(Code, &TFooV3::Code, &TFooV3::Code);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBar)
VQ_PROP(Code, &TBar::Code, &TBar::Code);
VQ_PROP(Note, &TBar::Note, &TBar::Note);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBarPlus)
VQ_PROP(Extra, &TBarPlus::Extra, &TBarPlus::Extra);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBarTagged)
VQ_PROP(Tag, &TBarTagged::Tag, &TBarTagged::Tag);
VQ_PROP(Parts, &TBarTagged::Parts, nullptr);
VQ_END_CLASS

TBarTagged::TBarTagged(int32_t ident) : TBar(ident), Parts(new TBarList) {}
TBarTagged::~TBarTagged() { delete Parts; }

VQ_BEGIN_CLASS(TBarV1)
VQ_PROP(Code, &TBarV1::Code, &TBarV1::Code);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBarList)
VQ_PROP(Caption, &TBarList::Caption, &TBarList::Caption);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBarV1List)
VQ_PROP(Caption, &TBarV1List::Caption, &TBarV1List::Caption);
VQ_END_CLASS

VQ_BEGIN_CLASS(TLine)
VQ_PROP(Qty, &TLine::Qty, &TLine::Qty);
VQ_END_CLASS

VQ_BEGIN_CLASS(TOrder)
VQ_PROP(Name, &TOrder::Name, &TOrder::Name);
VQ_PROP(Subs, &TOrder::Subs, nullptr);
VQ_PROP(Lines, &TOrder::Lines, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TOrderList)
VQ_END_CLASS

VQ_BEGIN_CLASS(TFontObj)
VQ_PROP(Size, &TFontObj::Size, &TFontObj::Size);
VQ_PROP(Color, &TFontObj::Color, &TFontObj::Color);
VQ_END_CLASS

VQ_BEGIN_CLASS(TStyled)
VQ_PROP(Code, &TStyled::Code, &TStyled::Code);
VQ_PROP(CodeAlt, &TStyled::CodeAlt, &TStyled::CodeAlt);
VQ_PROP(Name, &TStyled::Name, &TStyled::Name);
VQ_PROP(Font, &TStyled::Font, nullptr);
VQ_PROP(Active, &TStyled::Active, &TStyled::Active);
VQ_PROP_T(When, TypeInfo_TDateTime(), &TStyled::When, &TStyled::When);
VQ_PROP(Ratio, &TStyled::Ratio, &TStyled::Ratio);
VQ_PROP(Big, &TStyled::Big, &TStyled::Big);
VQ_END_CLASS

VQ_BEGIN_CLASS(TLoose)
VQ_END_CLASS

VQ_BEGIN_CLASS(TKinds)
VQ_PROP(Code, &TKinds::Code, &TKinds::Code);
VQ_PROP(Big, &TKinds::Big, &TKinds::Big);
VQ_PROP(Name, &TKinds::Name, &TKinds::Name);
VQ_PROP(Font, &TKinds::Font, nullptr);
VQ_PROP(Ratio, &TKinds::Ratio, &TKinds::Ratio);
VQ_PROP_T(When, TypeInfo_TDateTime(), &TKinds::When, &TKinds::When);
VQ_PROP(Span, &TKinds::Span, &TKinds::Span);
VQ_PROP(Active, &TKinds::Active, &TKinds::Active);
VQ_PROP(Op, &TKinds::Op, &TKinds::Op);
VQ_PROP(Verdict, &TKinds::Verdict, &TKinds::Verdict);
VQ_PROP(Flip, &TKinds::Flip, &TKinds::Flip);
VQ_PROP(Hidden, &TKinds::Hidden, &TKinds::Hidden).Stored(false);
VQ_PROP(Loose, &TKinds::Loose, &TKinds::Loose);
VQ_PROP(Tail, &TKinds::Tail, &TKinds::Tail);
VQ_END_CLASS

VQ_BEGIN_CLASS(TKindsPlus)
VQ_PROP(Extra, &TKindsPlus::Extra, &TKindsPlus::Extra);
VQ_END_CLASS

VQ_BEGIN_CLASS(TKindsList)
VQ_END_CLASS

TKinds::TKinds(int32_t ident) : TIntegerID(ident), Font(new TFontObj) {}
TKinds::~TKinds() { delete Font; }

TKindsList::TKindsList() {
  ItemClass = TKinds::StaticClass();
  Duplicates = dupError;
}

TKinds* TKindsList::Add(int32_t ident, TClass cls) {
  return static_cast<TKinds*>(cls ? CreateItemOfClass(ident, cls) : CreateItem(ident));
}

TBarList::TBarList() {
  ItemClass = TBar::StaticClass();
  Duplicates = dupError;
}

TBar* TBarList::Add(int32_t ident, int32_t code, std::string note) {
  auto* b = static_cast<TBar*>(CreateItem(ident));
  b->Code = code;
  b->Note = std::move(note);
  return b;
}

bool TBarList::BeforeItemChange(TIdentItem*& item, int change) {
  return !(change == 0 && item && item->GetIdent() == RefuseIdent);
}

void TBarList::EndUpdate(TObject* updater, int32_t removedCount) {
  Removed = removedCount;
  ++EndUpdates;
  TSortCollection::EndUpdate(updater, removedCount);
}

void TBarList::ItemRead(TIdentItem* item, bool isNew, bool changed) {
  Reads.push_back(std::to_string(item->GetIdent()) + ":" + (isNew ? "new" : "old") + ":" +
                  (changed ? "changed" : "same"));
}

TBarV1List::TBarV1List() {
  ItemClass = TBarV1::StaticClass();
  Duplicates = dupError;
}

TOrder::TOrder(int32_t ident) : TIntegerID(ident), Subs(new TBarList), Lines(new TCollection(TLine::StaticClass())) {}

TOrder::~TOrder() {
  delete Subs;
  delete Lines;
}

TOrderList::TOrderList() {
  ItemClass = TOrder::StaticClass();
  Duplicates = dupError;
}

TStyled::TStyled() : Font(new TFontObj) {}
TStyled::~TStyled() { delete Font; }

void TStyled::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty("Data", MethodOf<&TStyled::ReadBlob>(this), MethodOf<&TStyled::WriteBlob>(this),
                             !Blob.empty());
  filer.DefineProperty("Tags", MethodOf<&TStyled::ReadTags>(this), MethodOf<&TStyled::WriteTags>(this), !Tags.empty());
}

void TStyled::ReadBlob(TStream& s) {
  Blob.resize(static_cast<size_t>(s.Size()));
  s.SetPosition(0);
  if (!Blob.empty()) s.ReadBuffer(Blob.data(), static_cast<int64_t>(Blob.size()));
}

void TStyled::WriteBlob(TStream& s) { s.WriteBuffer(Blob.data(), static_cast<int64_t>(Blob.size())); }

void TStyled::ReadTags(TReader& r) {
  Tags.clear();
  r.ReadListBegin();
  while (!r.EndOfList()) Tags.push_back(r.ReadString());
  r.ReadListEnd();
}

void TStyled::WriteTags(TWriter& w) {
  w.WriteListBegin();
  for (const std::string& t : Tags) w.WriteString(t);
  w.WriteListEnd();
}

}  // namespace vq::test
