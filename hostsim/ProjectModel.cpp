#include "hostsim/ProjectModel.hpp"

#include <cstdio>

namespace HostSim {

std::string JsonQuote(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(u));
                out += buf;
            } else {
                out.push_back(c);
            }
        }
    }
    return out + "\"";
}

std::string ProjectModel::ToJson() const
{
    std::string out = "{\n";
    out += "  \"name\": " + JsonQuote(name) + ",\n";
    out += std::string("  \"open\": ") + (open ? "true" : "false") + "\n";
    out += "}\n";
    return out;
}

} // namespace HostSim
