/*
 * Reads, sets aside and writes the saved state: a small JSON file that names a records file beside
 * it and how many of its bytes count. Reading checks the JSON before opening the records, and
 * throws StateRefusal for what it cannot accept. Writing goes the other way round, records first
 * and the JSON after, so that the JSON never names bytes not yet written. The generation number in
 * a records file's name links both sides: it validates names read back, yields the next fresh name
 * and tells leftovers apart.
 */
#include "platform/ledger/StateFile.h"

#include <fcntl.h>
#include <jansson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/ledger/AtomicFile.h"
#include "platform/ledger/StateRefusal.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Fd.h"

namespace Ledger {

namespace {

constexpr char kVersionKey[] = "version";
constexpr char kEntitiesKey[] = "entities";
constexpr char kSliceKey[] = "slice";
constexpr char kDataKey[] = "data";
constexpr char kLengthKey[] = "length";
constexpr char kRootsKey[] = "roots";
// Both versions are read, but only kRecordsVersion is written.
constexpr json_int_t kNestedVersion = 1;
constexpr json_int_t kRecordsVersion = 2;

std::string fileName(std::string const& path) { return std::filesystem::path(path).filename().string(); }

// What the names of the records files of the state file at `path` begin with.
std::string dataPrefix(std::string const& path) { return "." + fileName(path) + "."; }

// The generation in the name of one of the records files of `path`; 0 for any other name.
std::uint64_t generationOf(std::string_view name, std::string const& path) {
  // For "state.json", ".state.json.12" gives 12, while ".state.json.012", ".state.json.refused"
  // and ".state.json.3.tmp.a1B2c3" give 0. Since only digits may follow the prefix, an accepted
  // name holds no slash and stays in the state file's folder.
  std::string const prefix = dataPrefix(path);
  if (!name.starts_with(prefix)) return 0;
  std::string_view const digits = name.substr(prefix.size());
  // At most 18 digits fit a 64-bit number, so stoull cannot overflow. Refusing a leading zero
  // gives each generation one spelling and keeps 0 free to mean "no".
  if (digits.empty() || digits.size() > 18 || digits[0] == '0' || digits.find_first_not_of("0123456789") != digits.npos)
    return 0;
  return std::stoull(std::string(digits));
}

std::string dataPathOf(std::string const& path, std::string const& data) {
  return (std::filesystem::path(path).parent_path() / data).string();
}

// The first `length` bytes of the file at `path` (npos: all of it), at most kMaxStateFileBytes; empty when there
// is no file. Opening does not wait, so a FIFO is refused rather than waited on. `what` names the file in a
// refusal, which sets the file aside only when `aside`.
std::optional<std::string> fileText(std::string const& path, std::string const& what, bool aside,
                                    std::size_t length = std::string::npos) {
  Orb::Fd const file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    // Only a missing file counts as no state; another failure to open is a refusal, so it is not
    // mistaken for a first start.
    if (errno == ENOENT) return std::nullopt;
    throw StateRefusal(what + "cannot read: " + std::strerror(errno));
  }
  struct stat status;
  // Asked of the open descriptor, so the answer concerns the very file that is read below.
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
    throw StateRefusal(what + "not a regular file", aside);
  auto const size = static_cast<std::size_t>(status.st_size);
  // The limit applies to the bytes wanted, so a long uncommitted tail does not by itself get a
  // records file refused.
  if (std::min(size, length) > kMaxStateFileBytes) throw StateRefusal(what + "larger than 256 MiB");
  std::string text(std::min(size, length), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t const n = ::read(file.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw StateRefusal(what + "cannot read: " + std::strerror(errno));
    // The file shrank after fstat; the text is then cut to what was really read.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  return text;
}

SavedState recordsState(std::string const& path, std::string const& slice, json_t const* state) {
  // A missing key gives null, which jansson's type checks treat as a mismatch, so absent and
  // wrongly typed values are refused alike.
  json_t const* writer = json_object_get(state, kSliceKey);
  if (!json_is_string(writer)) throw StateRefusal(std::string("no ") + quoted(kSliceKey) + " text");
  if (json_string_value(writer) != slice)
    throw StateRefusal("written for slice " + quoted(json_string_value(writer)) + ", not for slice " + quoted(slice));
  char const* data = json_string_value(json_object_get(state, kDataKey));
  // Checked before the name is made into a path, since it comes from the file's content.
  if (!data || !generationOf(data, path)) throw StateRefusal("names no records file of its own");
  // A negative length must be refused before the cast below, which would turn it into a huge one.
  json_t const* length = json_object_get(state, kLengthKey);
  if (!json_is_integer(length) || json_integer_value(length) < 0)
    throw StateRefusal(std::string("no ") + quoted(kLengthKey) + " of its records");
  json_t const* roots = json_object_get(state, kRootsKey);
  if (!json_is_object(roots)) throw StateRefusal(std::string("no ") + quoted(kRootsKey) + " object");
  auto const want = static_cast<std::uint64_t>(json_integer_value(length));
  std::string const what = std::string("its records file ") + data + ": ";
  // With a length of 8120, a file of 9000 bytes yields its first 8120, and one of 8000 is refused
  // below as too short.
  std::optional<std::string> const lines = fileText(dataPathOf(path, data), what, true, want);
  if (!lines) throw StateRefusal(what + "missing");
  if (lines->size() != want) throw StateRefusal(what + "shorter than its length");
  return SavedState{nestedEntities(*lines, roots), data, want};
}

}  // namespace

std::optional<SavedState> stateFileRead(std::string const& path, std::string const& slice) {
  std::optional<std::string> const text = fileText(path, "", false);
  if (!text) return std::nullopt;
  json_error_t error;
  // Parsed by length, as the text may contain zero bytes.
  Orb::JsonOwner const state(json_loadb(text->data(), text->size(), 0, &error));
  if (!state)
    throw StateRefusal("not JSON (line " + std::to_string(error.line) + ", column " + std::to_string(error.column) +
                       ": " + error.text + ")");
  json_t const* version = json_object_get(state.get(), kVersionKey);
  if (json_is_integer(version) && json_integer_value(version) == kRecordsVersion)
    return recordsState(path, slice, state.get());
  if (!json_is_integer(version) || json_integer_value(version) != kNestedVersion)
    throw StateRefusal("not a state file of version 1 or 2");
  json_t* entities = json_object_get(state.get(), kEntitiesKey);
  if (!json_is_object(entities)) throw StateRefusal(std::string("no ") + quoted(kEntitiesKey) + " object");
  // `entities` is only borrowed from `state`, which is freed on return, so the result takes a
  // reference of its own.
  return SavedState{Orb::JsonOwner(json_incref(entities)), "", 0};
}

std::string stateFileSetAside(std::string const& path) {
  // A file refused for its records names them; one refused before they were read may name anything.
  Orb::JsonOwner state;
  // The file may be refused again here, or not parse; `state` then stays null, the lookup below
  // finds no name, and only the state file is moved.
  try {
    if (std::optional<std::string> const text = fileText(path, "", true))
      state.reset(json_loadb(text->data(), text->size(), 0, nullptr));
  } catch (StateRefusal const&) {
  }
  char const* data = json_string_value(json_object_get(state.get(), kDataKey));
  // The name must pass the same test as in reading, or a damaged file could have an unrelated one
  // renamed.
  if (data && generationOf(data, path))
    std::rename(dataPathOf(path, data).c_str(), dataPathOf(path, dataPrefix(path) + "refused").c_str());
  std::string const keptAs = path + ".refused";
  // rename replaces an earlier refused file, so at most one is kept.
  std::rename(path.c_str(), keptAs.c_str());
  return keptAs;
}

StateFileWriter::StateFileWriter(std::string path, std::string slice)
    : path_(std::move(path)), slice_(std::move(slice)) {}

// After a version 1 file `data` is empty, which gives generation 0, so the next whole write
// creates generation 1.
void StateFileWriter::committedIs(std::string const& data, std::uint64_t length) {
  data_ = data;
  generation_ = generationOf(data, path_);
  length_ = length;
}

std::string StateFileWriter::dataPath(std::string const& data) const { return dataPathOf(path_, data); }

// With generation 3 committed, the lines go to generation 4, the state file is switched to it, and
// only then is 3 removed. A kill before the switch leaves the state file naming 3, still intact.
void StateFileWriter::wholeIs(std::string const& lines, RecordRoots const& roots) {
  std::string const data = dataPrefix(path_) + std::to_string(generation_ + 1);
  fileWriteAtomically(dataPath(data), lines);
  try {
    stateIs(data, lines.size(), roots);
  } catch (Orb::ErrnoException const&) {
    ::unlink(dataPath(data).c_str());
    throw;
  }
  // The state file names the new records now.
  if (!data_.empty()) ::unlink(dataPath(data_).c_str());
  // The members move on only after both files are written, so they describe the last write that
  // succeeded.
  data_ = data;
  ++generation_;
  length_ = lines.size();
}

// Needs a records file from `wholeIs` or `committedIs`. With 8120 bytes committed, 300 more are
// written from byte 8120 and the state file then says 8420. If either step throws, `length_` stays
// 8120 and the next append starts there again.
void StateFileWriter::appendedIs(std::string const& lines, RecordRoots const& roots) {
  fileWriteAt(dataPath(data_), length_, lines);
  stateIs(data_, length_ + lines.size(), roots);
  length_ += lines.size();
}

// Takes the new name and length as arguments, because the members still hold the old ones until
// this succeeds.
void StateFileWriter::stateIs(std::string const& data, std::uint64_t length, RecordRoots const& roots) const {
  Orb::JsonOwner const state(json_object());
  json_t* saved = json_object();
  // The `_new` setters take over the reference they are given, so `state` alone frees the whole
  // tree.
  for (auto const& [path, root] : roots)
    json_object_set_new(saved, path.c_str(),
                        json_pack("[Is]", static_cast<json_int_t>(root.id), root.typeName.c_str()));
  json_object_set_new(state.get(), kVersionKey, json_integer(kRecordsVersion));
  json_object_set_new(state.get(), kSliceKey, json_string(slice_.c_str()));
  json_object_set_new(state.get(), kDataKey, json_string(data.c_str()));
  json_object_set_new(state.get(), kLengthKey, json_integer(static_cast<json_int_t>(length)));
  json_object_set_new(state.get(), kRootsKey, saved);
  // json_dumps returns memory from malloc, hence the deleter. Sorted keys make equal content give
  // equal text.
  std::unique_ptr<char, decltype(&std::free)> const text(json_dumps(state.get(), JSON_INDENT(1) | JSON_SORT_KEYS),
                                                         &std::free);
  fileWriteAtomically(path_, std::string(text.get()) + "\n");
}

// Call `committedIs` first when a state file was read: while `data_` is empty, every generation
// counts as a leftover, including one the file names.
void StateFileWriter::leftoversDel() const {
  std::string const prefix = dataPrefix(path_);
  filesBesideDel(path_, [&](std::string const& name) {
    // The refused records file has no generation and no ".tmp." part, so it survives.
    if (generationOf(name, path_)) return name != data_;
    // A temporary of a records file.
    std::size_t const cut = name.find(".tmp.", prefix.size());
    // ".state.json.4.tmp.a1B2c3" splits into ".state.json.4", which has a generation, and a suffix
    // of the right length, so it goes.
    return cut != std::string::npos && generationOf(name.substr(0, cut), path_) &&
           temporaryOf(name, name.substr(0, cut));
  });
}

}  // namespace Ledger
