#include "domain_fixture.h"

#include "domain/meta/reftables.h"

namespace vq {
namespace test {

TTestNamed* TTestNamedCollection::Add(int32_t ident, const std::string& name, int32_t code, TRecordStatus status,
                                      bool isNew) {
  auto* item = static_cast<TTestNamed*>(CreateItem(ident));
  item->SetFlag(TReferentItem::rfLoading, true);
  item->SetName(dynstr040(name));
  item->SetCode(code);
  item->SetStatus(status);
  item->SetFlag(TReferentItem::rfLoading, false);
  if (isNew) {
    item->SetFlag(TReferentItem::rfNew, true);
    item->SetEditState(true);
  }
  return item;
}

DomainFixture::DomainFixture() {
  CodeController().Clear();
  StartBaseReferenceManager(false, "STATION1");
}

DomainFixture::~DomainFixture() {
  StopBaseReferenceManager();
  CodeController().Clear();
}

TTestNamedCollection* DomainFixture::NewCollection(int32_t refNo, const std::string& name) {
  RefCollectionNames()[std::size_t(refNo)] = name;
  auto fresh = std::make_unique<TTestNamedCollection>();
  fresh->SetName(name);
  TTestNamedCollection* c = fresh.release();
  c->MarkLoaded();
  return c;
}

void DomainFixture::AddLinkOfThingsToTargets() {
  RefCollectionNames()[kRefLinksRefNo] = "REFLINKS";
  auto* links = new TRefLinks;
  links->SetName("REFLINKS");
  auto* link = static_cast<TRefLink*>(links->CreateItem(MakeRefLinkIdent(30, 0)));
  link->SetTableNames("LinkId");
  link->FLinkTable = 31;
  links->MarkLoaded();
}

VQ_BEGIN_CLASS(TTestNamed)
VQ_PROP(ExtCode, &Self::FExtCode, &Self::SetExtCode);
VQ_PROP(LinkId, &Self::LinkId, &Self::LinkId);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTestNamedCollection)
VQ_END_CLASS

}  // namespace test
}  // namespace vq
