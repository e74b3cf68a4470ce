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
    const JsonValue* member(const std::string& name) const {
        if (kind != Kind::object) return nullptr;
        for (const auto& [key, value] : object)
            if (key == name) return &value;
        return nullptr;
    }
};

}  // namespace zorvik
