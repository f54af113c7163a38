// Made once with the openssl command line: a fresh P-256 key pair (the private key
// was destroyed afterwards) and `openssl dgst -sha256 -sign` of the text, repeated
// until the DER signature came out at 70 bytes.
#include "core/SelfTestMaterial.hpp"

namespace Core::SelfTestMaterial {

std::string_view PublicKeyBase64()
{
    return "BDuwYHeqKPXEyWvBXctlnn2aztupyQztQxOlkViJKaDjkEt1zWPic9svTfOKytVkZf0lMI/VNP6RiZETOjA+7Fc=";
}

std::string_view SignatureBase64()
{
    return "MEQCIDkD52r1FSRsMH24Mkv9Hh0KOmeQEsR+zdV8MScNLRGfAiA7bha0EYKXXc5AlBJsDkpvW5myBAcPfJ/fFm8DB8EePw==";
}

std::string_view SignedText()
{
    return "TALVERO One signature self-test";
}

} // namespace Core::SelfTestMaterial
