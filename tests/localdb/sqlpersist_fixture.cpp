#include "sqlpersist_fixture.h"

namespace vq::test {

VQ_BEGIN_CLASS(TSqlTestItem)
VQ_PROP(Code, &TSqlTestItem::Code, &TSqlTestItem::Code);
VQ_PROP(Big, &TSqlTestItem::Big, &TSqlTestItem::Big);
VQ_PROP_T(Price, VQ_TYPEINFO(TMoney), &TSqlTestItem::Price, &TSqlTestItem::Price);
VQ_PROP(Title, &TSqlTestItem::Title, &TSqlTestItem::Title);
VQ_PROP_T(Short, VQ_TYPEINFO(TSqlTestShort), &TSqlTestItem::Short, &TSqlTestItem::Short);
VQ_PROP_T(Wide, VQ_TYPEINFO(TSqlTestWide), &TSqlTestItem::Wide, &TSqlTestItem::Wide);
VQ_PROP_T(When, VQ_TYPEINFO(TDateTime), &TSqlTestItem::When, &TSqlTestItem::When);
VQ_PROP(Rate, &TSqlTestItem::Rate, &TSqlTestItem::Rate);
VQ_PROP(Kind, &TSqlTestItem::Kind, &TSqlTestItem::Kind);
VQ_PROP(Kinds, &TSqlTestItem::Kinds, &TSqlTestItem::Kinds);
VQ_PROP(Names, &TSqlTestItem::Names, nullptr);
VQ_PROP(Scratch, &TSqlTestItem::Scratch, &TSqlTestItem::Scratch).Stored(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TSqlTestCollection)
VQ_END_CLASS

VQ_BEGIN_CLASS(TStringsSaveLoad)
VQ_END_CLASS

}  // namespace vq::test
