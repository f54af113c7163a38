#pragma once
// The texts that tell what a document batch did (one line per document with
// indented extra lines, the summary, counts) and the report file beside the
// documents.
#include "brevane/BatchResults.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace BRV {

std::vector<std::string> DescribeDocumentResult(const BatchResults& results);
std::string JoinFieldTokens(const std::vector<std::string>& names);
std::string SummarizeOutcomes(const BatchResults& results);
std::string CountText(std::uint64_t count, std::string_view singular, std::string_view plural);
std::int32_t CountResultsWithOutcome(const BatchResults& results, DocumentOutcome outcome);
std::int32_t CountResultsToCheck(const BatchResults& results);
std::string BackupPathForReport(const DocumentResult& result);

std::string LocalTimeText(const char* format);
std::string NowTimestampText();
std::string TodayDateText();

// Writes "BRV <kind> Report <date time>.txt" (or a numbered name) into `folder`
// and returns its path; empty when no report could be written. An existing
// file is never opened.
std::string WriteBatchReport(const std::string& folder, std::string_view kind, const std::vector<std::string>& lines);

} // namespace BRV
