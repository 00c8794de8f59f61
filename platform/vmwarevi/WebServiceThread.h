#pragma once

#include <memory>
#include <thread>

#include "platform/vmwarevi/RequestHandler.h"

namespace VmwareVI {

// A worker thread of the library and its request queue. Requests are queued on the activity loop and
// worked off in order by the worker, which hands its results back as posts to the loop, where they are
// applied to the entities. The thread stops and is joined when its last reference goes: the request at
// hand is finished (a blocking wait is cut short), the rest of the queue dropped, and results not yet
// applied are dropped too.
//
// Deterministic mode (tests): a thread made while it is on has no worker. Its requests run on the loop
// thread when asked, one per runNextRequest(), which applies their results before it returns; a blocking
// wait then returns at once with what is due.
class WebServiceThread : public Orb::Entity {
 public:
  using Ptr = Orb::Ptr<WebServiceThread>;

  ~WebServiceThread() override;

  RequestHandler::Ptr const& handler() const { return handler_; }

  // Loop thread: queues the request and returns at once. A request that the handler finds the same as one
  // still waiting is dropped; one that does not yield goes ahead of the waiting ones that do.
  void addWebServiceRequest(Orb::Ptr<WebServiceRequest const> const& request);
  // Drops the requests not yet taken up.
  void clearWebServiceRequests();
  // How many requests wait.
  std::size_t webServiceRequests() const;

  // When the worker last woke (took up a request, or ended a wait), on the activity clock's time base.
  double wakeUpTime() const;
  virtual void wakeUpTimeIs(double const& t);

  static void deterministicIs(bool on);
  static bool deterministic();
  // Deterministic threads: runs the next request; false when none waits.
  bool runNextRequest();
  // Runs requests of every deterministic thread, one per thread in turn, until none waits; returns how many.
  static std::size_t runAllRequests();

 protected:
  explicit WebServiceThread(RequestHandler::Ptr const& handler);

 private:
  struct Shared;
  class Waker;
  class ThreadWorker;
  class InlineWorker;
  static void work(std::shared_ptr<Shared> shared);

  RequestHandler::Ptr handler_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

class SoapThread : public WebServiceThread {
 public:
  using Ptr = Orb::Ptr<SoapThread>;
  explicit SoapThread(SoapRequestHandler::Ptr const& handler) : WebServiceThread(handler) {}
  char const* orbTypeName() const override { return "VmwareVI::SoapThread"; }
};

class RestThread : public WebServiceThread {
 public:
  using Ptr = Orb::Ptr<RestThread>;
  explicit RestThread(RestRequestHandler::Ptr const& handler) : WebServiceThread(handler) {}
  char const* orbTypeName() const override { return "VmwareVI::RestThread"; }
};

// A new thread serving the handler; it keeps the handler alive.
SoapThread::Ptr soapThreadFactory(SoapRequestHandler::Ptr const& handler);
RestThread::Ptr restThreadFactory(RestRequestHandler::Ptr const& handler);

}  // namespace VmwareVI
