// Opening a package's unpacked tree as a save reads it: the content types, the
// package relationships, the main part and the custom properties, from any
// bytes (the input's sections are separated by NUL bytes). Checks: the edits
// of parts that were well formed are well formed, and only plain part names
// are listed for filling.
#include "brevane/PackageParts.hpp"
#include "brevane/WordPackage.hpp"
#include "brevane/XmlPartCheck.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path& Tree()
{
    static const fs::path tree = fs::temp_directory_path() / ("talvero-fuzz-parts-" + std::to_string(::getpid()));
    return tree;
}

void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> sections;
    for (std::size_t at = 0; sections.size() < 4;) {
        const std::size_t end = input.find('\0', at);
        sections.push_back(input.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    sections.resize(4);
    for (const std::string& name : BRV::ListWordParts(sections[0])) {
        if (!BRV::IsPlainPartName(name))
            std::abort();
    }
    std::error_code ec;
    fs::remove_all(Tree(), ec);
    Write(Tree() / "[Content_Types].xml", sections[0]);
    Write(Tree() / "_rels" / ".rels", sections[1]);
    Write(Tree() / "word" / "document.xml", sections[2]);
    Write(Tree() / "docProps" / "custom.xml", sections[3]);
    const std::vector<BRV::FieldValue> values = {{"Client", "A & B"}, {"Project Number", "17"}};
    const BRV::DocumentProperties properties{"North", "17", "Letter.dotx", "TALVERO One 1.2.0.0"};
    for (BRV::PackageMode mode : {BRV::PackageMode::Template, BRV::PackageMode::Document}) {
        BRV::FillStats stats;
        BRV::FillMemo memo;
        const BRV::PackageEdits edits = BRV::EditPackageParts(Tree().string(), mode, values, properties, stats, memo);
        if (!edits.ok)
            std::abort(); // the content types were written
        for (const auto& [name, text] : edits.changed) {
            const std::string& before = name == "[Content_Types].xml"   ? sections[0]
                                        : name == "_rels/.rels"         ? sections[1]
                                        : name == "docProps/custom.xml" ? sections[3]
                                                                        : sections[2];
            if (BRV::IsWellFormedPart(before) && !BRV::IsWellFormedPart(text))
                std::abort();
        }
    }
    fs::remove_all(Tree(), ec);
    return 0;
}
