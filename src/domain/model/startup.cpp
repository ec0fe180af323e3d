#include "domain/startup.h"

#include "core/errors.h"
#include "domain/access.h"
#include "domain/aliases.h"
#include "domain/availability.h"
#include "domain/classinfos.h"
#include "domain/codes.h"
#include "domain/codespaces.h"
#include "domain/domainclasses.h"
#include "domain/domaindialogs.h"
#include "domain/domainenums.h"
#include "domain/driverprops.h"
#include "domain/halls.h"
#include "domain/olapitems.h"
#include "domain/paramsecrets.h"
#include "domain/reftables.h"
#include "domain/stations.h"
#include "domain/versioncache.h"
#include "domain/workmodules.h"
#include "localdb/startup.h"
#include "refs/startup.h"

namespace vq {

void InitDomainModel() {
  InitReferenceModel();
  InitLocalDatabases();
  RegisterDomainClasses();
  InitReferenceTables();
  InitAccessChecks();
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
