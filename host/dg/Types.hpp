#pragma once
// Basic types of the dialog library: points and rectangles in points (16-bit,
// y downwards, relative to the panel's client area), and the library's codes.
#include <cstdint>

namespace DG {

struct Point {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// left and top inside, right and bottom just outside.
struct Rect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
        : left(l), top(t), right(r), bottom(b)
    {}
    std::int16_t GetLeft() const { return left; }
    std::int16_t GetTop() const { return top; }
    std::int16_t GetRight() const { return right; }
    std::int16_t GetBottom() const { return bottom; }
    std::int16_t GetWidth() const { return static_cast<std::int16_t>(right - left); }
    std::int16_t GetHeight() const { return static_cast<std::int16_t>(bottom - top); }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// How a panel may be resized by the user.
enum GrowType : std::int16_t {
    NoGrow = 0,
    HGrow = 1,  // horizontally only
    VGrow = 2,  // vertically only
    HVGrow = 3, // both ways
};

// The corner or side that stays in place when a panel changes size.
enum FixPoint : std::int16_t {
    TopLeft = 1,
    TopCenter = 2,
    TopRight = 3,
    CenterLeft = 4,
    Center = 5,
    CenterRight = 6,
    BottomLeft = 7,
    BottomCenter = 8,
    BottomRight = 9,
};

// Show a panel in front of all others.
inline constexpr std::int16_t kTopMost = -32768;

enum class ModalResponse : std::int16_t { Accept = 1, Cancel = 2 };

// Keys of hot keys: characters by their code, special keys negative.
namespace Key {
inline constexpr std::int32_t Return = -2;
inline constexpr std::int32_t Enter = -3;
inline constexpr std::int32_t Tab = -4;
inline constexpr std::int32_t Esc = -5;
inline constexpr std::int32_t Delete = -6;
inline constexpr std::int32_t Left = -10;
inline constexpr std::int32_t Right = -11;
inline constexpr std::int32_t Up = -12;
inline constexpr std::int32_t Down = -13;

// Modifier bits.
inline constexpr std::int32_t NoModifier = 0;
inline constexpr std::int32_t Command = 1;
inline constexpr std::int32_t Shift = 2;
inline constexpr std::int32_t Option = 4;
} // namespace Key

// Dialog font codes: sizes 0 (large) to 4 (small), style bits.
namespace Font {
inline constexpr std::int32_t Large = 0;
inline constexpr std::int32_t Small = 4;
inline constexpr std::int32_t Plain = 0;
inline constexpr std::int32_t Bold = 16;
} // namespace Font

// The kinds of items a dialog resource holds.
enum class ItemKind : std::int16_t {
    Button,
    IconButton,
    StaticText,
    UserItem,
    PopUp,
    ListBox,
    CheckBox,
    PushCheck,
    RadioButton,
    PushRadio,
    TextEdit,
    IntEdit,
    RealEdit,
    Slider,
    Icon,
    Separator,
    TabControl,
};

// Justification of static texts and list-box fields.
enum class Justification : std::int16_t { Left, Center, Right };

} // namespace DG
