#pragma once
// The file-name pattern of generated documents ("{project} - {template}"): its
// check, its expansion, the clean-up into a Windows file name, and the small
// name helpers the document batches share.
#include "brevane/FieldIndex.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace BRV {

struct PatternValues {
    std::string project;
    std::string templateName;
    std::string date;
    const std::vector<FieldValue>* fields = nullptr;
};

// Empty when the pattern can be used, else the message of its first fault.
std::string ValidateFileNamePattern(std::string_view pattern, const std::vector<std::string>& fieldNames);

// The document's file name, ending in ".docx".
std::string ExpandFileNamePattern(std::string_view pattern, const PatternValues& values);

// A name without forbidden characters, at most 120 code points, or `fallback`.
std::string SanitizeFileName(std::string_view text, std::string_view fallback);

std::string StripDocxExtension(std::string_view pattern);
void TrimDotsAndSpaces(std::string& text);
bool HasDocxExtension(std::string_view name);
std::string FileStemOf(std::string_view path);

// “text” (curly quotes).
std::string QuoteName(std::string_view text);
bool NamesEqualLoose(std::string_view a, std::string_view b);
bool FieldNameMatches(std::string_view fieldName, std::string_view wanted);

} // namespace BRV
