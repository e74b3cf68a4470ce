// CPU cost of the one-second system tick on the real machine, whole and per sampler.

#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/linux/LinuxHost.h"
#include "sampling/CPUSampler.h"
#include "sampling/DiskIOSampler.h"
#include "sampling/GPUSampler.h"
#include "sampling/MemorySampler.h"
#include "sampling/VolumeSampler.h"
#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"

namespace {

using namespace zorvik;

// One full tick per iteration: the store's timer fires when the virtual clock moves by a
// second. Over ten iterations this covers the thinned-out GPU and volume steps in their
// real proportions.
void StoreTick(benchmark::State& state) {
    platform::LinuxHost host;
    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    store->start();
    for (auto _ : state) {
        loop.advance(std::chrono::seconds(1));
        benchmark::DoNotOptimize(store->cpu());
    }
    state.counters["ticks"] = static_cast<double>(store->tickCount());
}
BENCHMARK(StoreTick)->Unit(benchmark::kMicrosecond);

template <typename Sampler>
void SamplerAlone(benchmark::State& state) {
    platform::LinuxHost host;
    Sampler sampler(host);
    for (auto _ : state) {
        auto result = sampler.sample();
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(SamplerAlone<CPUSampler>)->Unit(benchmark::kMicrosecond);
BENCHMARK(SamplerAlone<GPUSampler>)->Unit(benchmark::kMicrosecond);
BENCHMARK(SamplerAlone<MemorySampler>)->Unit(benchmark::kMicrosecond);
BENCHMARK(SamplerAlone<VolumeSampler>)->Unit(benchmark::kMicrosecond);
BENCHMARK(SamplerAlone<DiskIOSampler>)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
