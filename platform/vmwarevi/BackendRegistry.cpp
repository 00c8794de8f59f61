/*
 * Keeps one process-wide table of factories for each kind of backend, keyed by URL scheme, and
 * makes backends from it. The public functions only pick the table by type; the template behind
 * them stores and looks up under its lock. A scheme must be registered before a URL that uses it
 * is opened, otherwise the caller gets an unreachable fault.
 */
#include "platform/vmwarevi/BackendRegistry.h"

#include <map>
#include <mutex>

#include "platform/vmwarevi/Url.h"

namespace VmwareVI {

namespace {

template <class B>
class Registry {
 public:
  void factoryIs(std::string const& scheme, BackendFactory<B> factory) {
    std::lock_guard lock(mutex_);
    // Registering a scheme again replaces its earlier factory.
    factories_[scheme] = std::move(factory);
  }

  Result<std::unique_ptr<B>> make(std::string const& url, TlsSettings const& tls) {
    // Copied out under the lock and called after its release, so a slow factory does not hold up
    // other workers.
    BackendFactory<B> factory;
    {
      std::lock_guard lock(mutex_);
      auto it = factories_.find(urlScheme(url));
      if (it != factories_.end()) factory = it->second;
    }
    if (!factory) return Fault{Fault::Kind::unreachable, "Connect", "No backend for the URL " + urlForDisplay(url)};
    return factory(url, tls);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, BackendFactory<B>> factories_;
};

template <class B>
Registry<B>& registry() {
  // Made on first use and never deleted, so it works during static initialisation and still stands
  // while statics are destroyed.
  static Registry<B>* const r = new Registry<B>;
  return *r;
}

}  // namespace

void backendFactoryIs(std::string const& scheme, BackendFactory<Backend> factory) {
  registry<Backend>().factoryIs(scheme, std::move(factory));
}

void vsBackendFactoryIs(std::string const& scheme, BackendFactory<VsBackend> factory) {
  registry<VsBackend>().factoryIs(scheme, std::move(factory));
}

Result<std::unique_ptr<Backend>> newBackend(std::string const& url, TlsSettings const& tls) {
  return registry<Backend>().make(url, tls);
}

Result<std::unique_ptr<VsBackend>> newVsBackend(std::string const& url, TlsSettings const& tls) {
  return registry<VsBackend>().make(url, tls);
}

}  // namespace VmwareVI
