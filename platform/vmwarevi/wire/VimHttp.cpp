/*
 * Runs one HTTP exchange at a time on a libcurl easy handle driven through a multi handle, while
 * the caller's reader pulls the body as it arrives. The request methods set their options and go
 * through perform, which resets the state of the exchange, gives the reader a Transfer and turns
 * the outcome into an answer or an error. Reading steps the transfer until onBody has queued
 * bytes; onBody pauses it when too much lies unread, and a later step resumes it. The callbacks
 * leave flags that tell perform why a transfer was stopped. Cookies stay on the easy handle
 * between exchanges.
 */
#include "platform/vmwarevi/wire/VimHttp.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace VmwareVI {

namespace {

using SList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// libcurl copies each string but not the list, so the returned owner must live until the transfer
// is over. A failed append returns null and leaves the old list alive, which is why the result
// goes into `grown` first and the old list is freed before the throw.
SList headerList(std::initializer_list<std::string> headers) {
  curl_slist* list = nullptr;
  for (auto const& h : headers) {
    curl_slist* grown = curl_slist_append(list, h.c_str());
    if (!grown) {
      curl_slist_free_all(list);
      throw std::bad_alloc();
    }
    list = grown;
  }
  return SList(list, &curl_slist_free_all);
}

// Sorts libcurl's own codes only. A transfer that a callback stopped falls to `transport` here,
// and perform then puts the real reason in its place from the flags.
VimError::Kind kindOf(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return VimError::Kind::cannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return VimError::Kind::timeOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CLIENTCERT:
      return VimError::Kind::tlsFailure;
    default:
      return VimError::Kind::transport;
  }
}

VimError cancelledError() {
  VimError error;
  error.kind = VimError::Kind::cancelled;
  error.message = "cancelled";
  return error;
}

}  // namespace

// The body of the transfer in progress as it arrives: reading runs the transfer until bytes are there.
class VimHttp::Transfer : public ByteSource {
 public:
  // Adding the handle sends nothing yet; the first step does. The destructor takes it off again,
  // also when the reader throws, because an easy handle must be detached before it can be added
  // for the next exchange.
  explicit Transfer(VimHttp& http) : http_(http) {
    if (curl_multi_add_handle(http_.multi_, http_.curl_) != CURLM_OK) throw std::bad_alloc();
  }
  ~Transfer() { curl_multi_remove_handle(http_.multi_, http_.curl_); }
  Transfer(Transfer const&) = delete;
  Transfer& operator=(Transfer const&) = delete;

  // Returns 0 once the transfer is over and the queue is empty. A broken transfer therefore looks
  // to the reader like the end of the body, and only the code from finish() tells the two apart.
  std::size_t read(char* out, std::size_t size) override {
    while (http_.pending_.size() == 0 && !done_) step();
    return http_.pending_.read(out, size);
  }

  // Runs the transfer to its end, dropping what was not read, so that the connection can serve the next.
  CURLcode finish() {
    // Draining through read() also lifts a pause that the reader left behind. A reader that stops
    // early still waits for the rest of the answer.
    char sink[16384];
    while (read(sink, sizeof sink) > 0) {
    }
    return result_;
  }

