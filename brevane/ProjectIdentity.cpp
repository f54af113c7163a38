#include "brevane/ProjectIdentity.hpp"

#include "brevane/WorkbookReader.hpp"
#include "host/api/AddOnApi.hpp"

namespace BRV {

ProjectIdentity ReadProjectIdentity()
{
    ProjectIdentity identity;
    std::vector<std::vector<GS::UniString>> texts;
    if (ACAPI_AutoText_GetAutoTexts(&texts, 1) != NoError) {
        return identity;
    }
    identity.ok = true;
    for (const auto& entry : texts) {
        if (entry.size() < 3) {
            continue;
        }
        const std::string key = entry[1].ToUtf8();
        if (key == "PROJECTNUMBER") {
            identity.numberLabel = entry[0].ToUtf8();
            identity.number = entry[2].ToUtf8();
        } else if (key == "PROJECTNAME") {
            identity.nameLabel = entry[0].ToUtf8();
            identity.name = entry[2].ToUtf8();
        }
    }
    identity.number = TrimText(identity.number);
    identity.name = TrimText(identity.name);
    return identity;
}

} // namespace BRV
