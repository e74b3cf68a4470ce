// The reader of a Prometheus server's replies, over any decoded value: the bytes choose a
// tree of objects, arrays, strings and numbers, biased towards the reply's own shape.
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzJson.h"
#include "sampling/PrometheusQuery.h"
#include "sampling/PrometheusReplyParts.h"

namespace {

// The words of the figures' reply.
constexpr const char* known[] = {
    "status",       "success",    "data",          "resultType", "vector", "result",
    "metric",       "value",      "zorvik_figure", "up",         "cpu",    "memTotal",
    "memAvailable", "fsSize",     "fsFree",        "fsAvail",    "read",   "write",
    "gpu",          "instance",   "NaN",           "+Inf",       "-1",     "1e308",
    "0.5",          "17179869184"};

// An absent figure passes. NaN needs the isfinite test, and the optional parameter lets the plain
// doubles of cpuCores use the same check.
bool sound(std::optional<double> percent) {
    return !percent || (std::isfinite(*percent) && *percent >= 0 && *percent <= 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zorvik::fuzz::Bytes bytes(data, size, known);
    const zorvik::JsonValue reply = zorvik::fuzz::value(bytes, 0);
    const auto figures = zorvik::prometheus::readFiguresReply(reply, "host:9100");
    // Whatever arrives, the figures are percentages and sizes a machine can have.
    if (!sound(figures.cpu) || !sound(figures.gpu)) __builtin_trap();
    for (double core : figures.cpuCores)
        if (!sound(core)) __builtin_trap();
    if (figures.memory && figures.memory->used > figures.memory->total) __builtin_trap();
    if (figures.volume && figures.volume->free > figures.volume->total) __builtin_trap();
    if (figures.disk &&
        !(std::isfinite(figures.disk->readPerSec) && std::isfinite(figures.disk->writePerSec)))
        __builtin_trap();
    (void)zorvik::prometheus::readInstancesReply(reply);
    // Times are numbers; the server's words come bounded and without a control in them.
    if (const auto times = zorvik::prometheus::readScrapeTimes(reply);
        times && !(std::isfinite(times->evaluated) && std::isfinite(times->scraped)))
        __builtin_trap();
    const auto shown = [](const std::string& line, std::size_t most) {
        if (line.size() > most) __builtin_trap();
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();
    };
    for (const int status : {200, 400, 422, 503})
        if (const auto line = zorvik::prometheus::refusalText(reply, status)) shown(*line, 300);
    shown(zorvik::prometheus::warningsText(reply), 300);
    return 0;
}
