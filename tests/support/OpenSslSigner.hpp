#pragma once
// A P-256 key pair made by the openssl command line in a temporary folder, and
// signatures and checks made with it, as outside references for the tests.
#include "tests/support/ExternalTools.hpp"

#include <string>
#include <string_view>

namespace TestSupport {

// The DER SubjectPublicKeyInfo header of an uncompressed P-256 point
// (id-ecPublicKey, prime256v1, BIT STRING of 66 bytes); the 65 point bytes follow.
inline std::string SubjectPublicKeyInfo(std::string_view point)
{
    static const unsigned char kHeader[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                            0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                            0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};
    return std::string(reinterpret_cast<const char*>(kHeader), sizeof kHeader) + std::string(point);
}

class OpenSslSigner {
public:
    // Generates the key; false (with a test failure) when openssl fails.
    bool Generate()
    {
        const CommandResult made =
            RunOpenSsl(dir_, {"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "key.pem"});
        const CommandResult pub =
            RunOpenSsl(dir_, {"ec", "-in", "key.pem", "-pubout", "-outform", "DER", "-out", "pub.der"});
        const std::string der = ReadBinaryFile(dir_.Path() / "pub.der");
        if (made.exitCode != 0 || pub.exitCode != 0 || der.size() < 65) {
            ADD_FAILURE() << "openssl could not make a P-256 key: " << made.errors << pub.errors;
            return false;
        }
        point_ = der.substr(der.size() - 65);
        return true;
    }

    // The raw public point: 65 bytes, 0x04 || X || Y.
    const std::string& PublicPoint() const { return point_; }

    // The DER signature of the message (SHA-256, ECDSA); empty on failure.
    std::string Sign(std::string_view message) const
    {
        WriteBinaryFile(dir_.Path() / "message", message);
        std::filesystem::remove(dir_.Path() / "sig.der");
        const CommandResult r = RunOpenSsl(dir_, {"dgst", "-sha256", "-sign", "key.pem", "-out", "sig.der", "message"});
        if (r.exitCode != 0) {
            ADD_FAILURE() << "openssl dgst -sign failed: " << r.errors;
            return {};
        }
        return ReadBinaryFile(dir_.Path() / "sig.der");
    }

private:
    OpenSslDir dir_;
    std::string point_;
};

// Whether `openssl dgst -verify` accepts the DER signature of the message under
// the raw public point.
inline bool OpenSslVerifies(std::string_view point, std::string_view message, std::string_view der)
{
    OpenSslDir dir;
    WriteBinaryFile(dir.Path() / "pub.der", SubjectPublicKeyInfo(point));
    WriteBinaryFile(dir.Path() / "message", message);
    WriteBinaryFile(dir.Path() / "sig.der", der);
    const CommandResult r = RunOpenSsl(
        dir, {"dgst", "-sha256", "-keyform", "DER", "-verify", "pub.der", "-signature", "sig.der", "message"});
    return r.exitCode == 0 && r.output.find("Verified OK") != std::string::npos;
}

} // namespace TestSupport
