#pragma once
// DG::FileDialog: the host's dialog to choose a file to open, a file to save
// or a folder, with type filters: patterns, or a group of the file types an
// add-on registers with the host's file-type manager (FTM).
#include "host/gs/Location.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <vector>

namespace FTM {

// A file type: what the host's dialogs call it, and its extension ("docx").
struct FileType {
    GS::UniString description;
    GS::UniString extension;
};

struct GroupID {
    std::int32_t value = 0; // from 1
};

// The file types an add-on registers, under the add-on's name, in named groups.
class FileTypeManager {
public:
    struct Group {
        GS::UniString name;
        std::vector<FileType> types;
    };

    explicit FileTypeManager(const GS::UniString& name) : name_(name) {}
    GroupID AddGroup(const GS::UniString& name)
    {
        groups_.push_back(Group{name, {}});
        return GroupID{static_cast<std::int32_t>(groups_.size())};
    }
    // Adds the type to the group; a group the manager doesn't know is ignored.
    void AddType(const FileType& type, GroupID group)
    {
        if (group.value >= 1 && static_cast<std::size_t>(group.value) <= groups_.size())
            groups_[static_cast<std::size_t>(group.value - 1)].types.push_back(type);
    }
    const GS::UniString& GetName() const { return name_; }
    // The group, or null.
    const Group* GetGroup(GroupID group) const
    {
        return group.value >= 1 && static_cast<std::size_t>(group.value) <= groups_.size()
                   ? &groups_[static_cast<std::size_t>(group.value - 1)]
                   : nullptr;
    }

private:
    GS::UniString name_;
    std::vector<Group> groups_;
};

} // namespace FTM

namespace DG {

class FileDialog {
public:
    enum class Type { OpenFile, Save, OpenFolder };

    explicit FileDialog(Type type) : type_(type) {}

    Type GetType() const { return type_; }
    void SetTitle(const GS::UniString& title) { title_ = title; }
    const GS::UniString& GetTitle() const { return title_; }
    // A filter: its description and its patterns, e.g. "*.dxf;*.DXF".
    // Returns the filter's number, from 1.
    std::int16_t AddFilter(const GS::UniString& description, const GS::UniString& patterns);
    // A filter of the registered types of one group, under the given text.
    std::int16_t AddFilter(const FTM::FileTypeManager& manager, FTM::GroupID group, const GS::UniString& description);
    void SelectFilter(std::int16_t filter) { selectedFilter_ = filter; }
    std::int16_t GetSelectedFilter() const { return selectedFilter_; }
    void SetFolder(const IO::Location& folder) { folder_ = folder; }
    void SetFileName(const GS::UniString& name) { fileName_ = name; }

    // An open-file dialog in which the user may choose several files.
    void EnableMultiSelection() { multiple_ = true; }
    bool IsMultiSelection() const { return multiple_; }

    // Runs the dialog; false when the user cancelled.
    bool Invoke();
    // The first chosen file (or the folder).
    const IO::Location& GetSelectedFile() const { return selected_; }
    // Every chosen file, in the order chosen.
    const std::vector<IO::Location>& GetSelectedFiles() const { return selectedAll_; }

    struct Filter {
        GS::UniString description;
        GS::UniString patterns;
        GS::UniString fileTypes; // a group's filter: "manager / group: description (.ext), ..."
    };
    const std::vector<Filter>& GetFilters() const { return filters_; }
    const IO::Location& GetFolder() const { return folder_; }
    const GS::UniString& GetFileName() const { return fileName_; }

private:
    Type type_;
    GS::UniString title_;
    std::vector<Filter> filters_;
    std::int16_t selectedFilter_ = 1;
    IO::Location folder_;
    GS::UniString fileName_;
    IO::Location selected_;
    std::vector<IO::Location> selectedAll_;
    bool multiple_ = false;
};

} // namespace DG
