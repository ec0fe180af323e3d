#include "domain/blobnames.h"

#include "domain/screenforms.h"
#include "domain/selectors.h"

namespace vq {

const std::vector<std::string>& WholeBlobNames(int32_t refNo) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> form{"Form"};
  return refNo == kSelectorsRefNo || refNo == kFormDetailsRefNo ? form : none;
}

}  // namespace vq
