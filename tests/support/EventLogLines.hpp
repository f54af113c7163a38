#pragma once
// The add-on's event log as a test reads it: APPDATA points at a scratch folder
// (or a folder of a given name in it) for the scope, and Texts() gives each
// line's text without its time and host stamp.
#include "tests/support/ScratchFolder.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

class ScratchEventLog {
public:
    ScratchEventLog() = default;
    // APPDATA in a folder of the name (UTF-8) in the scratch folder.
    explicit ScratchEventLog(const std::string& name)
        : appData_(scratch_.Path() / std::u8string(name.begin(), name.end()))
    {
        std::filesystem::create_directories(appData_);
    }

    std::filesystem::path File() const { return appData_ / "TALVERO" / "TALVERO One" / "events.log"; }

    // The texts of the lines written so far, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        std::istringstream in(ReadAll(File()));
        std::string line;
        const std::string stamp = "] ";
        while (std::getline(in, line)) {
            const std::size_t at = line.find(stamp);
            texts.push_back(at == std::string::npos ? line : line.substr(at + stamp.size()));
        }
        return texts;
    }

    // Whether a line's text holds `text`.
    bool Has(const std::string& text) const
    {
        for (const std::string& line : Texts())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // The texts, each ended by a line feed: for a failure's message.
    std::string Joined() const
    {
        std::string all;
        for (const std::string& line : Texts())
            all += line + "\n";
        return all;
    }

private:
    ScratchFolder scratch_;
    std::filesystem::path appData_ = scratch_.Path();
    // UTF-8 on both systems.
    ScopedEnv appDataVar_{"APPDATA", std::string(reinterpret_cast<const char*>(appData_.u8string().c_str()))};
};

} // namespace TestSupport
