#pragma once

// Decoded replies of a Prometheus server, as the readers get them, built by hand.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sampling/JsonValue.h"
#include "sampling/PrometheusQuery.h"
#include "support/JsonValues.h"

namespace zorvik::testing::prometheus {

using json::array;
using json::number;
using json::object;
using json::text;

// One sample of the joined query's answer: {"metric": {labels}, "value": [time, "value"]}.
inline JsonValue sample(const std::string& figure, std::string value,
                        std::map<std::string, std::string> labels = {}) {
    labels[zorvik::prometheus::figureLabel] = figure;
    std::vector<std::pair<std::string, JsonValue>> metric;
    for (const auto& [name, label] : labels) metric.emplace_back(name, text(label));
    return object({{"metric", object(std::move(metric))},
                   {"value", array({number(1700000000.5), text(std::move(value))})}});
}

inline JsonValue reply(std::vector<JsonValue> samples) {
    return object({{"status", text("success")},
                   {"data", object({{"resultType", text("vector")},
                                    {"result", array(std::move(samples))}})}});
}

}  // namespace zorvik::testing::prometheus
