// The server over https with a self-signed certificate made for the test: a client that trusts
// the certificate registers a player and a score; one that does not trust it, or speaks plain
// http to the https port, gets nothing; a key that is not the certificate's stops the start.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/server/ServerProcess.h"

namespace {

EVP_PKEY* newKey() {
    return EVP_EC_gen("P-256");
}

// A certificate for 127.0.0.1 valid for a day, signed by its own key; PEM files in `dir`.
bool writeSelfSigned(const std::string& certPath, const std::string& keyPath, EVP_PKEY* key) {
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* san =
        X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
    std::FILE* certFile = std::fopen(certPath.c_str(), "wb");
    std::FILE* keyFile = std::fopen(keyPath.c_str(), "wb");
    ok = ok && certFile && keyFile && PEM_write_X509(certFile, cert) == 1 &&
         PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (certFile) std::fclose(certFile);
    if (keyFile) std::fclose(keyFile);
    X509_free(cert);
    return ok;
}

class TlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mDir = makeTempDir("dp-server-tls");
        mCert = mDir + "/server.crt";
        mKey = mDir + "/server.key";
        EVP_PKEY* key = newKey();
        ASSERT_TRUE(key);
        ASSERT_TRUE(writeSelfSigned(mCert, mKey, key));
        EVP_PKEY_free(key);
    }
    void TearDown() override {
        mServer.stop();
        std::filesystem::remove_all(mDir);
    }

    ServerProcess mServer;
    std::string mDir;
    std::string mCert;
    std::string mKey;
};

TEST_F(TlsTest, ATrustingClientRegistersAPlayerAndAScoreOverHttps) {
    std::string error;
    ASSERT_TRUE(mServer.start(
        DP_SERVER_BINARY, mDir + "/run",
        {"--content", DP_SERVER_CONTENT, "--tls-cert", mCert, "--tls-key", mKey}, error))
        << error;
    EXPECT_NE(mServer.log().find("https://127.0.0.1"), std::string::npos) << mServer.log();

    httplib::SSLClient client("127.0.0.1", mServer.port());
    client.set_ca_cert_path(mCert.c_str());
    client.enable_server_certificate_verification(true);
    client.set_keep_alive(true);
    auto reg = client.Post("/rest/wapi/ranking/@regist_user/", "app_id=43&nickname=secure",
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(reg) << httplib::to_string(reg.error());
    std::string userId = nlohmann::json::parse(reg->body).value("userId", "");
    ASSERT_FALSE(userId.empty()) << reg->body;
    // The ranking key now travels inside TLS, on the same kept-alive connection.
    auto score = client.Post(("/ranking/en/" + userId + "/311/5/leader_board_f/").c_str(),
                             "reg=1&access_key=a3c5d1e0b9f27d6c&score=4321",
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(score);
    EXPECT_EQ(nlohmann::json::parse(score->body)["myBest"]["ranks"]["score"], "4321");

    // A client without the certificate in its trust store refuses the server.
    httplib::SSLClient stranger("127.0.0.1", mServer.port());
    stranger.enable_server_certificate_verification(true);
    stranger.set_ca_cert_path((mDir + "/none.pem").c_str());
    EXPECT_FALSE(stranger.Get("/health"));
    // Plain http to the https port gets no reply, and the server carries on.
    httplib::Client plain("127.0.0.1", mServer.port());
    plain.set_read_timeout(3);
    auto cleartext = plain.Get("/health");
    EXPECT_TRUE(!cleartext || cleartext->status != 200);
    auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->body, "ok\n");
}

TEST_F(TlsTest, AKeyThatIsNotTheCertificatesStopsTheStartWithAClearError) {
    EVP_PKEY* other = newKey();
    ASSERT_TRUE(other);
    std::string otherKey = mDir + "/other.key";
    std::FILE* f = std::fopen(otherKey.c_str(), "wb");
    ASSERT_TRUE(f);
    PEM_write_PrivateKey(f, other, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    EVP_PKEY_free(other);
    std::string error;
    EXPECT_FALSE(mServer.start(
        DP_SERVER_BINARY, mDir + "/run",
        {"--content", DP_SERVER_CONTENT, "--tls-cert", mCert, "--tls-key", otherKey}, error));
    // The error names the key file and what is wrong with it.
    EXPECT_NE(error.find(otherKey + ": "), std::string::npos) << error;
    EXPECT_NE(error.find("mismatch"), std::string::npos) << error;
}

}  // namespace
