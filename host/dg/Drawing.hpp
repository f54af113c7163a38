#pragma once
// What custom drawing takes from the dialog library: the dialog fonts by their
// codes, icons of a resource module, and the drawing context of a user item's
// update event.
#include "host/api/ApiTypes.hpp"
#include "host/draw/Font.hpp"
#include "host/draw/NativeContext.hpp"
#include "host/draw/VectorImage.hpp"

#include <cstdint>
#include <memory>

namespace DG {

class UserItemUpdateEvent;

// The dialog font of size code `size` (0 large to 4 small) and style `style`
// (0 plain, 16 bold).
TE::Font GetFont(std::int32_t size, std::int32_t style);

// An icon resource: one picture for the light and one for the dark appearance.
class Icon {
public:
    Icon() = default;
    Icon(GSResModule resModule, std::int16_t id);

    bool IsEmpty() const { return !light_; }
    std::int16_t GetId() const { return id_; }
    // The picture for the appearance in force, or for `dark`.
    const NewDisplay::VectorImage* Image() const;
    const NewDisplay::VectorImage* Image(bool dark) const;

private:
    std::int16_t id_ = 0;
    std::shared_ptr<const NewDisplay::VectorImage> light_;
    std::shared_ptr<const NewDisplay::VectorImage> dark_;
};

// Draws `icon` scaled into the rectangle: faded when `grayed`; `opacity` out
// of 256; `maxSize` the largest edge in points it is drawn at.
void DrawIcon(NewDisplay::NativeContext& context, const Icon& icon, double left, double top, double right,
              double bottom, bool grayed = false, std::int32_t opacity = 256, std::int32_t maxSize = 1024);

} // namespace DG

namespace NewDisplay {

// The drawing context of a user item's update event.
class UserItemUpdateNativeContext : public NativeContext {
public:
    explicit UserItemUpdateNativeContext(const DG::UserItemUpdateEvent& ev);
};

} // namespace NewDisplay
