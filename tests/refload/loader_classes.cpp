#include "loader_classes.h"

#include "rtl/object.h"

namespace vq::test {

void RegisterLoaderTestClasses() {
  RegisterClasses({TLoaderNode::StaticClass(), TLoaderLeaf::StaticClass(), TLoaderCounting::StaticClass()});
}

VQ_BEGIN_CLASS(TLoaderNode)
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_END_CLASS

VQ_BEGIN_CLASS(TLoaderLeaf)
VQ_PROP(Node, &Self::FNode, &Self::FNode);
VQ_PROP(Secret, &Self::FSecret, &Self::FSecret);
VQ_END_CLASS

VQ_BEGIN_CLASS(TLoaderCounting)
VQ_END_CLASS

}  // namespace vq::test