 private:
  void step() {
    serverClocksOn();  // the reader's time
    // onProgress only raises the flag; the question is asked here, outside libcurl's callback. A
    // yes restarts the silence clock, which grants the server one more full stall limit.
    if (std::exchange(http_.askStillThere_, false)) {
      if (http_.stillThere_())
        http_.lastByte_ = std::chrono::steady_clock::now();
      else
        http_.stalled_ = true;  // the progress callback ends the transfer
    }
    if (http_.paused_) {
      // Cleared before the call because resuming can run onBody at once, and that may set the flag
      // again. Clearing it afterwards would lose the new pause, and nothing would resume the
      // transfer.
      http_.paused_ = false;
      // Hands over what libcurl kept back, which may pause the transfer again.
      CURLcode const resumed = curl_easy_pause(http_.curl_, CURLPAUSE_CONT);
      serverClocksOn();
      if (resumed != CURLE_OK) {
        done_ = true;
        result_ = resumed;
      }
      // Bytes handed over by the resume go to the reader before the network is touched again.
      if (done_ || http_.pending_.size() > 0) return;
    }
    int running = 0;
    if (curl_multi_perform(http_.multi_, &running) != CURLM_OK) {
      done_ = true;
      result_ = CURLE_RECV_ERROR;
      return;
    }
    // There is a single transfer on the multi handle, so none running means this one has ended.
    // Its result arrives as a message, and bytes still queued are read out before read() reports
    // the end.
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(http_.multi_, &left))
        if (message->msg == CURLMSG_DONE) result_ = message->data.result;
      done_ = true;
      return;
    }
    // The progress callback runs with every perform: the wait is short, so stalls and stops are seen.
    if (http_.pending_.size() == 0) curl_multi_poll(http_.multi_, nullptr, 0, 250, nullptr);
    // Time spent in perform and poll counts as the server's, so it is marked as accounted for
    // without moving the clocks.
    accounted_ = std::chrono::steady_clock::now();
  }

  // The server's silence and speed are measured over the time spent on the network only: the time since the
  // last turn there (the reader's, libcurl's handing over what it kept back) moves their clocks on.
  void serverClocksOn() {
    // Say the last byte came at 10 s, the network turn ended at 12 s and the reader came back at
    // 42 s. The clock moves on by 30 s to 40 s, so the silence is still 2 s and a slow reader is
    // not taken for a stalled server.
    auto const now = std::chrono::steady_clock::now();
    http_.lastByte_ += now - accounted_;
    http_.spanStart_ += now - accounted_;
    accounted_ = now;
  }

  VimHttp& http_;
  std::chrono::steady_clock::time_point accounted_ = std::chrono::steady_clock::now();
  bool done_ = false;
  // Stands as the result if the transfer ends without a completion message.
  CURLcode result_ = CURLE_GOT_NOTHING;
};

// The handles and their options last for the life of the object; an exchange changes only its own.
// The global setup runs once for all instances, guarded against several threads creating clients
// together.
VimHttp::VimHttp(VimHttpConfig config) : config_(std::move(config)) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  curl_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!curl_ || !multi_) throw std::bad_alloc();
  // Keeps libcurl from using signals for its time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");  // in-memory cookie engine
  curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl_, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, 128L * 1024);
  curl_easy_setopt(curl_, CURLOPT_USERAGENT, "GuestWatch");
  // Only connecting is limited by libcurl itself; silence and slowness while receiving are judged
  // in onProgress.
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, config_.connectTimeoutSeconds);
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, config_.skipTlsVerification ? 0L : 1L);
  // 2 demands that the certificate names the host in the URL, beyond the check of its issuer
  // above.
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, config_.skipTlsVerification ? 0L : 2L);
  if (!config_.caFile.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, config_.caFile.c_str());
  // A plain http URL then fails as an unsupported protocol, which kindOf reports as cannotConnect.
  if (config_.httpsOnly) curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "https");
  // A redirect is an answer like any other: following it would take the credentials along.
  curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &VimHttp::onHeader);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &VimHttp::onBody);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  // libcurl's own low-speed limit averages over several seconds (what was sent counts too), so a stall
  // is measured here: the time since the last byte arrived.
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &VimHttp::onProgress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
}

VimHttp::~VimHttp() {
  curl_easy_cleanup(curl_);
  curl_multi_cleanup(multi_);
}

// Drops the cookies only; open connections and the basic credentials stay.
void VimHttp::sessionClear() { curl_easy_setopt(curl_, CURLOPT_COOKIELIST, "ALL"); }

// Clears its own cookies first, so that it ends with just those of `other`. It reads the other's
// easy handle, which must not be in use on another thread meanwhile. The list from getinfo belongs
// to the caller and is freed here.
void VimHttp::sessionFrom(VimHttp const& other) {
  curl_slist* cookies = nullptr;
  curl_easy_getinfo(other.curl_, CURLINFO_COOKIELIST, &cookies);
  sessionClear();
  for (curl_slist* c = cookies; c; c = c->next) curl_easy_setopt(curl_, CURLOPT_COOKIELIST, c->data);
  curl_slist_free_all(cookies);
}

