#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/vmwarevi/wire/AnswerBody.h"
#include "platform/vmwarevi/wire/VimError.h"

// HTTPS transport of the vSphere and vShield clients: one libcurl handle, so the connection stays open
// between calls and a server's session cookie (vSphere's vmware_soap_session) goes back with every request.
// An answer's body is handed to its reader while it arrives, so that only a little of it is ever held.
// Nothing of a request (credentials, headers) is traced. One thread at a time.
namespace VmwareVI {

struct VimHttpConfig {
  long connectTimeoutSeconds = 20;
  // A call fails when no byte arrives for this long (plus the time the server is asked to wait), or when,
  // once its answer has begun, less than VimHttp::kLeastBytesPerSecond a second arrive over this long: a
  // server that is still sending is alive however long its answer, one that drips is not. The time the reader
  // takes over what has arrived counts for neither.
  long receiveTimeoutSeconds = 60;
  // Off by default; whoever turns it on says so in the log.
  bool skipTlsVerification = false;
  // PEM file of the certificate authorities to trust; empty: the system store.
  std::string caFile;
  // Bigger answers fail with answerTooLarge.
  std::size_t maxAnswerBytes = std::size_t{1} << 30;
  // Refuses any URL but https, so that credentials never go in the clear.
  bool httpsOnly = false;
};

struct HttpAnswer {
  long status = 0;
  std::string statusLine;  // e.g. "HTTP/1.1 404 Not Found"
  std::size_t bodyBytes = 0;
  std::string start;           // the first bytes of the body, for messages
  std::size_t mostUnread = 0;  // the most bytes that arrived and waited for the reader at once
};

// Reads an answer's body while it arrives; what it leaves unread is dropped.
using BodyReader = std::function<void(ByteSource& body)>;

class VimHttp {
 public:
  // How many bytes of an answer HttpAnswer::start keeps.
  static constexpr std::size_t kStartBytes = 4096;
  // The transfer pauses while this much waits for the reader: a compressed answer is inflated only as
  // fast as it is read.
  static constexpr std::size_t kUnreadBytes = std::size_t{1} << 20;
  // The slowest answer that still counts as one being sent.
  static constexpr curl_off_t kLeastBytesPerSecond = 1024;

  explicit VimHttp(VimHttpConfig config);
  ~VimHttp();
  VimHttp(VimHttp const&) = delete;
  VimHttp& operator=(VimHttp const&) = delete;

  // POSTs a SOAP envelope. `serverWaitSeconds`: how long the server may legitimately stay silent.
  // Any HTTP status is an answer here; only transfer failures are errors, and they win over whatever
  // the reader made of the bytes that came.
  VimResult<HttpAnswer> postSoap(std::string const& url, std::string_view envelope, std::string const& soapAction,
                                 long serverWaitSeconds, BodyReader const& read);
  // A plain GET with these extra header lines ("Accept: application/xml").
  VimResult<HttpAnswer> get(std::string const& url, BodyReader const& read,
                            std::initializer_list<std::string> headers = {});

  // Every later request carries these credentials with HTTP Basic authentication, unasked.
  void basicAuthIs(std::string const& username, std::string const& password);

  // Forgets the session cookie.
  void sessionClear();
  // Takes the session cookie of `other`: a second connection in the same session.
  void sessionFrom(VimHttp const& other);
  // From any thread: the transfer in progress stops within about a second, and every later one fails
  // at once, with `cancelled`.
  void cancel() { cancelled_ = true; }
  // Asked a few times a second during transfers (on the calling thread); once it answers true, the
  // transfer in progress fails with `cancelled`. Empty: never.
  void stopWhenIs(std::function<bool()> stop) { stopWhen_ = std::move(stop); }
  // Asked (on the calling thread, between reads) each time the server has been silent past the call's
  // limit: true, the server is there and busy, lets the call wait another limit. Empty: silence fails.
  void stillThereIs(std::function<bool()> ask) { stillThere_ = std::move(ask); }

 private:
  class Transfer;
  VimResult<HttpAnswer> perform(std::string const& url, long serverWaitSeconds, BodyReader const& read);
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
  static int onProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t);

  VimHttpConfig config_;
  CURL* curl_;
  CURLM* multi_;
  // The transfer in progress.
  AnswerBody pending_;  // arrived, not yet read
  std::string start_;
  std::string statusLine_;
  std::size_t bodyBytes_ = 0;
  std::size_t mostUnread_ = 0;
  bool paused_ = false;
  bool tooLarge_ = false;
  bool stalled_ = false;
  bool dripping_ = false;
  bool askStillThere_ = false;  // the server has been silent past the limit: ask between reads
  bool stopped_ = false;
  std::atomic<bool> cancelled_{false};
  std::function<bool()> stopWhen_;
  std::function<bool()> stillThere_;
  curl_off_t received_ = 0;  // header and body bytes
  std::size_t headerBytes_ = 0;
  std::chrono::steady_clock::time_point lastByte_;
  std::chrono::steady_clock::time_point lastStopCheck_;
  std::chrono::seconds stallLimit_{0};
  // The span over which the answer's speed is measured, from its first byte on.
  std::chrono::seconds speedSpan_{0};
  std::chrono::steady_clock::time_point spanStart_;
  curl_off_t spanBytes_ = 0;
};

}  // namespace VmwareVI
