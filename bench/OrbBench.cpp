// Costs of the entity framework against plain C++ doing the same work.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchModel.h"

namespace {

constexpr int kEntries = 100000;

struct Counter : Bench::Item::NotifieeConst {
  using NotifieeConst::NotifieeConst;
  Orb::U64 seen = 0;
  void onA() override { ++seen; }
};

// (a) one attribute change delivered to one reactor...
void BM_MutatorWithOneReactor(benchmark::State& state) {
  Orb::Ptr<Bench::Item> item(new Bench::Item("i"));
  Orb::Ptr<Counter> counter(new Counter(item));
  Orb::U32 v = 0;
  for (auto _ : state) item->aIs(++v);
  benchmark::DoNotOptimize(counter->seen);
}
BENCHMARK(BM_MutatorWithOneReactor);

// ...against the same number of direct virtual calls: a bare call through a pointer, and the hand-written
// observer a programmer would write instead (a setter that calls its listeners).
struct Sink {
  virtual ~Sink() = default;
  virtual void onA() = 0;
};
struct SinkImpl : Sink {
  Orb::U64 seen = 0;
  void onA() override { ++seen; }
};
void BM_DirectVirtualCall(benchmark::State& state) {
  std::unique_ptr<Sink> sink(new SinkImpl);
  Sink* volatile target = sink.get();
  for (auto _ : state) target->onA();
  benchmark::DoNotOptimize(static_cast<SinkImpl*>(sink.get())->seen);
}
BENCHMARK(BM_DirectVirtualCall);

struct PlainItem {
  Orb::U32 a = 0;
  std::vector<Sink*> listeners;
  void aIs(Orb::U32 v) {
    if (a == v) return;
    a = v;
    for (Sink* s : listeners) s->onA();
  }
};
void BM_HandWrittenSetter(benchmark::State& state) {
  SinkImpl sink;
  auto item = std::make_unique<PlainItem>();
  item->listeners.push_back(&sink);
  PlainItem* volatile target = item.get();
  Orb::U32 v = 0;
  for (auto _ : state) target->aIs(++v);
  benchmark::DoNotOptimize(sink.seen);
}
BENCHMARK(BM_HandWrittenSetter);

std::vector<std::string> const& keys() {
  static std::vector<std::string> k = [] {
    std::vector<std::string> out;
    for (int i = 0; i < kEntries; ++i) out.push_back("vm-" + std::to_string(i * 7919));
    return out;
  }();
  return k;
}

// (b) insert, find and erase named entries in a generated collection...
void BM_GeneratedCollection(benchmark::State& state) {
  std::vector<Orb::Name> names(keys().begin(), keys().end());
  for (auto _ : state) {
    Orb::Ptr<Bench::Table> table(new Bench::Table("t"));
    for (auto const& k : names) table->itemIs(k);
    for (auto const& k : names) benchmark::DoNotOptimize(table->item(k));
    for (auto const& k : names) table->itemDel(k);
  }
}
BENCHMARK(BM_GeneratedCollection)->Unit(benchmark::kMillisecond);

// ...against a standard map of shared pointers on the same keys.
void BM_StdUnorderedMap(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<std::string, std::shared_ptr<Bench::Item>> table;
    for (auto const& k : keys()) table.emplace(k, std::make_shared<Bench::Item>(k));
    for (auto const& k : keys()) benchmark::DoNotOptimize(table.find(k));
    for (auto const& k : keys()) table.erase(k);
  }
}
BENCHMARK(BM_StdUnorderedMap)->Unit(benchmark::kMillisecond);

// (c) the footprint of an entity with five scalar attributes and no reactor.
void BM_EntitySize(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sizeof(Bench::Item));
  state.counters["bytes"] = sizeof(Bench::Item);
}
BENCHMARK(BM_EntitySize)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
