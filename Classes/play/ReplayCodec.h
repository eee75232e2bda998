// A replay as one form field, sent with a score so the server can play the game again: the
// replay's JSON, gzip-compressed, in URL-safe base64 without padding (letters, digits, "-" and
// "_" only, which the form encoder leaves as they are).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class Replay;

class ReplayCodec {
  public:
    // The optional field of a score registration that carries the replay.
    static constexpr const char* FIELD = "replay";
    // Limits of the encoded field and of the JSON it unpacks to; both sides keep them.
    static constexpr size_t MAX_FIELD = 64 * 1024;
    static constexpr size_t MAX_JSON = 1024 * 1024;

    // The field for `replay`; "" when it would be longer than MAX_FIELD (the score is then sent
    // without it).
    static std::string encode(const Replay& replay);
    // The replay's JSON text from a field; nullopt with `error` when the field is not base64,
    // not gzip, truncated, or larger than the limits.
    static std::optional<std::string> decode(std::string_view field, std::string& error);
};
