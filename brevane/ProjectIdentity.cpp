/*
 * Asks the host about the open project and turns the answers into a ProjectIdentity, or into a yes
 * or no on writing Project Info. ReadProjectIdentity takes number and name from the autotexts,
 * then file and reservation from the project record, and builds the key last because it needs both
 * sources. CheckProjectInfoReservation queries the host afresh, so its answer does not rest on an
 * identity read earlier.
 */
#include "brevane/ProjectIdentity.hpp"

#include "brevane/WorkbookReader.hpp"
#include "host/api/AddOnApi.hpp"

#include <memory>
#include <vector>

namespace BRV {
namespace {

constexpr const char* kNoKey = "This project has not been saved and has no Project Number, so Brevane keeps no column "
                               "choice or sync record for it.";

// The host's project record, its members released when it goes.
struct ProjectRecord {
    API_ProjectInfo info;
    GSErrCode error = NoError;
    ProjectRecord() { error = ACAPI_ProjectOperation_Project(&info); }
    ~ProjectRecord()
    {
        delete info.location;
        delete info.projectName;
    }
    // A copy would delete the same two pointers a second time.
    ProjectRecord(const ProjectRecord&) = delete;
    ProjectRecord& operator=(const ProjectRecord&) = delete;
};

// A lockable set that can't be found is reported as NotAvailable, which both callers treat as
// undetermined, not as free.
API_LockableStatus ProjectInfoStatus(std::vector<std::int16_t>* holders)
{
    GS::Guid lockable;
    if (ACAPI_Teamwork_FindLockableObjectSet(GS::UniString::FromUtf8("ProjectInfo"), &lockable) != NoError) {
        return APILockableStatus_NotAvailable;
    }
    return ACAPI_Teamwork_GetLockableStatus(lockable, holders);
}

} // namespace

ProjectIdentity ReadProjectIdentity()
{
    ProjectIdentity identity;
    std::vector<std::vector<GS::UniString>> texts;
    if (ACAPI_AutoText_GetAutoTexts(&texts, 1) == NoError) {
        identity.ok = true;
        for (const auto& entry : texts) {
            // The label, the key and the value are read from places 0, 1 and 2, so a shorter entry
            // can't be used.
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
        // Trimmed before the key is built, so that a number made only of spaces counts as none and
        // the file is used instead.
        identity.number = TrimText(identity.number);
        identity.name = TrimText(identity.name);
    }

    std::string file;
    const ProjectRecord project;
    if (project.error == NoError) {
        identity.untitled = project.info.untitled;
        GS::UniString path;
        // An untitled project is known by no file: its shown name ("Untitled")
        // is shared by every new project, so it names none of them.
        if (!project.info.untitled && project.info.location != nullptr &&
            project.info.location->ToPath(&path) == NoError) {
            file = path.ToUtf8();
        }
        // Outside Teamwork the reservation keeps its default, NotTeamwork.
        if (project.info.teamwork) {
            std::vector<std::int16_t> holders;
            switch (ProjectInfoStatus(&holders)) {
            case APILockableStatus_Free: identity.reservation = ReservationState::NotReserved; break;
            case APILockableStatus_Editable: identity.reservation = ReservationState::ReservedByMe; break;
            case APILockableStatus_Locked:
                identity.reservation = ReservationState::ReservedByOther;
                if (!holders.empty()) {
                    GS::UniString holder;
                    if (ACAPI_Teamwork_GetUserName(holders.front(), &holder) == NoError) {
                        identity.reservedBy = holder.ToUtf8();
                    }
                }
                break;
            case APILockableStatus_NotExist: identity.reservation = ReservationState::ServerUnavailable; break;
            default: identity.reservation = ReservationState::Undetermined; break;
            }
        }
    }
    // The number goes before the file: with number 1042 the key is "number:1042" wherever the file
    // lies. A saved project that is given its first number therefore changes from a "file:" key to
    // a "number:" key.
    if (!identity.number.empty()) {
        identity.key = "number:" + identity.number;
    } else if (!file.empty()) {
        identity.key = "file:" + file;
    } else {
        identity.noKeyReason = kNoKey;
    }
    return identity;
}

bool CheckProjectInfoReservation(std::string& message)
{
    const ProjectRecord project;
    if (project.error != NoError) {
        message = "Could not read whether this is a Teamwork project.";
        return false;
    }
    if (!project.info.teamwork) {
        return true;
    }
    std::vector<std::int16_t> holders;
    const API_LockableStatus status = ProjectInfoStatus(&holders);
    // Editable is the one status of a Teamwork project that allows writing. Free is refused as
    // well, through the default case, because nobody has reserved Project Info yet.
    switch (status) {
    case APILockableStatus_Editable: return true;
    case APILockableStatus_NotAvailable:
        message = "Could not determine whether Project Info is reserved.";
        return false;
    case APILockableStatus_Locked: {
        GS::UniString holder;
        // The holder's name is used only when the host gives one that isn't empty; otherwise the
        // message stays general.
        if (!holders.empty() && ACAPI_Teamwork_GetUserName(holders.front(), &holder) == NoError && !holder.IsEmpty()) {
            message = "Project Info is reserved by " + holder.ToUtf8() + ".";
        } else {
            message = "Project Info is reserved by another team member.";
        }
        return false;
    }
    case APILockableStatus_NotExist: message = "The Teamwork server is not available."; return false;
    default: message = "Project Info is not reserved."; return false;
    }
}

} // namespace BRV
