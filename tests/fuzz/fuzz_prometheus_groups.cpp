// The reader of another machine's process groups in a Prometheus server's replies, over any
// decoded value: most inputs make a reply of the joined query's shape (its samples' labels,
// names and values chosen by the bytes), the others any tree at all.
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzJson.h"
#include "sampling/PrometheusGroups.h"
#include "sampling/PrometheusParts.h"

namespace {

using zorvik::JsonValue;

// The words of the groups' reply, and names and values a process or a server may send.
constexpr const char* known[] = {"status",
                                 "success",
                                 "data",
                                 "resultType",
                                 "vector",
                                 "result",
                                 "metric",
                                 "value",
                                 "zorvik_figure",
                                 "groupCpu",
                                 "groupMemory",
                                 "groupDisk",
                                 "groupCount",
                                 "groupname",
                                 "up",
                                 "NaN",
                                 "+Inf",
                                 "-Inf",
                                 "-1",
                                 "0",
                                 "1",
                                 "2.5",
                                 "1e308",
                                 "4194305",
                                 "0.5",
                                 "17179869184",
                                 "nginx",
                                 "a\x1b[2J",
                                 "\u202Eexe",
                                 "\xff\xfe",
                                 "a\nb",
                                 ""};

JsonValue text(std::string value) {
    JsonValue v;
    v.kind = JsonValue::Kind::string;
    v.string = std::move(value);
    return v;
}

JsonValue member(zorvik::fuzz::Bytes& bytes, int depth) {
    // Now and then anything at all where the reply has a string.
    return bytes.next() < 24 ? zorvik::fuzz::value(bytes, depth) : text(bytes.text());
}

JsonValue sample(zorvik::fuzz::Bytes& bytes) {
    JsonValue labels;
    labels.kind = JsonValue::Kind::object;
    for (std::uint8_t n = bytes.next() % 4; n > 0 && !bytes.done(); --n)
        labels.object.emplace_back(bytes.text(), member(bytes, 6));
    JsonValue value;
    value.kind = JsonValue::Kind::array;
    for (std::uint8_t n = bytes.next() % 4; n > 0 && !bytes.done(); --n)
        value.array.push_back(member(bytes, 6));
    JsonValue s;
    s.kind = JsonValue::Kind::object;
    s.object.emplace_back("metric", std::move(labels));
    s.object.emplace_back("value", std::move(value));
    return s;
}

JsonValue reply(zorvik::fuzz::Bytes& bytes) {
    JsonValue result;
    result.kind = JsonValue::Kind::array;
    for (std::uint8_t n = bytes.next(); n > 0 && !bytes.done(); --n)
        result.array.push_back(sample(bytes));
    JsonValue data;
    data.kind = JsonValue::Kind::object;
    data.object.emplace_back("resultType", text("vector"));
    data.object.emplace_back("result", std::move(result));
    JsonValue r;
    r.kind = JsonValue::Kind::object;
    r.object.emplace_back("status", text("success"));
    r.object.emplace_back("data", std::move(data));
    return r;
}

bool sound(std::optional<double> rate) {
    return !rate || (std::isfinite(*rate) && *rate >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zorvik::fuzz::Bytes bytes(data, size, known);
    const JsonValue input = bytes.next() < 200 ? reply(bytes) : zorvik::fuzz::value(bytes, 0);
    const auto groups = zorvik::prometheus::readGroupsReply(input, "host:9100");
    // Whatever arrives: at most the groups asked for, each named by printable text and with
    // figures a machine can have; with none, a line that says why.
    if (groups.rows.size() > zorvik::prometheus::groupLimit) __builtin_trap();
    if (groups.rows.empty() == groups.absence.empty()) __builtin_trap();
    for (const auto& group : groups.rows) {
        if (group.name.empty() || group.name.size() > 256) __builtin_trap();
        if (!zorvik::prometheus::detail::printable(group.name)) __builtin_trap();
        if (!sound(group.cpu) || !sound(group.diskPerSec)) __builtin_trap();
        if (group.count && (*group.count == 0 || *group.count > 4194304)) __builtin_trap();
        if (group.memory && *group.memory >= (std::uint64_t{1} << 62)) __builtin_trap();
    }
    return 0;
}
