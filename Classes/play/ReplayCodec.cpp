// gzip and URL-safe base64 of a replay for the score registration.
#include "Classes/play/ReplayCodec.h"

#include <zlib.h>

#include <cstdint>

#include "Classes/play/Replay.h"

namespace {

// Turns a replay into one text field and back, using zlib for gzip and the small base64 pair
// below. Encoding takes the JSON, deflates it in one call and spells the bytes in the alphabet.
// Decoding runs the same steps backwards, inflating in chunks, and stops at the first step that
// fails with a message in `error`. No state is kept between calls.
const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The inverse of ALPHABET, so the two must change together; -1 marks a character outside it, '='
// included.
int alphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

std::string toBase64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    uint32_t bits = 0;
    int count = 0;
    for (char c : bytes) {
        bits = (bits << 8) | static_cast<unsigned char>(c);
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += ALPHABET[(bits >> count) & 63];
        }
    }
    // Two or four bits can be left over, filled up with zeros on the right. The one byte "M" (77)
    // gives 19, 'T', and leaves the bits 01, which become 010000, 16, 'Q': "TQ".
    if (count > 0) out += ALPHABET[(bits << (6 - count)) & 63];
    return out;
}

bool fromBase64(std::string_view text, std::string& out) {
    out.clear();
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int value = alphabetIndex(c);
        if (value < 0) return false;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        // At most one byte is ready per character, because fewer than 8 bits were waiting. For
        // "TQ" the second character brings 12 bits, 1232, and 1232 >> 4 is 77 again; the 4 bits
        // left at the end are dropped.
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    // A lone character cannot end a base64 text.
    return text.size() % 4 != 1;
}

}  // namespace

std::string ReplayCodec::encode(const Replay& replay) {
    const std::string json = replay.toJson();
    z_stream z{};
    // Adding 16 to the window size of 15 makes zlib write a gzip header and trailer instead of its
    // own; decode asks for the same format.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return "";
    }
    // The bound depends on the stream's settings, so it is taken after the init. With that much
    // room a single Z_FINISH call can complete the stream.
    std::string packed(deflateBound(&z, json.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(json.data()));
    z.avail_in = static_cast<uInt>(json.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    int rc = deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return "";
    std::string field = toBase64(packed);
    // The limit counts base64 characters: 65536 of them carry 49152 gzip bytes.
    return field.size() <= MAX_FIELD ? field : "";
}

std::optional<std::string> ReplayCodec::decode(std::string_view field, std::string& error) {
    if (field.size() > MAX_FIELD) {
        error = "replay field longer than " + std::to_string(MAX_FIELD) + " characters";
        return std::nullopt;
    }
    std::string packed;
    if (!fromBase64(field, packed)) {
        error = "replay field is not URL-safe base64";
        return std::nullopt;
    }
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) {
        error = "cannot start gzip";
        return std::nullopt;
    }
    std::string json;
    char buffer[16384];
    z.next_in = reinterpret_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        json.append(buffer, sizeof buffer - z.avail_out);
        // Tested after each chunk, so a small field that unpacks to a huge text is stopped at most
        // one buffer past the limit.
        if (json.size() > MAX_JSON) {
            inflateEnd(&z);
            error = "replay unpacks to more than " + std::to_string(MAX_JSON) + " bytes";
            return std::nullopt;
        }
        // Input used up with room left in the buffer means the stream was cut short. A full buffer
        // may still have output waiting, so the loop then goes round again.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) rc = Z_BUF_ERROR;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        error = "replay field is not a whole gzip stream";
        return std::nullopt;
    }
    // A second gzip member joined to the first is refused here too, as inflate stops at the end of
    // the first.
    if (z.avail_in != 0) {
        error = "bytes after the replay's gzip stream";
        return std::nullopt;
    }
    return json;
}
