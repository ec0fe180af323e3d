#include "refs_fixture.h"

namespace vq::test {

VQ_BEGIN_CLASS(TTestItem)
VQ_PROP(Code, &TTestItem::Code, &TTestItem::Code);
VQ_PROP(Title, &TTestItem::Title, &TTestItem::Title);
VQ_PROP(Big, &TTestItem::Big, &TTestItem::Big);
VQ_PROP_T(When, TypeInfo_TDateTime(), &TTestItem::When, &TTestItem::When);
VQ_PROP(Rate, &TTestItem::Rate, &TTestItem::Rate);
VQ_PROP(Active, &TTestItem::Active, &TTestItem::Active);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTestChildItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TTestCollection)
VQ_END_CLASS

}  // namespace vq::test
