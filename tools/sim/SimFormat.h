// printf-style formatting into a string, for the simulator's tables and report (lines are short).
#pragma once

#include <cstdio>
#include <string>

template <typename... Args>
std::string simFormat(const char* pattern, Args... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}
