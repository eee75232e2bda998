// Reading a whole file in a test: its bytes, or "" when it cannot be read.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace testfiles {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testfiles
