#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/vmwarevi/Backend.h"

// Backends are chosen by the scheme of the URL ("sim:", "https:"); each backend library registers its
// schemes. Thread-safe: workers make their backends when they connect.
namespace VmwareVI {

template <class B>
using BackendFactory = std::function<Result<std::unique_ptr<B>>(std::string const& url, TlsSettings const& tls)>;

void backendFactoryIs(std::string const& scheme, BackendFactory<Backend> factory);
void vsBackendFactoryIs(std::string const& scheme, BackendFactory<VsBackend> factory);

// A backend for the URL, or the fault that says why there is none.
Result<std::unique_ptr<Backend>> newBackend(std::string const& url, TlsSettings const& tls);
Result<std::unique_ptr<VsBackend>> newVsBackend(std::string const& url, TlsSettings const& tls);

}  // namespace VmwareVI
