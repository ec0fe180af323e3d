#include "rtl/filer.h"

namespace vq {

VQ_BEGIN_CLASS(TWriter)
VQ_END_CLASS

VQ_BEGIN_CLASS(TReader)
VQ_END_CLASS

}  // namespace vq
