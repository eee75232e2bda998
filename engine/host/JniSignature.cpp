// JNI signature parsing and argument checks for host calls.
#include "engine/host/JniSignature.h"

#include "engine/base/Log.h"

namespace engine {

namespace {
// Turns a JNI signature into one kind letter per parameter and one for the result, then compares
// them with the kinds of the values passed. checkJniCall() runs parse() first and mismatch()
// second, and logs and gives nullopt if either finds a problem. readType() moves the shared
// position past each type it accepts, which lets parse() walk the text from left to right.
constexpr const char* STRING_TYPE = "Ljava/lang/String;";

// Reads one type at `pos`; returns its kind letter or 0 when unsupported.
char readType(const std::string& text, size_t& pos) {
    if (pos >= text.size()) return 0;
    char c = text[pos];
    if (c == 'I' || c == 'Z' || c == 'F' || c == 'V') {
        ++pos;
        return c;
    }
    // When less text is left than the full type name, compare() is unequal, so a cut-off name is
    // unsupported.
    if (text.compare(pos, std::char_traits<char>::length(STRING_TYPE), STRING_TYPE) == 0) {
        pos += std::char_traits<char>::length(STRING_TYPE);
        return 'S';
    }
    return 0;
}
}  // namespace

std::optional<JniSignature> JniSignature::parse(const std::string& text) {
    if (text.empty() || text[0] != '(') return std::nullopt;
    JniSignature sig;
    size_t pos = 1;
    // "(IZ)V" collects 'I' and 'Z' and stops at the bracket; "()V" skips the loop and leaves
    // params empty.
    while (pos < text.size() && text[pos] != ')') {
        char kind = readType(text, pos);
        if (kind == 0 || kind == 'V') return std::nullopt;
        sig.params.push_back(kind);
    }
    if (pos >= text.size()) return std::nullopt;
    ++pos;  // ')'
    char ret = readType(text, pos);
    // Text after the return type is refused: "()VI" stops at position 3 of 4.
    if (ret == 0 || pos != text.size()) return std::nullopt;
    sig.returns = ret;
    return sig;
}

char JniSignature::kindOf(const JniValue& value) {
    // The numbers follow the order of the alternatives in JniValue, so a change there must be
    // matched here.
    switch (value.index()) {
        case 1:
            return 'Z';
        case 2:
            return 'I';
        case 3:
            return 'F';
        case 4:
            return 'S';
        default:
            return '?';
    }
}

std::string JniSignature::mismatch(const JniArgs& args, char expectedReturn) const {
    if (expectedReturn != returns) {
        return formatString("returns '%c' but is called for '%c'", returns, expectedReturn);
    }
    if (args.size() != params.size()) {
        return formatString("takes %zu arguments, %zu given", params.size(), args.size());
    }
    // The counts are equal by now, so params[i] is in range. Messages count arguments from 1.
    for (size_t i = 0; i < args.size(); ++i) {
        char kind = kindOf(args[i]);
        if (kind != params[i]) {
            return formatString("argument %zu is '%c', the signature wants '%c'", i + 1, kind,
                                params[i]);
        }
    }
    return {};
}

std::optional<JniSignature> checkJniCall(const std::string& classPath, const std::string& method,
                                         const std::string& signature, char expectedReturn,
                                         const JniArgs& args) {
    std::optional<JniSignature> sig = JniSignature::parse(signature);
    if (!sig) {
        logError("host call %s.%s: unsupported signature \"%s\"", classPath.c_str(), method.c_str(),
                 signature.c_str());
        return std::nullopt;
    }
    std::string why = sig->mismatch(args, expectedReturn);
    if (!why.empty()) {
        logError("host call %s.%s%s: %s", classPath.c_str(), method.c_str(), signature.c_str(),
                 why.c_str());
        return std::nullopt;
    }
    return sig;
}

}  // namespace engine
