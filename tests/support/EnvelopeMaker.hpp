#pragma once
// Signed envelopes made at test time: a payload signed by a P-256 key that the
// openssl command line makes, with Base64 from `openssl base64`.
#include "tests/support/OpenSslSigner.hpp"

#include <string>
#include <string_view>

namespace TestSupport {

// Standard Base64 of the bytes on one line, from the openssl command line.
inline std::string OpenSslBase64(std::string_view bytes)
{
    OpenSslDir dir;
    WriteBinaryFile(dir.Path() / "in", bytes);
    CommandResult r = RunOpenSsl(dir, {"base64", "-A", "-in", "in"});
    if (r.exitCode != 0) {
        ADD_FAILURE() << "openssl base64 failed: " << r.errors;
        return {};
    }
    while (!r.output.empty() && (r.output.back() == '\n' || r.output.back() == '\r'))
        r.output.pop_back();
    // Said here, where it happened: a key or signature made of no Base64
    // fails later with the add-on's own refusal, which would point elsewhere.
    if (r.output.empty() && !bytes.empty())
        ADD_FAILURE() << "openssl base64 gave no output for " << bytes.size() << " bytes: " << r.errors;
    return r.output;
}

// A JSON string literal of printable ASCII text (Base64 and the ids the tests use).
inline std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

class EnvelopeMaker {
public:
    bool Generate() { return signer_.Generate(); }
    // The (key id, Base64 key) entry of this key.
    std::pair<std::string, std::string> KeyEntry(const std::string& id) const
    {
        return {id, OpenSslBase64(signer_.PublicPoint())};
    }
    std::string SignatureBase64(std::string_view payload) const { return OpenSslBase64(signer_.Sign(payload)); }

    // {"keyId": ..., <member>: base64(payload), "signature": base64(sig(payload))}
    std::string Envelope(const std::string& keyId, const std::string& member, std::string_view payload) const
    {
        return "{\"keyId\": " + Quoted(keyId) + ", " + Quoted(member) + ": " + Quoted(OpenSslBase64(payload)) +
               ", \"signature\": " + Quoted(SignatureBase64(payload)) + "}";
    }

private:
    OpenSslSigner signer_;
};

} // namespace TestSupport
