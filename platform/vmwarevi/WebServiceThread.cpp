/*
 * Queued requests become jobs that run one at a time, on a std::thread of their own or, in
 * deterministic mode, on the caller's thread. A job reaches the activity loop through the Worker
 * it is given: ThreadWorker posts results and reads to the loop and blocks where it must,
 * InlineWorker does the same work in place. The loop side and the worker meet in Shared, where one
 * condition variable serves every wait, so each change wakes all waiters and each checks its own
 * condition. Callbacks posted to the loop hold Shared weakly and check `live`, so they do nothing
 * once the thread object is gone.
 */
#include "platform/vmwarevi/WebServiceThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/orb/Make.h"

namespace VmwareVI {

namespace {

// The handler's answer on yielding is kept here, so a later insertion finds its place without
// asking about each waiting request again.
struct Entry {
  Orb::Ptr<WebServiceRequest const> request;
  Job job;
  bool yields = false;
};

// Looked at when a thread is constructed; switching it later leaves existing threads as they were
// made.
std::atomic<bool> deterministicMode{false};

// The deterministic threads, oldest first. Loop thread only.
std::vector<WebServiceThread*>& deterministicThreads() {
  // Never freed, so a thread object destroyed during static destruction can still take itself off
  // the list.
  static std::vector<WebServiceThread*>* const threads = new std::vector<WebServiceThread*>;
  return *threads;
}

}  // namespace

// What the thread object and its worker share. The worker holds it while it runs.
struct WebServiceThread::Shared {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Entry> queue;
  // Atomic because the function from stopping() reads it without the mutex. Setting it under the
  // mutex keeps a waiter from missing it between testing its condition and falling asleep.
  std::atomic<bool> stopping{false};  // set under the mutex
  // Waits and reads are numbered, not flagged: a late wake-up for wait 3 sets `woken` to 3 and
  // does not end wait 4.
  Orb::U64 sleeps = 0;                // waits begun
  Orb::U64 woken = 0;                 // the latest wait whose time the loop's clock reached
  Orb::U64 asked = 0;                 // reads handed to the loop
  Orb::U64 read = 0;                  // the latest of them that has run
  std::atomic<double> wakeUpTime{0.0};
  // Loop thread only.
  bool live = true;
  Orb::Ptr<Waker> waker;
};

// Ends a worker's wait when the activity clock reaches its time. Made and armed on the loop thread.
class WebServiceThread::Waker : public Orb::Clock::NotifieeConst {
 public:
  // Shared owns the waker, so a strong pointer back would keep both alive for good.
  explicit Waker(std::weak_ptr<Shared> shared)
      : NotifieeConst(Orb::activityManager()->config()->clock()), shared_(std::move(shared)) {}

  void armFor(double t, Orb::U64 sleep) {
    // The number is set before the time, so a notification for the new time cannot report the
    // earlier wait.
    sleep_ = sleep;
    timeMinIs(t);
  }

  void onTime() override {
    auto const s = shared_.lock();
    if (!s) return;
    std::lock_guard lock(s->mutex);
    s->woken = std::max(s->woken, sleep_);
    s->cv.notify_all();
  }

 private:
  std::weak_ptr<Shared> shared_;
  Orb::U64 sleep_ = 0;
};

class WebServiceThread::ThreadWorker : public Worker {
 public:
  explicit ThreadWorker(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  void post(std::function<void()> apply) override {
    Orb::activityManager()->post([weak = std::weak_ptr(shared_), apply = std::move(apply)] {
      auto const s = weak.lock();
      if (s && s->live) apply();
    });
  }

  // Blocks the worker until the loop has run `read`. False means that stopping came first and the
  // read's results must not be used.
  bool onLoop(std::function<void()> read) override {
    Orb::U64 ask;
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->stopping) return false;
      ask = ++shared_->asked;
    }
    // Held by both sides: a read left behind by a stopping worker finds it still there.
    auto const done = std::make_shared<std::function<void()>>(std::move(read));
    Orb::activityManager()->post([weak = std::weak_ptr(shared_), done, ask] {
      auto const s = weak.lock();
      if (!s || !s->live) return;
      (*done)();
      // Locked only after the read has run: a read that queues or counts requests on this thread
      // would otherwise deadlock on the mutex.
      std::lock_guard lock(s->mutex);
      s->read = std::max(s->read, ask);
      s->cv.notify_all();
    });
    std::unique_lock lock(shared_->mutex);
    shared_->cv.wait(lock, [&] { return shared_->stopping || shared_->read >= ask; });
    // Stopping may arrive together with the answer; a read that has run still counts as done.
    return shared_->read >= ask;
  }

  std::function<bool()> stopping() const override {
    return [weak = std::weak_ptr(shared_)] {
      auto const s = weak.lock();
      return !s || s->stopping;
    };
  }

  bool sleepUntil(double t) override {
    Orb::U64 sleep;
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->stopping) return false;
      sleep = ++shared_->sleeps;
    }
    // A time already reached needs no trip through the loop; the wait counts as ended at once.
    if (Orb::now() < t) {
      Orb::activityManager()->post([weak = std::weak_ptr(shared_), t, sleep] {
        auto const s = weak.lock();
        if (!s || !s->live) return;
        if (!s->waker) s->waker = Orb::Ptr<Waker>(new Waker(weak));
        s->waker->armFor(t, sleep);
      });
      std::unique_lock lock(shared_->mutex);
      shared_->cv.wait(lock, [&] { return shared_->stopping || shared_->woken >= sleep; });
      if (shared_->stopping) return false;
    }
    shared_->wakeUpTime.store(Orb::now());
    return true;
  }

 private:
  std::shared_ptr<Shared> shared_;
};

