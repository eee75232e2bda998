// Which addresses the account may use. Server addresses are settings; pictures and links come from
// the operator's parameters file, and only these forms are followed.
#pragma once

#include <string>

class UrlPolicy {
  public:
    // True when a request to `url` may carry an access key: https to any host, http only to the
    // loopback interface (the desktop's and the tests' local server).
    static bool mayCarryKey(const std::string& url);
    // A message picture: https, or http to the loopback interface.
    static bool isPictureAllowed(const std::string& url);
    // A message link: https, or a store page (market://details?id=...).
    static bool isLinkAllowed(const std::string& url);
    // The host part of an http or https URL ("" when it has none or hides it behind a user
    // part).
    static std::string hostOf(const std::string& url);
    // Spaces and control characters have no place in an address.
    static bool hasControlCharacters(const std::string& url);
};
