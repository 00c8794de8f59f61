// soapbench: the figures of scripts/bench-soap.sh.
//   soapbench properties          the managed types and property paths the inventory filter asks for
//   soapbench parse FILE          CPU seconds of a bare libxml2 parse of FILE (reader walk and SAX)
//   soapbench agent URL USER      the library on a real loop and worker thread: connect to initialSync
//                                 (password from SOAPBENCH_PASSWORD; SOAPBENCH_INSECURE=1 skips TLS checks)
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/orb/ActivityManager.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "platform/vmwarevi/soap/SoapBackend.h"
#include "platform/vmwarevi/soap/VimProperties.h"

namespace {

using namespace VmwareVI;

// Adds user and system time, for the whole process (RUSAGE_SELF) or just the calling thread
// (RUSAGE_THREAD). The figure grows from the start of the process or thread, so callers take the
// difference of two readings.
double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  auto const seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// The second field of statm counts resident pages, which the page size turns into KiB: 2560 pages
// of 4096 bytes are 2560 * 4 = 10240. If the file cannot be read the result is 0.
long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Linux gives ru_maxrss in KiB. It is the highest value since the process began, so it never falls
// back after a peak.
long peakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

int properties() {
  for (auto const& p : Soap::inventoryProperties()) std::cout << p.managedType << " " << p.path << "\n";
  return 0;
}

// The median of three runs of `f`, in CPU seconds.
template <class F>
double medianCpu(F f) {
  // The middle of the sorted runs is taken so that one disturbed run does not count: 0.9, 0.5 and
  // 0.6 give 0.6.
  double runs[3];
  for (double& r : runs) {
    double const start = cpuSeconds(RUSAGE_SELF);
    f();
    r = cpuSeconds(RUSAGE_SELF) - start;
  }
  std::sort(std::begin(runs), std::end(runs));
  return runs[1];
}

// Loads the whole file before any timing starts, so reading the disk does not enter the CPU
// figures.
int parse(char const* file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string const text = buffer.str();
  xmlInitParser();
  long nodes = 0;
  bool ok = true;
  // Each run starts `nodes` again at 0, so the printed count is that of one walk and not the sum
  // of three. `ok` carries over, and one failed run makes the exit code 1.
  double const readerSeconds = medianCpu([&] {
    xmlTextReaderPtr reader = xmlReaderForMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_COMPACT);
    int rc;
    // The reader returns 1 for each node, 0 at the end of the document and -1 on an error, so only
    // a final 0 counts as a good parse. End tags are nodes too.
    for (nodes = 0; (rc = xmlTextReaderRead(reader)) == 1;) ++nodes;
    xmlFreeTextReader(reader);
    ok = ok && rc == 0;
  });
  double const saxSeconds = medianCpu([&] {
    // With every callback null the parser checks the text and reports nothing, which leaves the
    // cost of parsing alone. The magic number marks the handler as the SAX2 form.
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    ok = ok && xmlSAXUserParseMemory(&sax, nullptr, text.data(), int(text.size())) == 0;
  });
  std::cout << "bytes " << text.size() << "\nnodes " << nodes << "\nreader_cpu_s " << readerSeconds << "\nsax_cpu_s "
            << saxSeconds << "\n";
  return ok ? 0 : 1;
}

int agent(std::string const& url, std::string const& user) {
  char const* password = std::getenv("SOAPBENCH_PASSWORD");
  char const* insecure = std::getenv("SOAPBENCH_INSECURE");
  Soap::registerBackends();
  auto* loop = Orb::activityManager();
  VI::Ptr const vi(new VI("vi"));
  auto const session = sessionStatusFactory("UpdateSessionStatus");
  auto const soap = soapStatusFactory("UpdateSoapStatus");
  ViConfig::Ptr const config(new ViConfig("viConfig"));
  config->urlIs(url);
  config->usernameIs(user);
  config->passwordIs(password ? password : "");
  config->insecureSkipVerifyIs(insecure && std::string(insecure) == "1");
  auto const sm = vmwareVISmFactory(soap, session, "UpdateThread", config, vi, false);
  auto const thread = soapThreadFactory(sm);
  // Setup work still queued on the loop runs now, so that its memory belongs to the idle figure
  // and not to the inventory.
  loop->runUntilIdle();
  long const idle = residentKiB();

  double const cpuStart = cpuSeconds(RUSAGE_SELF);
  // This thread runs the loop, so its own CPU time is the loop's share. What the process used
  // beyond it is printed as the worker's.
  double const loopCpuStart = cpuSeconds(RUSAGE_THREAD);
  auto const start = std::chrono::steady_clock::now();
  thread->addWebServiceRequest(connectRequestFactory("ConnectRequest"));
  auto const limit = start + std::chrono::minutes(15);
  // Ends at the sync, at the first SOAP fault or after 15 minutes, whichever comes first.
  while (!vi->initialSync() && std::chrono::steady_clock::now() < limit) {
    loop->runOnce(0.01);
    if (soap->faults() > 0) break;
  }
  double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double const cpu = cpuSeconds(RUSAGE_SELF) - cpuStart;
  double const loopCpu = cpuSeconds(RUSAGE_THREAD) - loopCpuStart;
  if (!vi->initialSync()) {
    std::cerr << "soapbench: no initialSync: " << soap->lastFault() << "\n";
    return 1;
  }
  long const synced = residentKiB();
  // Counting at least one VM keeps the division below defined for an empty inventory. Growth of
  // 50000 KiB with 1000 VMs prints as 50 KiB per VM.
  double const vms = double(std::max<std::size_t>(vi->vms(), 1));
  // Steady state: after the first update check that follows.
  thread->addWebServiceRequest(checkForUpdatesRequestFactory("CheckForUpdatesRequest"));
  // `limit` still counts from the connect, so both waits share the same 15 minutes.
  while (!vi->initialWaitForUpdate() && std::chrono::steady_clock::now() < limit && soap->faults() == 0)
    loop->runOnce(0.01);
  long const steady = residentKiB();
  std::cout << "hosts " << vi->esxHosts() << "\nvms " << vi->vms() << "\nconnect_to_initial_sync_s " << seconds
            << "\ncpu_s " << cpu << "\nloop_cpu_s " << loopCpu << "\nworker_cpu_s " << cpu - loopCpu
            << "\nidle_rss_kib " << idle << "\nsynced_rss_kib " << synced << "\npeak_rss_kib " << peakKiB()
            << "\nsteady_rss_kib " << steady << "\nkib_per_vm " << double(synced - idle) / vms << "\nsteady_kib_per_vm "
            << double(steady - idle) / vms << "\n";
  return 0;
}

}  // namespace

// Exits with 0 on success, 1 when a run failed and 2 when the mode or its argument count does not
// match.
int main(int argc, char** argv) {
  std::string const mode = argc > 1 ? argv[1] : "";
  if (mode == "properties" && argc == 2) return properties();
  if (mode == "parse" && argc == 3) return parse(argv[2]);
  if (mode == "agent" && argc == 4) {
    int const rc = agent(argv[2], argv[3]);
    // _exit runs no destructors and flushes no streams, so the figures would be lost without this.
    std::cout.flush();
    _exit(rc);  // the worker thread may still wait on the server
  }
  std::cerr << "usage: soapbench properties | parse FILE | agent URL USER\n";
  return 2;
}
