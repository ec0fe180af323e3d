#include "domain/model/startup.h"

#include "core/system/errors.h"
#include "domain/halls/halls.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/domainenums.h"
#include "domain/meta/reftables.h"
#include "domain/model/codes.h"
#include "domain/model/codespaces.h"
#include "domain/model/domainclasses.h"
#include "domain/model/domaindialogs.h"
#include "domain/model/itemguids.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/availability.h"
#include "domain/staff/access.h"
#include "domain/staff/aliases.h"
#include "domain/stations/driverprops.h"
#include "domain/stations/paramsecrets.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "domain/sync/versioncache.h"
#include "localdb/base/startup.h"
#include "refs/items/startup.h"

namespace vq {

void InitDomainModel() {
  InitReferenceModel();
  InitLocalDatabases();
  RegisterDomainClasses();
  InitReferenceTables();
  InitAccessChecks();
  InstallNewItemGUIDRule();
  // What is secret is the domain's to say in every program, so a program
  // never stores or hands out a password in clear for want of the rule.
  InstallParamSecrets();
  InitClassInfos();
  RegisterDomainEnumerations();
  StartHallUnit();
  StartCashStationUnit();
  // A second start (tests restart the model) registers the code spaces anew.
  CodeController().Clear();
  RegisterCodeSpaces();
  RegisterCheckedProperties();
  RegisterOlapCubePropEnumerator();
  RegisterDeviceDriverPropEnumerator();
  InitUsageFilter();
  // The collection-data cache always exists, as the stations' versions need it.
  InstallVQ7CollectionDatasCache();
}

void InstallUnattendedAnswers() {
  ConfirmYesNoHook.Set([](const std::string& question) {
    WriteToLog(0, "Answered No without a user: " + question);
    return false;
  });
  InformationBoxHook.Set([](const std::string& text) { WriteToLog(0, "Notice: " + text); });
}

}  // namespace vq
