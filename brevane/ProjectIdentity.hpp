#pragma once
// What Brevane asks the host about the open project: its Project Number and
// Project Name as the host's autotexts give them, the labels under which the
// host lists the two, its file, its Teamwork reservation of Project Info, and
// its identity key, the name of its entry in the settings. Main thread only;
// nothing here changes the project.
#include <cstdint>
#include <string>

namespace BRV {

enum class ReservationState : std::int32_t {
    NotTeamwork = 0,
    ReservedByMe = 1,
    NotReserved = 2,
    ReservedByOther = 3,
    ServerUnavailable = 4,
    Undetermined = 5,
};

struct ProjectIdentity {
    bool ok = false;         // the autotext list was read
    std::string name;        // PROJECTNAME, trimmed
    std::string number;      // PROJECTNUMBER, trimmed
    std::string nameLabel;   // untrimmed
    std::string numberLabel; // untrimmed
    ReservationState reservation = ReservationState::NotTeamwork;
    std::string reservedBy; // the holder's name, for ReservedByOther when the host names one
    bool untitled = false;  // the project has never been saved
    // "number:" + number, else "file:" + the project's file; empty when the
    // project has neither, and then `noKeyReason` says why nothing is kept.
    std::string key;
    std::string noKeyReason;
};

// Never fails as a whole: a failed host call leaves its fields at their defaults.
ProjectIdentity ReadProjectIdentity();

// True when Project Info may be written now; else false with a one-sentence
// reason in `message`.
bool CheckProjectInfoReservation(std::string& message);

} // namespace BRV
