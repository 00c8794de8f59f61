// vCenter's SOAP answers, read as the client reads them and carried on to what the backend makes of them.
// An input is the method's name on its first line, then the answer's body. Any body gives the value or
// an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vmwarevi/soap/DvPorts.h"
#include "platform/vmwarevi/soap/InventoryState.h"
#include "platform/vmwarevi/soap/Neighbours.h"
#include "platform/vmwarevi/soap/VimAnswer.h"

namespace {

using namespace VmwareVI;
using namespace VmwareVI::Soap;

// Reads the body as a T and passes it to `use` only when readAnswer reports no error, since its
// result is true on failure. T can't be deduced from a lambda, so callers name it.
template <class T>
void decoded(AnswerBody& body, std::string_view method, std::function<void(T const&)> const& use = nullptr) {
  T value{};
  if (!readAnswer(body, method, value) && use) use(value);
}

// Takes the streamed path: each object goes into the state as it is read, not into a list first.
void updates(AnswerBody& body, std::string_view method) {
  InventoryState state;
  StreamedUpdateSet streamed{{}, [&](ObjectUpdate&& object) { state.apply(std::move(object)); }};
  // An error can come after some objects were applied; that partial state is dropped unread.
  if (readAnswer(body, method, streamed)) return;
  state.inventory();
  state.takeChanges();
}

// Ties a method name to the reader for its answer; the name is also passed on to readAnswer.
struct Reader {
  std::string_view method;
  std::function<void(AnswerBody&, std::string_view)> read;
};

Reader const kReaders[] = {
    {"RetrieveServiceContent", [](AnswerBody& b, std::string_view m) { decoded<ServiceContent>(b, m); }},
    {"Login", [](AnswerBody& b, std::string_view m) { decoded<UserSession>(b, m); }},
    {"CurrentTime", [](AnswerBody& b, std::string_view m) { decoded<std::string>(b, m); }},
    {"Logout", [](AnswerBody& b, std::string_view m) { decoded<std::string>(b, m); }},
    {"PostEvent", [](AnswerBody& b, std::string_view m) { decoded<std::string>(b, m); }},
    {"CreateContainerView", [](AnswerBody& b, std::string_view m) { decoded<MoRef>(b, m); }},
    {"CreateFilter", [](AnswerBody& b, std::string_view m) { decoded<MoRef>(b, m); }},
    {"WaitForUpdatesEx", updates},
    {"QueryNetworkHint",
     [](AnswerBody& b, std::string_view m) {
       decoded<std::vector<PhysicalNicHint>>(b, m, [](auto const& hints) { hostHints("host-1", hints); });
     }},
    {"FetchDVPorts",
     [](AnswerBody& b, std::string_view m) {
       decoded<std::vector<DistributedVirtualPort>>(b, m, [](auto const& ports) {
         std::vector<std::string> asked;
         // Asking for the very keys the answer holds, repeats included, lets the input's own ports
         // reach the counters code.
         for (auto const& p : ports) asked.push_back(p.key);
         dvPortCounters(ports, asked);
       });
     }},
    {"QueryEvents", [](AnswerBody& b, std::string_view m) { decoded<std::vector<LoggedEvent>>(b, m); }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view const input(reinterpret_cast<char const*>(data), size);
  auto const newline = input.find('\n');
  // Without a newline there is no method name, so nothing is read.
  if (newline == std::string_view::npos) return 0;
  // "Login\n<a/>" has its newline at 5: the method is "Login" and the body starts at 6. A newline
  // at the very end gives an empty body.
  std::string_view const method = input.substr(0, newline);
  for (Reader const& r : kReaders) {
    // The match is exact, so an unknown name, or "Login\r", runs no reader.
    if (r.method != method) continue;
    AnswerBody body(input.substr(newline + 1));
    r.read(body, method);
  }
  return 0;
}
