#pragma once

// The pieces the readers of a Prometheus server's replies share: tagging the parts of the
// joined query, matching an instance's host, and reading the samples of a reply.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sampling/JsonValue.h"

namespace zorvik::prometheus::detail {

// `expression` with the label `figureLabel` set to `figure` on every element.
std::string tagged(const std::string& expression, const char* figure);

// `text` matching itself in a regular expression.
std::string regexQuoted(std::string_view text);

// The host part of an instance ("host:9100" → "host", "[::1]:9100" → "::1").
std::string_view hostPart(std::string_view instance);

// A sample's value, when it is a finite number.
std::optional<double> sampleValue(const JsonValue& sample);

// A label of a sample's metric; empty when it has none.
std::string labelOf(const JsonValue& sample, const char* name);

// The result list of a successful instant query with a vector result; null otherwise.
const JsonValue* vectorResult(const JsonValue& reply);

// A byte count: whole, not negative, and no larger than any machine has.
std::optional<std::uint64_t> bytes(std::optional<double> value);

// A rate: not negative, and no larger than any machine reaches.
std::optional<double> rate(std::optional<double> value);

// Whether `text` is well-formed UTF-8 without controls, line breaks or the characters that
// reorder the text around them.
bool printable(std::string_view text);

}  // namespace zorvik::prometheus::detail
