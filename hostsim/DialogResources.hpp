#pragma once
// Dialog and icon resources in resource text.
//
//     DIALOG 32300
//         modal 520 300 "About TALVERO One"
//         1 button 420 260 84 24 "Close"
//         2 user 440 16 64 64
//         3 text 16 16 410 20 "TALVERO One" large bold
//     end
//
// The first row is the panel: palette, modal or page, its width and height,
// then optionally its title and grow=none|h|v|both. Every further row is one
// item, in index order from 1: the index, the kind, x, y, width, height, then
// quoted texts and flags. Kinds: button, iconbutton, text, user, popup,
// listbox, check, pushcheck, radio, pushradio, edit, intedit, realedit,
// slider, icon, separator, tab. The first text is the item's text; a pop-up's
// texts are its entries, a tab control's its tabs, a list box's its header
// fields. Flags: large, small, size=0..4, bold, center, right, disabled,
// hidden, header, group=N, icon=N, min=X, max=X, value=X.
//
//     ICON 32100
//         size 32 32
//         fill #E07B3C #F08A4B  4 28  16 6  28 28
//         stroke #263238 #F2F2F2 2  6 20  26 20
//         disc #1F5FD0 - 16 16 4
//     end
//
// An icon is drawn in a design box (size, default 32 × 32) from shapes, each
// with its colour in the light and in the dark appearance ("-": the same):
// fill (a polygon of three or more points), stroke (a line width, then two or
// more points) and disc (centre and radius).
#include "host/draw/VectorImage.hpp"
#include "hostsim/ResourceModule.hpp"
#include "hostsim/dg/DialogResource.hpp"

#include <memory>
#include <string>

namespace HostSim {

// Null with the reason in `why` for a malformed resource.
std::shared_ptr<DGHost::DialogResource> ReadDialogResource(const Resource& res, std::string* why);
std::shared_ptr<NewDisplay::VectorImage> ReadIconResource(const Resource& res, bool dark, std::string* why);

} // namespace HostSim
