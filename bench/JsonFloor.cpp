// jsonfloor FILE: CPU seconds jansson alone takes to build the JSON document in FILE and write it out
// (the median of three), the floor of a command answer of that document.
#include <jansson.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto const seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jsonfloor FILE\n");
    return 2;
  }
  json_error_t error;
  json_t* document = json_load_file(argv[1], 0, &error);
  if (!document) {
    std::fprintf(stderr, "jsonfloor: %s:%d: %s\n", argv[1], error.line, error.text);
    return 1;
  }
  double runs[3];
  for (double& r : runs) {
    double const start = cpuSeconds();
    json_t* built = json_deep_copy(document);
    char* text = json_dumps(built, 0);
    r = cpuSeconds() - start;
    std::free(text);
    json_decref(built);
  }
  std::sort(std::begin(runs), std::end(runs));
  std::printf("%.3f\n", runs[1]);
  json_decref(document);
  return 0;
}
