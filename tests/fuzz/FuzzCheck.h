#pragma once

#include <cstdio>
#include <cstdlib>

// A property the fuzzed code must keep: a broken one ends the run, so libFuzzer keeps the input as a crash.
#define GW_FUZZ_CHECK(condition)                                                            \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)
