// The mutation list shared by the reader robustness tests.
#include "Mutations.h"

#include <algorithm>
#include <random>

namespace robustness {

namespace {

// Offsets of every occurrence of `needle`.
std::vector<size_t> findAll(const std::string& text, const std::string& needle) {
    // Searching again from at + 1 rather than past the match means overlapping hits count too.
    // Offsets come out in ascending order, and a text without the needle gives an empty list,
    // which the callers check before picking from it.
    std::vector<size_t> found;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        found.push_back(at);
    }
    return found;
}

// Digit runs (with a leading minus) as [begin, end) pairs.
std::vector<std::pair<size_t, size_t>> numberRuns(const std::string& text) {
    // Works on raw bytes with no idea of syntax, so digits inside names and strings count as
    // numbers too. In {-1,2} the runs are [1,3) and [4,5): the minus belongs to the first run, so
    // a replacement takes the sign away with the digits. A dot extends a run but an exponent does
    // not, so 1e5 is two runs, 1 and 5.
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < text.size();) {
        if (text[i] >= '0' && text[i] <= '9') {
            size_t begin = (i > 0 && text[i - 1] == '-') ? i - 1 : i;
            size_t end = i;
            while (end < text.size() &&
                   ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
                ++end;
            runs.emplace_back(begin, end);
            // Resuming at the end of the run keeps the pairs ordered and free of overlap; stepping
            // by one would report the tail of the same number again.
            i = end;
        } else {
            ++i;
        }
    }
    return runs;
}

// The offset past which a cut always leaves the document unfinished: its last closing mark.
size_t lastClosing(const std::string& text, Syntax syntax) {
    // A cut at offset n keeps the bytes before n, so cutting exactly at the closing mark already
    // loses it, while whitespace after the mark can go without harm. Line files have no closing
    // mark and get 0, as does a document in which none is found.
    size_t at = std::string::npos;
    if (syntax == Syntax::JSON) at = text.find_last_of("}]");
    if (syntax == Syntax::XML_PLIST) at = text.rfind("</plist>");
    return at == std::string::npos ? 0 : at;
}

// Does all three edits: begin equal to end inserts, an empty with deletes, anything else replaces.
// Both offsets may equal the text's size, which appends, but a larger one makes substr throw.
std::string replaceAt(const std::string& text, size_t begin, size_t end, const std::string& with) {
    return text.substr(0, begin) + with + text.substr(end);
}

}  // namespace

