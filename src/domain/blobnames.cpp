#include "domain/blobnames.h"

#include "domain/screenforms.h"
#include "domain/selectors.h"
#include "domain/smallcolls.h"

namespace vq {

const std::vector<std::string>& WholeBlobNames(int32_t refNo) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> form{"Form"};
  static const std::vector<std::string> scheme{"configScheme"};
  static const std::vector<std::string> rawXml{"configRAWXML"};
  if (refNo == kLinkedSystemsTypesRefNo) return scheme;
  if (refNo == kLinkedSystemsConfsRefNo) return rawXml;
  return refNo == kSelectorsRefNo || refNo == kFormDetailsRefNo ? form : none;
}

}  // namespace vq
