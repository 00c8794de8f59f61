#pragma once

#include <functional>

#include "platform/vmwarevi/Backend.h"
#include "platform/vmwarevi/VmwareViRequests.h"

namespace VmwareVI {

// What a request's work gets from its worker thread.
class Worker : public Pause {
 public:
  // Hands a result to the activity loop, where it runs after the results posted before it. Results of a
  // thread that has been released are dropped.
  virtual void post(std::function<void()> apply) = 0;
  // Runs `read` on the activity loop, after the results posted before it, and waits until it has run:
  // how a job reads entities as they are when it is carried out. False, with `read` not run, when the
  // worker must stop first.
  virtual bool onLoop(std::function<void()> read) = 0;
  // Asks, from the worker thread and for as long as the caller keeps it, whether the worker must stop.
  virtual std::function<bool()> stopping() const = 0;

 protected:
  ~Worker() override = default;
};

// The work of one request, run on the worker thread: it may block, and it reaches entities only through
// the results it posts.
using Job = std::function<void(Worker&)>;

// Serves the requests of one worker thread (a handler is served by one thread at most).
class RequestHandler : public Orb::Entity {
 public:
  using Ptr = Orb::Ptr<RequestHandler>;
  using Entity::Entity;

  // Loop thread, when the request is queued: the work to do for it, with what it needs of the entities
  // read now. Empty when the handler does nothing with such a request.
  virtual Job jobFor(Orb::Ptr<WebServiceRequest const> const& request) = 0;
  // Loop thread: whether `added` can be dropped because `queued`, still waiting, does the same.
  virtual bool coalesces(WebServiceRequest const& queued, WebServiceRequest const& added) const;
  // Loop thread: whether the request, while it waits, lets requests queued after it that do not yield
  // go first. Requests that yield keep their order among themselves.
  virtual bool yields(WebServiceRequest const& request) const;
};

// The handler of a vCenter connection.
class SoapRequestHandler : public RequestHandler {
 public:
  using Ptr = Orb::Ptr<SoapRequestHandler>;
  using RequestHandler::RequestHandler;
};

// The handler of a vShield connection.
class RestRequestHandler : public RequestHandler {
 public:
  using Ptr = Orb::Ptr<RestRequestHandler>;
  using RequestHandler::RequestHandler;
};

}  // namespace VmwareVI
