// The reader of a Prometheus server's replies, over any decoded value: the bytes choose a
// tree of objects, arrays, strings and numbers, biased towards the reply's own shape.
#include <cmath>
#include <cstdint>
#include <string>

#include "sampling/PrometheusQuery.h"
#include "sampling/PrometheusReplyParts.h"

namespace {

class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    bool done() const { return at_ >= size_; }
    std::string text() {
        static const char* known[] = {
            "status",       "success",    "data",          "resultType", "vector", "result",
            "metric",       "value",      "zorvik_figure", "up",         "cpu",    "memTotal",
            "memAvailable", "fsSize",     "fsFree",        "fsAvail",    "read",   "write",
            "gpu",          "instance",   "NaN",           "+Inf",       "-1",     "1e308",
            "0.5",          "17179869184"};
        const std::uint8_t pick = next();
        if (pick < 2 * std::size(known)) return known[pick % std::size(known)];
        std::string out;
        for (std::uint8_t n = next() % 24; n > 0 && !done(); --n) out += static_cast<char>(next());
        return out;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

zorvik::JsonValue value(Bytes& bytes, int depth) {
    using Kind = zorvik::JsonValue::Kind;
    zorvik::JsonValue v;
    const std::uint8_t kind = depth > 8 ? 3 : bytes.next() % 6;
    v.kind = static_cast<Kind>(kind);
    switch (v.kind) {
        case Kind::null:
            break;
        case Kind::boolean:
            v.boolean = bytes.next() & 1;
            break;
        case Kind::number: {
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits = bits << 8 | bytes.next();
            __builtin_memcpy(&v.number, &bits, sizeof bits);
            break;
        }
        case Kind::string:
            v.string = bytes.text();
            break;
        case Kind::array:
            for (std::uint8_t n = bytes.next() % 5; n > 0 && !bytes.done(); --n)
                v.array.push_back(value(bytes, depth + 1));
            break;
        case Kind::object:
            for (std::uint8_t n = bytes.next() % 5; n > 0 && !bytes.done(); --n)
                v.object.emplace_back(bytes.text(), value(bytes, depth + 1));
            break;
    }
    return v;
}

bool sound(std::optional<double> percent) {
    return !percent || (std::isfinite(*percent) && *percent >= 0 && *percent <= 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    const zorvik::JsonValue reply = value(bytes, 0);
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
