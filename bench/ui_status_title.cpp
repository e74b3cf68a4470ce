// Cost of the status item's work once a second: composing the title and drawing it for the
// backends (the wide title image at 1× and 2×, the square four-bar icon at 22 px).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "shell/item/DBusTypes.h"
#include "shell/item/TitleRenderer.h"

namespace {

using namespace zorvik;

StatusTitle titleFor(int i) {
    const double v = (i * 7) % 100;
    return makeStatusTitle(v, i % 2 ? std::optional<double>(v / 2) : std::nullopt, 100 - v, 63);
}

void compose(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(titleFor(i++));
}
BENCHMARK(compose)->Unit(benchmark::kMicrosecond);

void renderWideTitle(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            renderTitle(titleFor(i++).runs, 22, ratio, TitlePalette::forDarkBackground()));
    }
}
BENCHMARK(renderWideTitle)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void renderSquareIcon(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        const QImage icon = renderLoadIcon(titleFor(i++).loads, 22, 1.0);
        benchmark::DoNotOptimize(SniImage::fromImage(icon));
    }
}
BENCHMARK(renderSquareIcon)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
