#pragma once

// Decoded JSON values built by hand, as a reader of server replies receives them.

#include <string>
#include <utility>
#include <vector>

#include "sampling/JsonValue.h"

namespace zorvik::json {

inline JsonValue text(std::string value) {
    JsonValue v;
    v.kind = JsonValue::Kind::string;
    v.string = std::move(value);
    return v;
}
inline JsonValue number(double value) {
    JsonValue v;
    v.kind = JsonValue::Kind::number;
    v.number = value;
    return v;
}
inline JsonValue object(std::vector<std::pair<std::string, JsonValue>> members) {
    JsonValue v;
    v.kind = JsonValue::Kind::object;
    v.object = std::move(members);
    return v;
}
inline JsonValue array(std::vector<JsonValue> items) {
    JsonValue v;
    v.kind = JsonValue::Kind::array;
    v.array = std::move(items);
    return v;
}

}  // namespace zorvik::json
