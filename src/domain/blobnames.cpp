#include "domain/blobnames.h"

#include "domain/olapitems.h"
#include "domain/screenforms.h"
#include "domain/selectors.h"

namespace vq {

const std::vector<std::string>& WholeBlobNames(int32_t refNo) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> form{"Form"};
  static const std::vector<std::string> layout{"Layout"};
  static const std::vector<std::string> data{"Data"};
  switch (refNo) {
    case kSelectorsRefNo:
    case kFormDetailsRefNo:
      return form;
    case kOlapReportsRefNo:
      return layout;
    case kOlapCubeStatusesRefNo:
      return data;
    default:
      return none;
  }
}

}  // namespace vq
