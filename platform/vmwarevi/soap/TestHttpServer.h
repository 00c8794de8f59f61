#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Tests only: a loopback HTTP server that answers each request with the next canned reply, keeps the
// connection open between requests and records what it received. Connections are served side by side.
// Every wait is bounded by `stop`.
namespace VmwareVI::Soap::SoapTest {

class TestHttpServer {
 public:
  struct Reply {
    std::string raw;                     // the answer as sent, status line included
    bool silent = false;                 // never answer
    bool close = false;                  // close the connection after the answer
    std::chrono::milliseconds drip{0};   // sends the answer a piece at a time, this far apart
    std::size_t piece = 1;               // bytes per piece
    std::chrono::milliseconds delay{0};  // silent this long before the answer
  };

  static Reply delayed(Reply reply, std::chrono::milliseconds delay) {
    reply.delay = delay;
    return reply;
  }

  static Reply dripped(Reply reply, std::chrono::milliseconds interval, std::size_t piece = 1) {
    reply.drip = interval;
    reply.piece = piece;
    return reply;
  }

  static Reply answer(int status, std::string const& contentType, std::string const& body,
                      std::string const& headers = "") {
    return {"HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + contentType +
                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers + "\r\n" + body,
            false, false};
  }

  explicit TestHttpServer(std::vector<Reply> replies) : replies_(std::move(replies)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }

  ~TestHttpServer() {
    stop_ = true;
    thread_.join();
    for (auto& t : served_) t.join();
    ::close(listener_);
  }

  std::string url(std::string const& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + "/sdk";
  }

  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int connections() const { return connections_; }

  // Whether `count` requests came within `timeout`.
  bool waitForRequests(std::size_t count, std::chrono::seconds timeout) const {
    std::unique_lock lock(mutex_);
    return received_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
  }

 private:
  // Waits until `fd` is readable or the server stops.
  bool readable(int fd) const {
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  static std::size_t contentLength(std::string const& head) {
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    auto const at = lower.find("content-length:");
    return at == std::string::npos ? 0 : std::stoul(lower.substr(at + 15));
  }

  // One request, or false when the client closed the connection.
  bool receive(int fd, std::string& request) {
    std::string data;
    char buffer[4096];
    for (;;) {
      auto const headEnd = data.find("\r\n\r\n");
      if (headEnd != std::string::npos && data.size() >= headEnd + 4 + contentLength(data.substr(0, headEnd))) {
        request = data;
        return true;
      }
      if (!readable(fd)) return false;
      ssize_t const n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Whether the whole answer went out.
  bool send(int fd, Reply const& reply) const {
    for (auto const end = std::chrono::steady_clock::now() + reply.delay; std::chrono::steady_clock::now() < end;) {
      if (stop_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (reply.drip.count() == 0)
      return ::send(fd, reply.raw.data(), reply.raw.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.raw.size());
    for (std::size_t at = 0; at < reply.raw.size(); at += reply.piece) {
      std::size_t const n = std::min(reply.piece, reply.raw.size() - at);
      if (stop_ || ::send(fd, reply.raw.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) return false;
      std::this_thread::sleep_for(reply.drip);
    }
    return true;
  }

  void serve(int fd) {
    std::string request;
    while (receive(fd, request)) {
      std::size_t index;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        index = requests_.size() - 1;
      }
      received_.notify_all();
      if (index >= replies_.size()) return;
      Reply const& reply = replies_[index];
      if (reply.silent) {  // until the client gives up
        char sink[256];
        while (readable(fd) && ::recv(fd, sink, sizeof sink, 0) > 0) {
        }
        return;
      }
      if (!send(fd, reply)) return;
      if (reply.close) return;
    }
  }

  void run() {
    while (readable(listener_)) {
      int const fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      ++connections_;
      served_.emplace_back([this, fd] {
        serve(fd);
        ::close(fd);
      });
    }
  }

  std::vector<Reply> const replies_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable received_;
  std::vector<std::string> requests_;
  std::thread thread_;
  std::list<std::thread> served_;  // the acceptor's only
};

// A SOAP answer's text around `body`, as vCenter writes it.
inline std::string soapEnvelope(std::string const& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
         "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body>" +
         body + "</soapenv:Body></soapenv:Envelope>";
}

// An HTTP 200 answer that carries it.
inline TestHttpServer::Reply soapReply(std::string const& body, std::string const& headers = "") {
  return TestHttpServer::answer(200, "text/xml; charset=utf-8", soapEnvelope(body), headers);
}

}  // namespace VmwareVI::Soap::SoapTest
