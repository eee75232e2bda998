// The game's one-line log to the host's log (the system log on a phone, stderr on the desktop).
#pragma once

namespace MyHelpers {

// Formats like printf into a 10 240-byte buffer (longer text is cut) and hands it to the host log.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace MyHelpers
