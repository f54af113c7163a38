/*
 * Fits text by measuring whole candidate strings rather than adding up the widths of their parts.
 * The shorteners cut only where a UTF-8 character begins and pass each shortened result to the
 * watcher, if one is set. The wrappers collect words byte by byte, which is sound because a space
 * or line feed byte never occurs inside a multi-byte character. The limited wrap leaves the
 * shortening of its last line to Ellipsize.
 */
#include "shell/kit/TextFit.hpp"

#include <cstddef>

namespace UiKit {

namespace {

const std::string kEllipsis = "\xE2\x80\xA6"; // "…"

// Byte offsets where the text's characters begin, and its length at the end.
std::vector<std::size_t> CharacterStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    // Bytes of the form 10xxxxxx continue a character; others begin one. The three bytes of "aé"
    // give the starts 0 and 1 and the end 3.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

ShortenedTextWatcher gWatcher;

std::string Shortened(std::string text)
{
    if (gWatcher)
        gWatcher(text);
    return text;
}

} // namespace

void WatchShortenedTexts(ShortenedTextWatcher watcher)
{
    gWatcher = std::move(watcher);
}

std::string Ellipsize(const std::string& text, const MeasureText& measure, double maxWidth)
{
    if (measure(text) <= maxWidth)
        return text;
    const std::vector<std::size_t> starts = CharacterStarts(text);
    const std::size_t count = starts.size() - 1;
    // The test sees keep before it is lowered: a text of five characters tries 4, 3 and 2, then
    // falls through to the bare "…", which is returned without being measured.
    for (std::size_t keep = count; keep-- > 2;) {
        std::string candidate = text.substr(0, starts[keep]) + kEllipsis;
        if (measure(candidate) <= maxWidth)
            return Shortened(std::move(candidate));
    }
    return Shortened(kEllipsis);
}

std::string EllipsizeStart(const std::string& text, const MeasureText& measure, double maxWidth)
{
    if (measure(text) <= maxWidth)
        return text;
    const std::vector<std::size_t> starts = CharacterStarts(text);
    const std::size_t count = starts.size() - 1;
    for (std::size_t drop = 1; count - drop >= 2; ++drop) {
        std::string candidate = kEllipsis + text.substr(starts[drop]);
        if (measure(candidate) <= maxWidth)
            return Shortened(std::move(candidate));
    }
    return Shortened(kEllipsis);
}

std::vector<std::string> WrapWords(const std::string& text, const MeasureText& measure, double maxWidth)
{
    std::vector<std::string> lines;
    std::string word;
    std::string line;
    // A run of spaces counts as one, since an empty word is skipped. The first word of a line is
    // taken unmeasured, which is how an overlong word gets its own line.
    const auto endWord = [&] {
        if (word.empty())
            return;
        if (line.empty()) {
            line = word;
        } else if (std::string joined = line + " " + word; measure(joined) <= maxWidth) {
            line = std::move(joined);
        } else {
            lines.push_back(line);
            line = word;
        }
        word.clear();
    };
    for (const char c : text) {
        if (c == ' ') {
            endWord();
        } else if (c == '\n') {
            endWord();
            lines.push_back(line);
            line.clear();
        } else {
            word += c;
        }
    }
    endWord();
    // For "a" with a trailing line feed, the loop has stored "a" and the empty rest adds nothing;
    // for an empty text no line exists yet, so one is added.
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

std::vector<std::string> WrapWordsLimited(const std::string& text, const MeasureText& measure, double maxWidth,
                                          int maxLines)
{
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word inside the loop, so nothing is left over after it.
    for (const char c : text + " ") {
        if (c == ' ' || c == '\n') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (line.empty()) {
            line = words[i];
            continue;
        }
        std::string joined = line + " " + words[i];
        if (measure(joined) <= maxWidth) {
            line = std::move(joined);
            continue;
        }
        // The last allowed line takes all remaining words unmeasured: with maxLines 3 that happens
        // once two lines are stored. A maxLines of 0 or less acts as 1.
        if (maxLines <= 1 || static_cast<int>(lines.size()) >= maxLines - 1) {
            for (std::size_t j = i; j < words.size(); ++j)
                line += " " + words[j];
            break;
        }
        lines.push_back(line);
        line = words[i];
    }
    // A fitting line comes back from Ellipsize unchanged. A text without words yields no line at
    // all, unlike in WrapWords.
    if (!line.empty())
        lines.push_back(Ellipsize(line, measure, maxWidth));
    return lines;
}

} // namespace UiKit
