// Page addresses and the link rules shared by the help and info screens.
#include "Classes/shell/HelpScenePages.h"

#include <algorithm>

#include "Classes/shell/GameSettings.h"
#include "engine/base/Log.h"

namespace {

// Changes only A to Z, whatever the locale; other bytes, such as those of UTF-8 text, pass through
// unchanged.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return text;
}

// A text shorter than the prefix compares as different, so it needs no length check.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Splits an http(s) address into scheme, host and port; false for anything else.
bool splitAddress(const std::string& url, std::string& scheme, std::string& host,
                  std::string& port) {
    // The parts are cut from the lower-case copy, so two spellings of one host compare equal
    // later.
    const std::string low = lower(url);
    size_t rest;
    if (startsWith(low, "https://")) {
        scheme = "https";
        rest = 8;
    } else if (startsWith(low, "http://")) {
        scheme = "http";
        rest = 7;
    } else {
        return false;
    }
    // The authority ends at the first slash, question mark, hash or backslash; browsers read a
    // backslash in an http address as a slash. With none of them it runs to the end of the text.
    const size_t end = low.find_first_of("/?#\\", rest);
    const std::string authority = low.substr(rest, end == std::string::npos ? end : end - rest);
    // With user info, the text before the "@" could pass for the host, so such an address is
    // refused outright.
    if (authority.empty() || authority.find('@') != std::string::npos) return false;
    size_t colon;
    // An IPv6 host contains colons itself, so the port is looked for only after the bracket:
    // "[::1]:8380" gives host "[::1]" and port "8380". Anything but a colon after the bracket is
    // refused.
    if (authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(0, close + 1);
        colon = close + 1 < authority.size() ? close + 1 : std::string::npos;
        if (colon != std::string::npos && authority[colon] != ':') return false;
    } else {
        colon = authority.find(':');
        host = authority.substr(0, colon);
    }
    port = colon == std::string::npos ? "" : authority.substr(colon + 1);
    if (host.empty()) return false;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
    }
    if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) port.clear();
    return true;
}

std::string fill(const char* pathTemplate, const std::string& lang) {
    const std::string path = pathTemplate;
    const size_t at = path.find("%s");
    // A path without the language's place is used as it is.
    if (at == std::string::npos) return path;
    // Joins the text before the mark, the language and the text after it; the 2 skips "%s" itself.
    // "index_%s.html" with "ja" gives "index_ja.html", and any language other than "ja" gives
    // "en".
    std::string filled(path, 0, at);
    filled.append(lang == "ja" ? "ja" : "en");
    filled.append(path, at + 2, std::string::npos);
    return filled;
}

}  // namespace

bool HelpScenePages::isLoopbackHttp(const std::string& url) {
    std::string scheme, host, port;
    if (!splitAddress(url, scheme, host, port)) return false;
    return host == "localhost" || host == "[::1]" || startsWith(host, "127.");
}

std::string HelpScenePages::origin(const std::string& url) {
    std::string scheme, host, port;
    if (!splitAddress(url, scheme, host, port)) return "";
    return scheme + "://" + host + (port.empty() ? "" : ":" + port);
}

std::string HelpScenePages::baseUrl() {
    const std::string setting = GameSettings::get("pages.baseUrl", "http://127.0.0.1:8380");
    // Only the origin of the setting is kept: a path or query in it is dropped, and helpUrl and
    // infoUrl append their own path.
    const std::string base = origin(setting);
    const bool secure = startsWith(base, "https://");
    // https is accepted for any host, plain http only where isLoopbackHttp agrees.
    if (base.empty() || (!secure && !isLoopbackHttp(setting))) {
        engine::logError("settings: pages.baseUrl \"%s\" is not https (or http to this machine)",
                         setting.c_str());
        return "";
    }
    return base;
}

std::string HelpScenePages::helpUrl(const std::string& lang) {
    const std::string base = baseUrl();
    return base.empty() ? "" : base + fill(HELP_PATH, lang);
}

std::string HelpScenePages::infoUrl(const std::string& lang) {
    const std::string base = baseUrl();
    return base.empty() ? "" : base + fill(INFO_PATH, lang);
}

HelpScenePages::Link HelpScenePages::classify(const std::string& url) {
    const std::string low = lower(url);
    // Tested first, since a mail link has no origin and would be refused below.
    if (startsWith(low, "mailto:")) return Link::MAIL;
    const std::string where = origin(url);
    if (where.empty()) return Link::REFUSED;
    const std::string base = baseUrl();
    // Scheme, host and port must all match, so an http link to an https page host counts as
    // OUTSIDE. If the base is refused, no link can be a PAGE.
    if (!base.empty() && where == base) return Link::PAGE;
    return Link::OUTSIDE;
}

std::string HelpScenePages::appstoreAccountUrl() {
    return GameSettings::get("info.publisherSearchUrl", "market://search?q=pub:Brivano");
}

std::string HelpScenePages::webSiteUrl() {
    return GameSettings::get("info.webSiteUrl", "https://www.brivano.co.jp/");
}

std::string HelpScenePages::facebookAppUrl() {
    return GameSettings::get("info.facebookAppUrl", "fb://profile/100001234567890");
}

bool HelpScenePages::isSocialProfileUrl(const std::string& url) {
    const std::string low = lower(url);
    // The slash that ends each prefix closes the host name, so a longer host that merely begins
    // the same way does not match.
    return startsWith(low, "https://www.facebook.com/") ||
           startsWith(low, "http://www.facebook.com/");
}
