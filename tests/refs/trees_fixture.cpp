#include "trees_fixture.h"

namespace vq::test {

VQ_BEGIN_CLASS(TTreeNode)
VQ_PROP(PARENT, &TTreeNode::GetParent, &TTreeNode::SetParent);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCopyNode)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCopyTree)
VQ_END_CLASS

VQ_BEGIN_CLASS(TTreeLeaf)
VQ_PROP(PARENT, &TTreeLeaf::GetParent, &TTreeLeaf::SetParent);
VQ_END_CLASS

VQ_BEGIN_CLASS(TFieldLeaf)
VQ_PROP(PARENT, &TFieldLeaf::Parent, &TFieldLeaf::Parent);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPrioItem)
VQ_PROP(Priority, &TPrioItem::Priority, &TPrioItem::Priority);
VQ_PROP(Group, &TPrioItem::Group, &TPrioItem::Group);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTreeClassifier)
VQ_END_CLASS

VQ_BEGIN_CLASS(TLeafCollection)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPrioCollection)
VQ_END_CLASS

}  // namespace vq::test
