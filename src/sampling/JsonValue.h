#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zorvik {

// A decoded JSON value, as a JSON library hands it over: the core reads server replies in this
// form and never sees their text.
struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> array;
    std::vector<std::pair<std::string, JsonValue>> object;  // in the text's order

    // The member named `name` of an object; null when there is none or this is no object.
    const JsonValue* member(const std::string& name) const;

    // Declared here, defined below where the type is complete (a member holds it in a pair).
    JsonValue();
    JsonValue(const JsonValue&);
    JsonValue(JsonValue&&) noexcept;
    JsonValue& operator=(const JsonValue&);
    JsonValue& operator=(JsonValue&&) noexcept;
    ~JsonValue();
};

inline JsonValue::JsonValue() = default;
inline JsonValue::JsonValue(const JsonValue&) = default;
inline JsonValue::JsonValue(JsonValue&&) noexcept = default;
inline JsonValue& JsonValue::operator=(const JsonValue&) = default;
inline JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
inline JsonValue::~JsonValue() = default;

inline const JsonValue* JsonValue::member(const std::string& name) const {
    if (kind != Kind::object) return nullptr;
    for (const auto& [key, value] : object)
        if (key == name) return &value;
    return nullptr;
}

}  // namespace zorvik
