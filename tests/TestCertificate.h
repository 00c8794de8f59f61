#pragma once

// A self-signed certificate (CN=vc.lab) for tests that need a CA file that is one; no test connects with it.
inline constexpr char kTestCertificate[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBeDCCAR+gAwIBAgIUORPIGUXQA7C4wO2gMCXJCMMvxFIwCgYIKoZIzj0EAwIw\n"
    "ETEPMA0GA1UEAwwGdmMubGFiMCAXDTI3MDEwMzEwMjczOFoYDzIxMjYxMjEwMTAy\n"
    "NzM4WjARMQ8wDQYDVQQDDAZ2Yy5sYWIwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNC\n"
    "AARjcBKo0S4WoFXvbh7pb9BljCgmaDCztIrjevMmhXzYGp70fTEMFmpKgE2wrnFN\n"
    "ukY6YopafYN/QagjtAa726yqo1MwUTAdBgNVHQ4EFgQU7z50dAG+msCerQ3TFOXe\n"
    "Njt95iwwHwYDVR0jBBgwFoAU7z50dAG+msCerQ3TFOXeNjt95iwwDwYDVR0TAQH/\n"
    "BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiBxJULWAcrEADwk4i16zY4Ghfrtwgnf\n"
    "M72+50zQH05zYAIgCtf3fIQybspqw1OkwzY7CzBzUJEKyiAHur3zc0dfvEM=\n"
    "-----END CERTIFICATE-----\n";
