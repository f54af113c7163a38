#pragma once
// The package-level parts of a Word document, edited as text: the Word parts the
// content types name, the Override and the Relationship of the custom properties
// part, and the custom document properties themselves.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace BRV {

// The parts to fill, main document first, without the leading "/". Only plain
// relative part names are listed.
std::vector<std::string> ListWordParts(const std::string& contentTypes);

std::string EnsureContentTypeOverride(const std::string& contentTypes, const std::string& partName,
                                      const std::string& contentType);

std::string EnsureRelationship(const std::string& relationships, const std::string& type, const std::string& target);

// Property name -> value; empty when the text is not well formed.
std::map<std::string, std::string> ParseCustomPropertiesXml(const std::string& text);

std::string WriteCustomProperties(const std::string& text,
                                  const std::vector<std::pair<std::string, std::string>>& pairs);

// True for a part name made of non-empty segments separated by "/", none of
// them "." or "..", without "\" or ":".
bool IsPlainPartName(const std::string& name);

} // namespace BRV
