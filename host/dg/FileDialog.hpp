#pragma once
// DG::FileDialog: the host's dialog to choose a file to open, a file to save
// or a folder, with type filters.
#include "host/gs/Location.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <vector>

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