// libcurl copies both strings, and they stay on the handle for every later request.
void VimHttp::basicAuthIs(std::string const& username, std::string const& password) {
  curl_easy_setopt(curl_, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  curl_easy_setopt(curl_, CURLOPT_USERNAME, username.c_str());
  curl_easy_setopt(curl_, CURLOPT_PASSWORD, password.c_str());
}

// libcurl calls this once for each header line, without a terminating null. Any return value other
// than the full length would abort the transfer.
std::size_t VimHttp::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto* http = static_cast<VimHttp*>(self);
  std::string_view line(data, size * count);
  // Headers count as received bytes in onProgress, so a server still sending them is not silent.
  http->headerBytes_ += line.size();
  // The last status line counts: an interim "100 Continue" has one too.
  if (line.starts_with("HTTP/")) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    http->statusLine_ = line.substr(0, kStartBytes);
  }
  return size * count;
}

std::size_t VimHttp::onBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto* http = static_cast<VimHttp*>(self);
  std::size_t const n = size * count;
  // Checked before anything is counted, so bytes that come a second time after a pause are counted
  // once. The queue can pass the limit by the last piece accepted.
  if (http->pending_.size() >= kUnreadBytes) {
    http->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;  // libcurl keeps these bytes and hands them over again
  }
  // An answer of exactly the maximum passes: with a limit of 1000 and 900 bytes taken, 100 more
  // are accepted and 101 are refused.
  if (http->bodyBytes_ + n > http->config_.maxAnswerBytes) {
    http->tooLarge_ = true;
    return 0;  // makes libcurl stop the transfer
  }
  http->bodyBytes_ += n;
  // Keeps the first bytes of the body apart from the queue, since reading the queue drops them.
  if (http->start_.size() < kStartBytes) http->start_.append(data, std::min(n, kStartBytes - http->start_.size()));
  http->pending_.append(data, n);
  http->mostUnread_ = std::max(http->mostUnread_, http->pending_.size());
  return n;
}

// Any return other than 0 makes libcurl abort the transfer. Each reason leaves its flag set first,
// because the abort code alone would not tell them apart.
int VimHttp::onProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* http = static_cast<VimHttp*>(self);
  auto const now = std::chrono::steady_clock::now();
  if (http->cancelled_) return 1;
  // The caller's condition is asked at most four times a second, however often libcurl calls.
  if (http->stopWhen_ && now - http->lastStopCheck_ >= std::chrono::milliseconds(250)) {
    http->lastStopCheck_ = now;
    if (http->stopWhen_()) {
      http->stopped_ = true;
      return 1;
    }
  }
  curl_off_t const got = received + static_cast<curl_off_t>(http->headerBytes_);
  if (got != http->received_) {
    // Speed is measured from the first byte on, so the time a server takes before it answers
    // counts only as silence.
    if (http->received_ == 0) http->spanStart_ = now;  // the answer begins
    http->received_ = got;
    http->lastByte_ = now;
  } else if (now - http->lastByte_ > http->stallLimit_ && http->stillThere_ && !http->stalled_) {
    // The transfer goes on until step() has asked; only a no sets `stalled_`, and the next call
    // here then ends it.
    http->askStillThere_ = true;
  } else if (now - http->lastByte_ > http->stallLimit_) {
    http->stalled_ = true;
  }
  if (http->stalled_) return 1;  // makes libcurl stop the transfer
  // A server that sends a byte now and then is no better than a silent one.
  if (http->received_ > 0 && now - http->spanStart_ >= http->speedSpan_) {
    // Each span is judged on its own growth: with a span of 60 s, at least 60 times
    // kLeastBytesPerSecond must have come since the last one began. A fast start does not make up
    // for a later trickle.
    if (http->received_ - http->spanBytes_ < kLeastBytesPerSecond * http->speedSpan_.count()) {
      http->dripping_ = true;
      return 1;
    }
    http->spanStart_ = now;
    http->spanBytes_ = http->received_;
  }
  return 0;
}

