#pragma once

#include <initializer_list>
#include <string>

namespace TestSupport {

// A byte string written as its byte values.
inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values)
        out.push_back(char(value));
    return out;
}

}  // namespace TestSupport
