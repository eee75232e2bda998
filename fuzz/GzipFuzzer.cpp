// Gzip files as the game unpacks them: any file is unpacked or refused, and what was unpacked,
// packed again, unpacks to the same bytes.
#include <zlib.h>

#include <fstream>
#include <sstream>

#include "Classes/account/MyHttpHelpers.h"
#include "fuzz/FuzzSupport.h"

namespace {
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string packed = fuzz::writeScratch("in.gz", fuzz::bytesOf(data, size));
    const std::string unpacked = fuzz::scratchDir() + "out.bin";
    if (!MyHelpers::ungzipFile(packed, unpacked)) {
        fuzz::takeErrorCount();
        return 0;
    }
    const std::string plain = readAll(unpacked);
    const std::string repacked = fuzz::scratchDir() + "again.gz";
    gzFile out = gzopen(repacked.c_str(), "wb");
    FUZZ_CHECK(out != nullptr, "cannot write the scratch file");
    if (!plain.empty()) gzwrite(out, plain.data(), static_cast<unsigned>(plain.size()));
    gzclose(out);
    FUZZ_CHECK(MyHelpers::ungzipFile(repacked, unpacked), "repacked file refused");
    FUZZ_CHECK(readAll(unpacked) == plain, "repacked file unpacks differently");
    fuzz::takeErrorCount();
    return 0;
}