// Every variant that uses the seed starts from the untouched seed, so damage does not pile up from
// one entry to the next. The order of entries matters as well: the tests use the position in the
// list as the case number and build file names from it. All random choices draw from one
// generator, so adding or removing a pick shifts the choices of every later step.
std::vector<Mutation> mutate(const std::string& seed, Syntax syntax, uint32_t rngSeed,
                             size_t budget) {
    std::mt19937 rng(rngSeed);
    auto pick = [&rng](size_t n) {
        // Without the zero check, n - 1 would wrap around to the largest size_t and the result
        // could be any offset at all.
        return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng);
    };
    std::vector<Mutation> out;
    // The unit each group of mutations is sized by. A budget of 300 gives 30, so a loop over share
    // * 2 makes 60 rounds; budgets below 40 still get 4.
    const size_t share = std::max<size_t>(budget / 10, 4);

    // These three leave a document without a root, which JSON and property lists can't accept. An
    // empty line file is simply a table without entries, so for LINES the flag stays false here
    // and in every later step.
    out.push_back({"empty", "", syntax != Syntax::LINES});
    out.push_back({"blank", " \n\t\n", syntax != Syntax::LINES});
    out.push_back({"nul-bytes", std::string(64, '\0'), syntax != Syntax::LINES});

    // Cuts: spread evenly over the text, then a few random ones.
    const size_t closing = lastClosing(seed, syntax);
    for (size_t i = 1; i <= share * 2 && seed.size() > 1; ++i) {
        // Dividing by one more than the number of cuts keeps the last one short of the full text.
        // With 60 cuts over 610 bytes the offsets are 10, 20 and so on up to 600. A seed shorter
        // than the number of cuts repeats offsets, and may give 0, an empty text.
        size_t at = seed.size() * i / (share * 2 + 1);
        out.push_back({"truncate@" + std::to_string(at), seed.substr(0, at),
                       syntax != Syntax::LINES && at <= closing});
    }

    // Byte noise.
    const char* noise = "\"{}[]<>/\\=,:;\n\r\0\x80\xff-9e.";
    // Written out because the noise holds a zero byte in its middle: strlen would stop there and
    // the bytes after it would never be picked.
    const size_t noiseCount = 22;
    for (size_t i = 0; i < share * 2 && !seed.empty(); ++i) {
        // One offset serves all three variants of a round, so a flip, an insertion and a deletion
        // can be compared at the same place. None is marked surely invalid, since a changed byte
        // inside a string may well leave a valid document.
        size_t at = pick(seed.size());
        std::string flipped = seed;
        // Exactly one bit changes, so the result differs from the seed in every case.
        flipped[at] = static_cast<char>(flipped[at] ^ (1u << pick(8)));
        out.push_back({"flip@" + std::to_string(at), flipped});
        std::string inserted = seed;
        inserted.insert(at, 1, noise[pick(noiseCount)]);
        out.push_back({"insert@" + std::to_string(at), inserted});
        std::string deleted = seed;
        // Removes one to eight bytes; erase stops at the end of the text when fewer are left.
        deleted.erase(at, 1 + pick(8));
        out.push_back({"delete@" + std::to_string(at), deleted});
    }

    // Invalid UTF-8 and very long texts inside the content.
    const std::vector<std::string> badUtf8 = {
        "\xc3",     "\xc3\x28", "\xe3\x81", "\xed\xa0\x80", "\xf4\x90\x80\x80",
        "\xc0\xaf", "\xfe\xff", "\x80"};
    // Inserting in front of a closing string tag puts the bytes at the end of that string's
    // content. In the other syntaxes any quote may be picked, so the bytes land inside a string
    // before a closing quote, and between tokens before an opening one.
    const std::vector<size_t> quotes =
        findAll(seed, syntax == Syntax::XML_PLIST ? "</string>" : "\"");
    for (size_t i = 0; i < badUtf8.size() && !quotes.empty(); ++i) {
        size_t at = quotes[pick(quotes.size())];
        out.push_back({"utf8@" + std::to_string(at), replaceAt(seed, at, at, badUtf8[i])});
    }
    // The same insertion points with 4096 and 65536 letters, for readers that copy content into
    // buffers or lay it out.
    for (size_t length : {size_t(4096), size_t(1) << 16}) {
        if (quotes.empty()) break;
        size_t at = quotes[pick(quotes.size())];
        out.push_back(
            {"long-text@" + std::to_string(at), replaceAt(seed, at, at, std::string(length, 'W'))});
    }

    // Numbers: huge, negative, not finite, empty.
    const std::vector<std::string> numbers = {"99999999999999999999999",
                                              "-2147483649",
                                              "2147483648",
                                              "-1",
                                              "-99999999",
                                              "1e999",
                                              "-1e999",
                                              "1e-999",
                                              "0.000000000001",
                                              "",
                                              "-",
                                              "0x10",
                                              "NaN"};
    const auto runs = numberRuns(seed);
    for (size_t i = 0; i < share * 2 && !runs.empty(); ++i) {
        const auto& run = runs[pick(runs.size())];
        // The place is random but the values go in turn, so 60 rounds use each of the 13 at least
        // four times. The smallest share makes 8 rounds and reaches just the first 8, which makes
        // the order of the list matter.
        const std::string& with = numbers[i % numbers.size()];
        out.push_back({"number@" + std::to_string(run.first) + "=" + with,
                       replaceAt(seed, run.first, run.second, with)});
    }

    // Structure: swapped value kinds, duplicated and dropped keys, deep nesting.
    if (syntax == Syntax::JSON) {
        const std::vector<std::string> values = {"null", "true",   "[]",         "{}", "\"\"",
                                                 "0",    "[[[]]]", "{\"a\":{}}", "-0", "\"x\""};
        // The needle is a closing quote directly followed by a colon, so each hit is the end of a
        // key. Adding 2 steps over both characters to where the value begins.
        const auto colons = findAll(seed, "\":");
        for (size_t i = 0; i < share * 2 && !colons.empty(); ++i) {
            size_t at = colons[pick(colons.size())] + 2;
            while (at < seed.size() && seed[at] == ' ') ++at;
            // The value ends at the next comma or closing mark on its nesting level.
            size_t end = at;
            // Tracks nesting and strings so that a value is replaced whole. In {"a":[1,2],"b":3}
            // the value of a starts at 5; the comma at 7 is at depth 1 and is passed over, the
            // bracket at 9 brings the depth back to 0, and the comma at 10 ends the value.
            // Swapping in null gives {"a":null,"b":3}. The scan takes the seed to be valid JSON.
            int depth = 0;
            bool inString = false;
            for (; end < seed.size(); ++end) {
                char c = seed[end];
                if (inString) {
                    // Steps over the escaped character, so that an escaped quote does not end the
                    // string and expose commas or brackets inside it.
                    if (c == '\\')
                        ++end;
                    else if (c == '"')
                        inString = false;
                    continue;
                }
                if (c == '"')
                    inString = true;
                else if (c == '{' || c == '[')
                    ++depth;
                else if (c == '}' || c == ']') {
                    // A closing mark at depth 0 belongs to the container around the value.
                    // Stopping in front of it keeps that mark in the text when the last value of
                    // an object is swapped.
                    if (depth == 0) break;
                    --depth;
                } else if (c == ',' && depth == 0)
                    break;
            }
            const std::string& with = values[i % values.size()];
            out.push_back(
                {"swap@" + std::to_string(at) + "=" + with, replaceAt(seed, at, end, with)});
            // The same key again after the first, with the swapped value.
            size_t keyStart = seed.rfind('"', colons[pick(colons.size())]);
            // Keeps keyStart - 1 from wrapping around.
            if (keyStart != std::string::npos && keyStart > 0) {
                size_t keyBegin = seed.rfind('"', keyStart - 1);
                if (keyBegin != std::string::npos) {
                    std::string key = seed.substr(keyBegin, keyStart - keyBegin + 1);
                    out.push_back({"dup-key@" + std::to_string(keyBegin),
                                   replaceAt(seed, keyBegin, keyBegin, key + ":" + with + ",")});
                }
            }
        }
        size_t open = seed.find_first_of("{[");
        if (open != std::string::npos) {
            // 200 levels test ordinary recursion, 100000 the stack of a reader that recurses
            // without a limit. The balanced form is well-formed when the root has other content,
            // so a reader may take it or refuse it for its depth; the form with opening brackets
            // alone has to be refused.
            for (size_t depth : {size_t(200), size_t(100000)}) {
                std::string deep = std::string(depth, '[') + std::string(depth, ']');
                out.push_back(
                    {"deep-array-" + std::to_string(depth),
                     replaceAt(seed, open + 1, open + 1,
                               seed[open] == '{' ? "\"deep\":" + deep + "," : deep + ",")});
                out.push_back(
                    {"deep-open-" + std::to_string(depth), std::string(depth, '['), true});
            }
        }
    } else if (syntax == Syntax::XML_PLIST) {
        const std::vector<std::pair<std::string, std::string>> kinds = {{"<integer>", "</integer>"},
                                                                        {"<real>", "</real>"},
                                                                        {"<string>", "</string>"},
                                                                        {"<array>", "</array>"},
                                                                        {"<dict>", "</dict>"}};
        const std::vector<std::string> values = {"<true/>",
                                                 "<dict/>",
                                                 "<array/>",
                                                 "<string/>",
                                                 "<integer>7</integer>",
                                                 "<date>x</date>",
                                                 "<key>k</key>",
                                                 "<real>abc</real>",
                                                 "<unknown/>",
                                                 "<dict><key>a</key></dict>"};
        for (size_t i = 0; i < share * 2; ++i) {
            const auto& kind = kinds[pick(kinds.size())];
            const auto opens = findAll(seed, kind.first);
            // A seed without this tag makes the round add nothing, so the length of the list
            // depends on the seed as well as on the budget.
            if (opens.empty()) continue;
            size_t at = opens[pick(opens.size())];
            // Only leaf values are swapped whole; containers get their tag renamed.
            if (kind.first == "<array>" || kind.first == "<dict>") {
                // The opening tag alone changes, so <array>...</array> becomes <dict>...</array>
                // and the closing tag no longer matches.
                std::string swapped = replaceAt(seed, at, at + kind.first.size(),
                                                kind.first == "<array>" ? "<dict>" : "<array>");
                out.push_back({"container-swap@" + std::to_string(at), swapped});
                continue;
            }
            // The first closing tag after the opening one is its own, because these leaf elements
            // do not nest. Adding the tag's length takes it along, so <integer>1</integer> turns
            // into <true/> with nothing left over.
            size_t end = seed.find(kind.second, at);
            if (end == std::string::npos) continue;
            end += kind.second.size();
            const std::string& with = values[i % values.size()];
            out.push_back(
                {"swap@" + std::to_string(at) + "=" + with, replaceAt(seed, at, end, with)});
        }
        const auto keys = findAll(seed, "<key>");
        for (size_t i = 0; i < share && !keys.empty(); ++i) {
            size_t at = keys[pick(keys.size())];
            size_t keyEnd = seed.find("</key>", at);
            if (keyEnd == std::string::npos) continue;
            // Steps past the closing key tag, which is six characters long. From
            // <key>a</key><true/> the three variants are a second entry for a ahead of the first,
            // a bare <true/> without its key, and two keys in a row before one value.
            keyEnd += 6;
            std::string keyTag = seed.substr(at, keyEnd - at);
            out.push_back({"dup-key@" + std::to_string(at),
                           replaceAt(seed, at, at, keyTag + "<string>dup</string>")});
            out.push_back({"drop-key@" + std::to_string(at), replaceAt(seed, at, keyEnd, "")});
            out.push_back({"key-without-value@" + std::to_string(at),
                           replaceAt(seed, keyEnd, keyEnd, keyTag)});
        }
        size_t dict = seed.find("<dict>");
        if (dict != std::string::npos) {
            // The nested arrays become the first entry of the first dictionary, six characters
            // being the length of its tag. They are properly closed, so the depth is the one
            // unusual thing about them.
            for (size_t depth : {size_t(200), size_t(100000)}) {
                std::string deep = "<key>deep</key>";
                for (size_t d = 0; d < depth; ++d) deep += "<array>";
                for (size_t d = 0; d < depth; ++d) deep += "</array>";
                out.push_back(
                    {"deep-" + std::to_string(depth), replaceAt(seed, dict + 6, dict + 6, deep)});
            }
            std::string unclosed = "<plist version=\"1.0\">";
            for (size_t d = 0; d < 100000; ++d) unclosed += "<dict><key>a</key>";
            out.push_back({"deep-open", unclosed, true});
        }
        out.push_back({"wrong-root", "<?xml version=\"1.0\"?><html><dict/></html>", true});
        // The middle of the text may fall inside a tag as easily as inside content, so the outcome
        // is left open and the variant is not flagged.
        out.push_back({"entity", replaceAt(seed, seed.size() / 2, seed.size() / 2,
                                           "&bogus;&#xD800;&#99999999;")});
    } else {
        // Line files: lines without quotes or "=", CR line ends, duplicated and escaped keys.
        const auto lineEnds = findAll(seed, "\n");
        const std::vector<std::string> lines = {"=",
                                                "\"\" = \"x\";",
                                                "\"a\" =",
                                                "= \"b\";",
                                                "\"k\" = \"dup\";",
                                                "\"\\n\" = \"\\",
                                                "\"",
                                                "\\\\\\n",
                                                "\"k\"=\"v\"\r",
                                                "/*",
                                                "*/"};
        for (size_t i = 0; i < share * 2 && !lineEnds.empty(); ++i) {
            // One past a line end is the start of the next line, or the end of the text after the
            // final newline, so the inserted text stands on a line of its own. A seed without a
            // newline gets none of these.
            size_t at = lineEnds[pick(lineEnds.size())] + 1;
            out.push_back({"line@" + std::to_string(at),
                           replaceAt(seed, at, at, lines[i % lines.size()] + "\n")});
        }
        std::string crlf;
        for (char c : seed) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        out.push_back({"crlf", crlf});
        out.push_back({"bom-only", "\xEF\xBB\xBF"});
        // A little over a million quotes without a line end, so a reader that works line by line
        // has to take the whole text at once.
        out.push_back({"one-long-line", std::string(1 << 20, '"')});
    }
    return out;
}

}  // namespace robustness
