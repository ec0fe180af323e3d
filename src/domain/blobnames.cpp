#include "domain/blobnames.h"

#include "domain/screenforms.h"
#include "domain/selectors.h"
#include "domain/smallcolls.h"

namespace vq {

const std::vector<std::string>& WholeBlobNames(int32_t refNo) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> form{"Form"};
  // A plug-in's schema and its configurations' values.
  static const std::vector<std::string> scheme{"configScheme"}, config{"configRAWXML"};
  if (refNo == kLinkedSystemsTypesRefNo) return scheme;
  if (refNo == kLinkedSystemsConfsRefNo) return config;
  return refNo == kSelectorsRefNo || refNo == kFormDetailsRefNo ? form : none;
}

}  // namespace vq
