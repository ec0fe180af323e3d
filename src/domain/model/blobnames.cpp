#include "domain/model/blobnames.h"

#include "domain/halls/halls.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/smallcolls.h"

namespace vq {

const std::vector<std::string>& WholeBlobNames(int32_t refNo) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> form{"Form"};
  static const std::vector<std::string> layout{"Layout"};
  static const std::vector<std::string> data{"Data"};
  static const std::vector<std::string> maket{"Maket"};
  // A plug-in's schema and its configurations' values.
  static const std::vector<std::string> scheme{"configScheme"}, config{"configRAWXML"};
  // A hall plan's map text and its packed background, kept by the hall-plan designer.
  // A cube's query and script, kept by its SQL editors, and the structure its build leaves.
  static const std::vector<std::string> cubeSQL{"SQLQuery", "SQLScript", "struct"};
  static const std::vector<std::string> hallPlan{THallPlan::kDFMBlob, THallPlan::kImageBlobs[0]};
  switch (refNo) {
    case kHallPlansRefNo:
      return hallPlan;
    case kSelectorsRefNo:
    case kFormDetailsRefNo:
      return form;
    case kOlapReportsRefNo:
      return layout;
    case kOlapCubesRefNo:
      return cubeSQL;
    case kMaketsRefNo:
      return maket;
    case kOlapCubeStatusesRefNo:
      return data;
    case kLinkedSystemsTypesRefNo:
      return scheme;
    case kLinkedSystemsConfsRefNo:
      return config;
    default:
      return none;
  }
}

}  // namespace vq
