#pragma once
// The text of one string item (<si> of the shared strings, <is> of an inline
// string cell): its <t> elements, phonetic runs skipped.
#include <cstdint>
#include <string>
#include <string_view>

namespace XL {

struct RichTextCollector {
    std::int32_t phonetic = 0; // depth inside rPh
    bool inT = false;
    std::string text;
    // Ready for the next item; the text keeps its room.
    void Clear()
    {
        phonetic = 0;
        inT = false;
        text.clear();
    }
    void Start(std::string_view local)
    {
        if (local == "rPh") {
            ++phonetic;
        } else if (local == "t" && phonetic == 0) {
            inT = true;
        }
    }
    void End(std::string_view local)
    {
        if (local == "rPh" && phonetic > 0) {
            --phonetic;
        } else if (local == "t") {
            inT = false;
        }
    }
    void Text(std::string_view piece)
    {
        if (inT) {
            text.append(piece);
        }
    }
};

} // namespace XL
