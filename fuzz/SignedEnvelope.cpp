// The signed documents' readers on any bytes: the release envelope with this
// build's keys, and the feed envelope with a key that is this input's own and a
// check that accepts every signature, so that the payload's readers run too.
// Checks: a refusal leaves the outputs empty; an accepted feed keeps its limits.
#include "messages/Feed.hpp"
#include "updates/ReleaseManifest.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A valid uncompressed point's Base64 (any 65 bytes beginning 0x04 pass the
// length test; the check below never looks at them).
const Core::EnvelopeKeyList kKeys = {
    {"m1", "BPaJ9P30RYCYKGwdcjlOqxU8Iuf8cTnf3b+dqstwUoxaBxekOe8qEG9JoMPoBoS/dplCOl8k3q+MBv0NxuxDmx0="},
    {"bk", "AAAA"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    Updates::UpdateCheck::Manifest manifest;
    if (!Updates::UpdateCheck::VerifySignedManifest(input, 0, manifest).empty())
        Check(manifest.latest.empty() && manifest.builds.empty());
    Updates::UpdateCheck::ParseManifest(input, manifest);

    Messages::Feed feed;
    std::string keyId;
    const std::string refusal = Messages::ReadSignedFeed(
        input, kKeys, [](std::string_view, std::string_view, std::string_view) { return true; }, 0, feed, keyId);
    if (!refusal.empty()) {
        Check(feed.messages.empty() && feed.sequence == 0);
        return 0;
    }
    Check(feed.sequence >= 1 && feed.messages.size() <= 20 && keyId == "m1");
    return 0;
}