VimResult<HttpAnswer> VimHttp::postSoap(std::string const& url, std::string_view envelope,
                                        std::string const& soapAction, long serverWaitSeconds, BodyReader const& read) {
  // The bare "Expect:" removes the header libcurl may add to a larger POST, which would hold the
  // body back until the server agrees to it.
  SList headers =
      headerList({"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"" + soapAction + "\"", "Expect:"});
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl_, CURLOPT_POST, 1L);
  // libcurl keeps the pointer and does not copy, so the envelope must stay alive until perform
  // returns. The explicit size is needed because a string_view need not end in a null.
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, envelope.data());
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
  auto result = perform(url, serverWaitSeconds, read);
  // The handle must let go of the list before it is freed on return.
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
  return result;
}

VimResult<HttpAnswer> VimHttp::get(std::string const& url, BodyReader const& read,
                                   std::initializer_list<std::string> headers) {
  SList list = headerList(headers);
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list.get());
  // Switches the handle back from the POST that an earlier exchange may have set.
  curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  auto result = perform(url, 0, read);
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
  return result;
}

VimResult<HttpAnswer> VimHttp::perform(std::string const& url, long serverWaitSeconds, BodyReader const& read) {
  // The flag is not reset below, so a cancelled client refuses its later exchanges without
  // touching the network.
  if (cancelled_) return cancelledError();
  char errorText[CURL_ERROR_SIZE] = "";
  pending_ = AnswerBody();
  start_.clear();
  statusLine_.clear();
  bodyBytes_ = mostUnread_ = 0;
  paused_ = false;
  tooLarge_ = stalled_ = dripping_ = stopped_ = askStillThere_ = false;
  received_ = spanBytes_ = 0;
  headerBytes_ = 0;
  lastByte_ = lastStopCheck_ = spanStart_ = std::chrono::steady_clock::now();
  // The time the server may hold a request on purpose is added to the allowed silence: 60 s to
  // receive and a wait of 300 s give 360 s.
  stallLimit_ = std::chrono::seconds(config_.receiveTimeoutSeconds + serverWaitSeconds);
  // At least one second, so that a receive time-out of 0 does not leave an empty span to measure
  // speed over.
  speedSpan_ = std::chrono::seconds(std::max(config_.receiveTimeoutSeconds, 1L));
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorText);
  CURLcode code;
  {
    // The block detaches the handle before the error buffer, a local array, is taken off it.
    Transfer transfer(*this);
    read(transfer);
    code = transfer.finish();
  }
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
  pending_ = AnswerBody();
  if (code != CURLE_OK) {
    // Comes before the other reasons, so a cancelled exchange is reported as such whatever code
    // libcurl gave.
    if (cancelled_ || stopped_) return cancelledError();
    VimError error;
    error.kind = kindOf(code);
    error.message = errorText[0] ? errorText : curl_easy_strerror(code);
    // The flags replace the kind and text derived from the code, which would only say that a
    // callback stopped the transfer.
    if (tooLarge_) {
      error.kind = VimError::Kind::answerTooLarge;
      error.message = "answer larger than " + std::to_string(config_.maxAnswerBytes) + " bytes";
    } else if (stalled_) {
      error.kind = VimError::Kind::timeOut;
      error.message = "nothing received for " + std::to_string(stallLimit_.count()) + " s";
    } else if (dripping_) {
      error.kind = VimError::Kind::timeOut;
      error.message = "less than " + std::to_string(kLeastBytesPerSecond * speedSpan_.count()) + " bytes in " +
                      std::to_string(speedSpan_.count()) + " s";
    }
    return error;
  }
  HttpAnswer answer;
  // A completed transfer is an answer whatever its HTTP status; a 500 comes back here as a value,
  // with the status for the caller to judge.
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.bodyBytes = bodyBytes_;
  answer.mostUnread = mostUnread_;
  answer.start = std::move(start_);
  answer.statusLine = std::move(statusLine_);
  return answer;
}

}  // namespace VmwareVI
