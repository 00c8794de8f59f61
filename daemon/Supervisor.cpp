/*
 * Starts with the state lock, then reads the record of slices with state and the configuration,
 * opens the CLI socket, and last passes the sessions to slices_. That member acts on processes
 * through the SliceHost methods here, which mostly forward to processes_; pings answered and
 * processes ended travel back to slices_. A CLI line is either answered here or given away
 * together with its connection. Reloads take the same apply step as the start.
 */
#include "daemon/Supervisor.h"

#include <jansson.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <iostream>

#include "daemon/ConfigReload.h"
#include "platform/cmdreq/CommandSocketPath.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/ledger/AtomicFile.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Printable.h"

namespace Host {

namespace {

constexpr std::string_view kSliceWord = "slice ";
constexpr std::string_view kDumpWord = "dump";
constexpr char const* kWithStateKey = "slicesWithState";

// The slices whose state file may hold outputs, as the last run left them; none when there is no record.
// A name that could not be a slice's is left out: it would name no process and no file of one.
std::set<std::string> readSlicesWithState(std::string const& path, SliceHost& host) {
  std::set<std::string> slices;
  if (path.empty()) return slices;
  // Read at the start, before this process writes it: a temporary left beside it is a killed run's.
  Ledger::fileTemporariesDel(path);
  // A missing or malformed file gives a null root, which the jansson calls below take as an empty
  // list, so a first run needs no case of its own.
  json_t* root = json_load_file(path.c_str(), 0, nullptr);
  json_t const* list = json_object_get(root, kWithStateKey);
  for (std::size_t i = 0; i < json_array_size(list); ++i) {
    char const* s = json_string_value(json_array_get(list, i));
    // An entry that is not a string, such as a number, has no string value and is skipped.
    if (!s) continue;
    if (std::string const fault = sliceNameFault(s); !fault.empty())
      host.note(path + ": left out the slice \"" + Orb::printable(s) + "\", whose name " + fault);
    else
      slices.insert(s);
  }
  // list and its strings are borrowed from root, so root is released only after the names have
  // been copied into the set.
  json_decref(root);
  return slices;
}

// Joins a session's connection settings into one text, handed to slices_ with the slice's name and
// enabled flag. A session without vShield adds nothing after the vCenter part, so gaining or
// losing vShield changes the text too.
std::string settingsOf(SessionConfig const& s) {
  VcenterConfig const& v = s.vcenter;
  std::string text = v.url + '\n' + v.username + '\n' + v.password + '\n' + (v.autoVlan ? "1" : "0") + '\n' +
                     v.allowedVlans + '\n' + v.caFile + '\n' + (v.insecureSkipVerify ? "1" : "0");
  if (s.vshield) text += '\n' + s.vshield->url + '\n' + s.vshield->username + '\n' + s.vshield->password;
  return text;
}

std::string serverPath(std::string const& socketPath) {
  if (!socketPath.empty()) return socketPath;
  // The default runtime directory belongs to root; under systemd it already exists.
  mkdir(Agent::kDefaultCommandSocketDir, 0755);
  return Agent::commandSocketPath();
}

}  // namespace

Supervisor::Supervisor(SupervisorOptions options)
    : options_(std::move(options)),
      stateLock_(stateLockIs(options_.statePath)),
      processes_(SliceCommand{options_.executable, options_.configPath, options_.statePath},
                 [this](int pid) { slices_.alive(pid); }),
      slices_(*this, readSlicesWithState(options_.statePath, *this)) {
  // Read before the socket is opened, so a bad configuration ends the start with no socket served
  // and no slice requested.
  HostConfig const config = readHostConfig(options_.configPath);
  try {
    server_ = std::make_unique<Agent::CommandServer>(serverPath(options_.socketPath));
  } catch (Orb::ErrnoException const& e) {
    // Only an address in use becomes BusyError, which main turns into its own exit status; other
    // socket errors pass on unchanged.
    if (e.errnoValue() == EADDRINUSE) throw BusyError(std::string(e.what()) + ": is another guestwatchd running?");
    throw;
  }
  server_->commandHandlerIs([this](int fd, std::string const& line) { return command(fd, line); });
  apply(config);
}

Supervisor::~Supervisor() = default;

std::string Supervisor::reload() {
  return configReloaded(options_.configPath, [this](HostConfig const& config) { apply(config); });
}

void Supervisor::apply(HostConfig const& config) {
  std::vector<SliceWanted> wanted;
  // Cleared on each apply, so a reload that disables every session leaves no default. With a
  // disabled, b and c enabled, the default is b: configuration order decides. Disabled sessions
  // are still passed on, marked as such.
  defaultSlice_.clear();
  for (auto const& s : config.sessions) {
    wanted.push_back({s.slice, s.enabled, settingsOf(s)});
    if (s.enabled && defaultSlice_.empty()) defaultSlice_ = s.slice;
  }
  slices_.slicesIs(wanted);
}

void Supervisor::processEnded(int pid, int waitStatus) {
  // The process's last words have to reach slices_ before the end itself is reported, so that the
  // cause is known when the end is handled.
  std::string const words = processes_.ended(pid);
  if (!words.empty()) slices_.causeIs(pid, words);
  slices_.processEnded(pid, waitStatus);
}

int Supervisor::start(std::string const& slice) { return processes_.start(slice); }

void Supervisor::signal(int pid, int signal) { ::kill(pid, signal); }

void Supervisor::ping(int pid) { processes_.ping(pid); }

void Supervisor::slicesWithStateIs(std::set<std::string> const& slices) {
  if (options_.statePath.empty()) return;
  json_t* list = json_array();
  for (auto const& s : slices) json_array_append_new(list, json_string(s.c_str()));
  // The "o" format takes over the reference to list, so releasing root below frees both.
  json_t* root = json_pack("{s:o}", kWithStateKey, list);
  char* text = json_dumps(root, JSON_INDENT(2));
  try {
    Ledger::fileWriteAtomically(options_.statePath, std::string(text) + "\n");
  } catch (std::exception const& e) {
    // A failed write is only noted: the slices keep running, and the record on disk may then be
    // out of date.
    note(std::string("cannot record the slices with state: ") + e.what());
  }
  free(text);
  json_decref(root);
}

void Supervisor::note(std::string const& line) { std::cerr << "guestwatchd: " << line << std::endl; }

// Returns the answer to send, or nullopt once the slice's process has the connection. "slice a
// show x" gives slice "a" and words "show x"; a line without the prefix goes whole to the default
// slice.
std::optional<std::string> Supervisor::command(int fd, std::string const& line) {
  std::string slice = defaultSlice_;
  std::string words = line;
  if (line.starts_with(kSliceWord)) {
    auto const end = line.find(' ', kSliceWord.size());
    // Without a second space, end is npos and the count is huge; substr cuts it at the end of the
    // line, so "slice a" gives "a" with empty words.
    slice = line.substr(kSliceWord.size(), end - kSliceWord.size());
    words = end == std::string::npos ? std::string() : line.substr(end + 1);
  } else if (line.find_first_not_of(' ', kDumpWord.size()) == std::string::npos && line.starts_with(kDumpWord)) {
    return slices_.dump();
  }
  if (slice.empty()) return "% No slice is enabled\n";
  if (!slices_.running(slice)) return "% Slice " + Orb::printable(slice) + " is not running\n";
  if (!processes_.handOver(slices_.pid(slice), fd, words))
    return "% Slice " + Orb::printable(slice) + " cannot take commands now\n";
  // The slice's process answers on its own copy of the connection.
  Agent::closeSocket(static_cast<Orb::U32>(fd));
  return std::nullopt;
}

}  // namespace Host
