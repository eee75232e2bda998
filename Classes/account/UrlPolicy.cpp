// Which addresses the account may use: where a key may be sent, which pictures and links from
// the server are taken.
#include "Classes/account/UrlPolicy.h"

#include <cstdio>
#include <string>

std::string UrlPolicy::hostOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    size_t start = scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
    // No credentials in a server address; a user part would hide the real host.
    if (authority.find('@') != std::string::npos) return "";
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        return close == std::string::npos ? "" : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

bool UrlPolicy::mayCarryKey(const std::string& url) {
    auto startsWith = [&url](const char* prefix) {
        return url.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
    };
    const std::string host = hostOf(url);
    if (host.empty()) return false;
    if (startsWith("https://")) return true;
    if (!startsWith("http://")) return false;
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8, written as four decimal parts.
    unsigned parts[4];
    char tail = 0;
    if (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3],
                    &tail) != 4) {
        return false;
    }
    for (unsigned part : parts) {
        if (part > 255) return false;
    }
    return parts[0] == 127;
}

bool UrlPolicy::isPictureAllowed(const std::string& url) {
    // Pictures come over https; http only from this machine (the desktop's local server).
    return !hasControlCharacters(url) && mayCarryKey(url);
}

bool UrlPolicy::isLinkAllowed(const std::string& url) {
    if (hasControlCharacters(url)) return false;
    if (url.compare(0, 8, "https://") == 0) return !hostOf(url).empty();
    static const std::string MARKET = "market://details?id=";
    return url.size() > MARKET.size() && url.compare(0, MARKET.size(), MARKET) == 0;
}

bool UrlPolicy::hasControlCharacters(const std::string& url) {
    for (char c : url) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x21 || u == 0x7f) return true;
    }
    return false;
}