class WebServiceThread::InlineWorker : public Worker {
 public:
  void post(std::function<void()> apply) override { results.push_back(std::move(apply)); }
  // On the loop thread already: the results so far are applied first.
  bool onLoop(std::function<void()> read) override {
    applyResults();
    read();
    return true;
  }
  std::function<bool()> stopping() const override {
    return [] { return false; };
  }
  // Never waits: a time still ahead gives false, the same answer a real worker gives when it is
  // stopped.
  bool sleepUntil(double t) override { return Orb::now() >= t; }

  void applyResults() {
    for (std::size_t i = 0; i < results.size(); ++i) results[i]();
    // Cleared so that results applied before an onLoop() read are not applied again when the job
    // ends.
    results.clear();
  }

  std::vector<std::function<void()>> results;
};

// The shared state is complete before the worker starts, since work() uses it from its first step.
WebServiceThread::WebServiceThread(RequestHandler::Ptr const& handler)
    : Entity(Orb::validPtr(handler)->name()), handler_(handler), shared_(std::make_shared<Shared>()) {
  shared_->wakeUpTime.store(Orb::now());
  if (deterministic())
    deterministicThreads().push_back(this);
  else
    worker_ = std::thread(work, shared_);
}

WebServiceThread::~WebServiceThread() {
  std::erase(deterministicThreads(), this);
  // The order matters: `live` silences callbacks still in the loop's queue, `stopping` and the
  // notify end any wait, and only then can the join return. The waker goes after that, on the loop
  // thread where it was made.
  shared_->live = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->cv.notify_all();
  if (worker_.joinable()) worker_.join();
  shared_->waker = nullptr;
  // The requests left are dropped here, on the loop thread.
  std::deque<Entry> left;
  // `left` is declared before the lock and so destroyed after it: requests and jobs are released
  // with the mutex free.
  std::lock_guard lock(shared_->mutex);
  left.swap(shared_->queue);
}

void WebServiceThread::work(std::shared_ptr<Shared> shared) {
  for (;;) {
    Entry entry;
    {
      std::unique_lock lock(shared->mutex);
      shared->cv.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
      // Tested before the queue, so requests still waiting at a stop are not started.
      if (shared->stopping) return;
      entry = std::move(shared->queue.front());
      shared->queue.pop_front();
    }
    shared->wakeUpTime.store(Orb::now());
    ThreadWorker worker(shared);
    entry.job(worker);
  }
}

void WebServiceThread::addWebServiceRequest(Orb::Ptr<WebServiceRequest const> const& request) {
  Orb::validPtr(request);
  Job job = handler_->jobFor(request);
  if (!job) return;
  {
    std::lock_guard lock(shared_->mutex);
    auto& queue = shared_->queue;
    // Only waiting requests are compared. One already taken up has left the queue, so an equal
    // request arriving meanwhile is queued.
    for (auto const& queued : queue)
      if (handler_->coalesces(*queued.request, *request)) return;
    bool const yields = handler_->yields(*request);
    // With A and a yielding B waiting, a C that does not yield goes in between: A, C, B. Among
    // requests of the same sort the order of arrival is kept.
    auto const at =
        yields ? queue.end() : std::find_if(queue.begin(), queue.end(), [](Entry const& e) { return e.yields; });
    queue.insert(at, Entry{request, std::move(job), yields});
  }
  shared_->cv.notify_all();
}

void WebServiceThread::clearWebServiceRequests() {
  std::deque<Entry> dropped;
  std::lock_guard lock(shared_->mutex);
  dropped.swap(shared_->queue);
}

std::size_t WebServiceThread::webServiceRequests() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->queue.size();
}

double WebServiceThread::wakeUpTime() const { return shared_->wakeUpTime.load(); }

void WebServiceThread::wakeUpTimeIs(double const& t) { shared_->wakeUpTime.store(t); }

void WebServiceThread::deterministicIs(bool on) { deterministicMode.store(on); }

bool WebServiceThread::deterministic() { return deterministicMode.load(); }

bool WebServiceThread::runNextRequest() {
  Entry entry;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->queue.empty()) return false;
    entry = std::move(shared_->queue.front());
    shared_->queue.pop_front();
  }
  // A result may drop the last other reference to this thread.
  Ptr const self(this);
  shared_->wakeUpTime.store(Orb::now());
  InlineWorker worker;
  entry.job(worker);
  worker.applyResults();
  return true;
}

std::size_t WebServiceThread::runAllRequests() {
  std::size_t ran = 0;
  for (bool more = true; more;) {
    more = false;
    auto const& threads = deterministicThreads();
    // The size is read anew each time because a result may make or drop threads. If a removal
    // shifts a thread past its turn, the next round reaches it. With two and one requests waiting,
    // the rounds run two, one and none, and the result is 3.
    for (std::size_t i = 0; i < threads.size(); ++i) {
      Ptr const t(threads[i]);
      if (t->runNextRequest()) {
        ++ran;
        more = true;
      }
    }
  }
  return ran;
}

SoapThread::Ptr soapThreadFactory(SoapRequestHandler::Ptr const& handler) { return Orb::make<SoapThread>(handler); }

RestThread::Ptr restThreadFactory(RestRequestHandler::Ptr const& handler) { return Orb::make<RestThread>(handler); }

}  // namespace VmwareVI
