// The game server's clock as the game reads it: "YYYY-MM-DD" and "HH:MM:SS" texts in UTC, turned
// into seconds since 1970 without looking at the device's time zone.
#pragma once

#include <string>

namespace MyHelpers {

// `text` read as "%Y-%m-%d %H:%M:%S" in UTC (no time zone, no daylight saving): seconds since
// 1970. Text that does not parse leaves the fields zeroed, which is the value of "0000-00-00
// 00:00:00"; it is logged once per distinct text so a broken reply is seen without flooding.
long strDateTimeTo19700101Sec(const std::string& text);

}  // namespace MyHelpers
