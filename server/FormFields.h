// The fields of a URL-encoded form body, decoded, in the order they came.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FormFields {
  public:
    // False when the body is not a well-formed form (a bad "%" escape); `fields()` then holds what
    // came before the fault.
    bool parse(std::string_view body);

    const std::vector<std::pair<std::string, std::string>>& fields() const { return mFields; }
    // The value of the first field called `name`.
    std::optional<std::string> get(std::string_view name) const;
    // True when some field name occurs more than once.
    bool hasRepeatedName() const;
    // The names joined by ",", for the request log (values may hold keys and are never logged).
    std::string names() const;

    // %XX escapes decoded, and "+" as a space in a form (in a path it stays itself); false on a
    // broken escape.
    static bool percentDecode(std::string_view text, std::string& out, bool plusIsSpace = true);

  private:
    std::vector<std::pair<std::string, std::string>> mFields;
};
