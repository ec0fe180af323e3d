// vq7-xmlq DATABASE: answers one XML query (root VQ7Query) read from standard
// input over the collections of a references database (the vq7.sqlite of a
// reference server's data folder), and writes the answer document to
// standard output. The database is read as the reference server reads it.
#include <iostream>
#include <iterator>
#include <string>

#include "common/refsdatabase.h"
#include "http/xmlexec.h"
#include "http/xmlrefcmds.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "rtl/sysutils.h"

namespace {

constexpr const char* kStationName = "VQ7XMLQ";

int Run(const std::string& database) {
  const vq::tools::TReferencesDatabase references(database, "vq7-xmlq", kStationName);
  vq::RegisterXMLReadingCommands();
  const std::string request((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::cout << vq::CreateXMLExecutor()->ProcessRequest(nullptr, request, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  if (argc != 2) {
    std::cerr << "usage: vq7-xmlq DATABASE < request.xml\n";
    return 2;
  }
  vq::TTask0Scope task0;
  try {
    return Run(argv[1]);
  } catch (const vq::Exception& e) {
    std::cerr << "vq7-xmlq: " << e.ClassName() << ": " << e.Message() << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "vq7-xmlq: " << e.what() << std::endl;
  }
  return 1;
}
