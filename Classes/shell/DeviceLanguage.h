// The device language, as the game distinguishes it: Japanese or not. On the desktop it comes
// from the locale environment; the desktop "--lang" option and tests force it.
#pragma once

#include <string>

class DeviceLanguage {
  public:
    // The two-letter code of the device language in lower case ("ja", "en", "fr", ...); "en" when
    // the environment names none (or the "C"/"POSIX" locale).
    static std::string code();
    static bool isJapanese() { return code() == "ja"; }

    // Makes code() answer the language of `locale` (e.g. "ja", "ja_JP.UTF-8") whatever the
    // environment says; an empty text goes back to the environment.
    static void force(const std::string& locale);

    // The language of a locale text such as "ja_JP.UTF-8", "en:fr" or "C"; "" for none.
    static std::string languageOfLocale(const std::string& locale);

    // The language the environment names: the first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that
    // names one.
    static std::string fromEnvironment();

  private:
    static std::string& forced();
};
