#pragma once
// What the workbook views need to know of the open project: its Project Number
// and Project Name as the host's autotexts give them, and the labels under which
// the host lists the two. Main thread only.
#include <string>

namespace BRV {

struct ProjectIdentity {
    bool ok = false;         // the autotext list was read
    std::string name;        // PROJECTNAME, trimmed
    std::string number;      // PROJECTNUMBER, trimmed
    std::string nameLabel;   // untrimmed
    std::string numberLabel; // untrimmed
};

// Reads the autotexts of kind 1; a failed read leaves everything empty.
ProjectIdentity ReadProjectIdentity();

} // namespace BRV
