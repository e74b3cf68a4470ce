#pragma once

// The name gtest gives a case of a table: its own `name` field, with what a test name may not
// hold turned into '_'.

#include <cctype>
#include <string>

namespace zorvik {

struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    }
};

}  // namespace zorvik
