// Where the help and info pages live and what their links may do. The page host is a setting
// ("pages.baseUrl": https, or http to this machine only); the web view loads pages of that host
// and nothing else.
#pragma once

#include <string>

class HelpScenePages {
  public:
    static constexpr const char* HELP_PATH = "/common_contents/pebblerun/help/index_%s.html";
    static constexpr const char* INFO_PATH = "/common_contents/appinfo/android/%s/";

    // What a link in a page leads to, once the game's own commands are taken out.
    enum class Link {
        PAGE,     // a page of the configured host: the view loads it
        OUTSIDE,  // an http(s) address of another host: opened outside the game
        MAIL,     // "mailto:": the support mail
        REFUSED,  // any other scheme: neither loaded nor opened
    };

    // The configured base ("scheme://host[:port]", no trailing slash), or empty (logged) when the
    // setting is not https and not http to a loopback host.
    static std::string baseUrl();
    // The help page in "ja" or "en"; empty when the base is refused.
    static std::string helpUrl(const std::string& lang);
    static std::string infoUrl(const std::string& lang);

    // True for an http(s) address whose host is a loopback name or address.
    static bool isLoopbackHttp(const std::string& url);
    // "scheme://authority" of an http(s) address in lower case with the default port dropped;
    // empty for anything else (another scheme, user info in the authority, no host).
    static std::string origin(const std::string& url);
    static Link classify(const std::string& url);

    // The maker's links (settings).
    static std::string appstoreAccountUrl();
    static std::string webSiteUrl();
    static std::string facebookAppUrl();
    // True when `url` is a profile page of the social network (https or http web address).
    static bool isSocialProfileUrl(const std::string& url);
};
