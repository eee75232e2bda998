// Reading the server's date and time texts as UTC seconds.
#include "Classes/account/ServerClock.h"

#include <ctime>

#include "engine/base/Log.h"

namespace MyHelpers {

long strDateTimeTo19700101Sec(const std::string& text) {
    std::tm fields{};
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &fields);
    if (end == nullptr || *end != '\0') {
        static std::string sLastBad;
        // Before the first reply the texts are empty: nothing to report.
        if (text.find_first_not_of(' ') != std::string::npos && text != sLastBad) {
            sLastBad = text;
            engine::logError("server clock: \"%s\" is not a date and time (YYYY-MM-DD HH:MM:SS)",
                             text.c_str());
        }
        if (end == nullptr) fields = std::tm{};
    }
    fields.tm_isdst = 0;
    // The server sends UTC: timegm never applies the device's zone or daylight saving.
    return static_cast<long>(timegm(&fields));
}

}  // namespace MyHelpers
