// Cost of one repaint of the open panel with a full process list (60 rows), offscreen.
//
// "paint" renders the whole panel (header, tiles, disk line, list, footer) into an image,
// as the window system asks for after a change; "update_and_paint" first hands the list 60
// rows with new figures and the tiles new values, as a refresh does, then paints.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "platform/linux/LinuxHost.h"
#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"
#include "views/MetricTile.h"
#include "views/PanelView.h"
#include "views/ProcessListView.h"

namespace {

using namespace zorvik;

std::vector<ProcInfo> rows(int generation) {
    std::vector<ProcInfo> list;
    for (int i = 0; i < 60; ++i) {
        ProcInfo p;
        p.pid = 1000 + i;
        p.name = "process-with-a-rather-long-name-" + std::to_string(i);
        p.path = "/usr/bin/process-" + std::to_string(i % 7);
        p.isSystem = i % 3 == 0;
        p.cpu = 99.0 - i * 1.5 + generation % 5;
        p.memory = (static_cast<std::uint64_t>(i) + 1 + generation % 3) << 22;
        p.diskPerSec = 4096.0 * (i + generation % 4);
        list.push_back(std::move(p));
    }
    return list;
}

struct Fixture {
    platform::LinuxHost host;
    ManualRunLoop loop;
    std::shared_ptr<MonitorStore> store = MonitorStore::create(host, loop);
    PanelView panel{store, {}};
    QImage image{800, 1160, QImage::Format_ARGB32_Premultiplied};

    Fixture() {
        image.setDevicePixelRatio(2.0);
        panel.show();
        QCoreApplication::processEvents();
        panel.processList()->setContent(rows(0), SortMode::cpu);
    }
    void paint() {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        panel.render(&painter);
    }
};

void paint(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        f.paint();
        benchmark::DoNotOptimize(f.image.constBits());
    }
}
BENCHMARK(paint)->Unit(benchmark::kMicrosecond);

void update_and_paint(benchmark::State& state) {
    Fixture f;
    const std::vector<std::vector<ProcInfo>> generations = {rows(1), rows(2), rows(3), rows(4)};
    int generation = 0;
    for (auto _ : state) {
        const auto& list = generations[static_cast<std::size_t>(generation++ % 4)];
        f.panel.processList()->setContent(list, SortMode::cpu);
        f.panel.tile(0)->setContent({"CPU", std::to_string(generation % 100) + "%", "2 ядер",
                                     1.0 * (generation % 100), ColorRole::blue});
        f.paint();
        benchmark::DoNotOptimize(f.image.constBits());
    }
}
BENCHMARK(update_and_paint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
