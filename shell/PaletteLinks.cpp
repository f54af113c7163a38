/*
 * Stores one set of callbacks; setting it replaces every entry, even with empty ones.
 */
#include "shell/PaletteLinks.hpp"

#include <utility>

namespace Shell {

namespace {
PaletteLinks gLinks;
} // namespace

void SetPaletteLinks(PaletteLinks links)
{
    gLinks = std::move(links);
}

const PaletteLinks& GetPaletteLinks()
{
    return gLinks;
}

} // namespace Shell
