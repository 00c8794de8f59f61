#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <list>
#include <stdexcept>
#include <string>
#include <thread>

// Tests only: a loopback TCP front of a server that passes its bytes through (TLS and all) until it is
// told to drip: from then on, on the connections already open, the server's bytes reach the client one at
// a time, a second apart, while the client's still reach the server at once; new connections pass. Every
// wait is bounded by the front's end.
namespace EndToEnd {

class SpoilingFront {
 public:
  // In front of "https://127.0.0.1:PORT/..." (the server's URL).
  explicit SpoilingFront(std::string const& serverUrl) : serverUrl_(serverUrl) {
    auto const authority = serverUrl.find("//") + 2;
    auto const colon = serverUrl.find(':', authority);
    serverPort_ = std::stoi(serverUrl.substr(colon + 1));
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept(); });
  }
  ~SpoilingFront() {
    stop_ = true;
    acceptor_.join();
    for (auto& t : pipes_) t.join();
    ::close(listener_);
  }
  SpoilingFront(SpoilingFront const&) = delete;
  SpoilingFront& operator=(SpoilingFront const&) = delete;

  // The server's URL with the front's port.
  std::string url() const {
    auto const authority = serverUrl_.find("//") + 2;
    auto const colon = serverUrl_.find(':', authority);
    auto const path = serverUrl_.find('/', colon);
    return serverUrl_.substr(0, colon + 1) + std::to_string(port_) + serverUrl_.substr(path);
  }
  // On: the connections open now drip.
  void dripIs(bool on) { dripBelow_ = on ? accepted_.load() : 0; }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
  }

  void accept() {
    pollfd p{listener_, POLLIN, 0};
    while (!stop_) {
      if (::poll(&p, 1, 50) <= 0) continue;
      int const client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      int const server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address = loopback(serverPort_);
      if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        if (server >= 0) ::close(server);
        continue;
      }
      pipes_.emplace_back([this, client, server, index = accepted_++] { pipe(client, server, index); });
    }
  }

  // Until either side closes or the front ends.
  void pipe(int client, int server, int index) {
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    std::string toClient;
    auto nextDrip = std::chrono::steady_clock::now();
    char buffer[16384];
    for (bool open = true; open && !stop_;) {
      int const ready = ::poll(p, 2, 20);
      if (ready > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t const n = ::recv(client, buffer, sizeof buffer, 0);
        open = n > 0 && ::send(server, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
      }
      if (open && ready > 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t const n = ::recv(server, buffer, sizeof buffer, 0);
        open = n > 0;
        if (open) toClient.append(buffer, static_cast<std::size_t>(n));
      }
      // What the client may have now: everything, or a byte a second.
      std::size_t due = toClient.size();
      if (index < dripBelow_) {
        due = 0;
        if (!toClient.empty() && std::chrono::steady_clock::now() >= nextDrip) {
          due = 1;
          nextDrip = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        }
      }
      if (due > 0) {
        open = open && ::send(client, toClient.data(), due, MSG_NOSIGNAL) == static_cast<ssize_t>(due);
        toClient.erase(0, due);
      }
    }
    ::close(client);
    ::close(server);
  }

  std::string const serverUrl_;
  int serverPort_ = 0;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> dripBelow_{0};  // the connections that drip
  std::thread acceptor_;
  std::list<std::thread> pipes_;  // the acceptor's only
};

}  // namespace EndToEnd
