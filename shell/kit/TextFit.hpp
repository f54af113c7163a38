#pragma once
// Fitting text into a width: shortening with "…" and word wrapping. The width
// of a text comes from a measure function, so the same rules serve every font.
// Text is UTF-8; shortening removes whole characters.
#include <functional>
#include <string>
#include <vector>

namespace UiKit {

using MeasureText = std::function<double(const std::string&)>;

// The text itself when it is at most `maxWidth` wide; otherwise the longest
// start of it followed by "…" that fits; "…" alone once fewer than two
// characters would remain.
std::string Ellipsize(const std::string& text, const MeasureText& measure, double maxWidth);
// The same, removing characters from the start and putting "…" in front.
std::string EllipsizeStart(const std::string& text, const MeasureText& measure, double maxWidth);

// Word wrap: spaces end words, a line feed ends the line (an empty line stays);
// an empty text gives one empty line, a trailing line feed adds none. A word
// wider than `maxWidth` keeps a line of its own.
std::vector<std::string> WrapWords(const std::string& text, const MeasureText& measure, double maxWidth);

// At most `maxLines` lines of a wrap that takes line feeds as spaces; the words
// that do not fit go onto the last line, which alone is shortened with "…".
std::vector<std::string> WrapWordsLimited(const std::string& text, const MeasureText& measure, double maxWidth,
                                          int maxLines);

// Tests: while set, told of every text Ellipsize or EllipsizeStart shortened
// (the shortened text, with its "…").
using ShortenedTextWatcher = std::function<void(const std::string& shortened)>;
void WatchShortenedTexts(ShortenedTextWatcher watcher);

} // namespace UiKit
