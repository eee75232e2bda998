// The server's form decoding: any body is decoded or refused, and decoded fields encoded again
// (as the game's client encodes them) decode to the same fields.
#include "Classes/account/MyHttpHelpers.h"
#include "fuzz/FuzzSupport.h"
#include "server/FormFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    FormFields form;
    if (!form.parse(fuzz::bytesOf(data, size))) return 0;
    form.names();
    form.hasRepeatedName();
    std::string body;
    for (const auto& [name, value] : form.fields()) {
        if (!body.empty()) body += '&';
        body += MyHelpers::urlEncode(name) + "=" + MyHelpers::urlEncode(value);
        FUZZ_CHECK(form.get(name).has_value(), name);
    }
    FormFields again;
    FUZZ_CHECK(again.parse(body), body);
    FUZZ_CHECK(again.fields() == form.fields(), body);
    return 0;
}
