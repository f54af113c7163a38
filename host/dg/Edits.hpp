#pragma once
// Text edits and number edits (whole and real numbers, each within limits).
#include "host/dg/Item.hpp"

namespace DG {

class TextEdit;
class IntEdit;
class RealEdit;

using TextEditChangeEvent = ItemEventOf<TextEdit>;
using IntEditChangeEvent = ItemEventOf<IntEdit>;
using RealEditChangeEvent = ItemEventOf<RealEdit>;

class TextEditObserver : public ItemObserver {
public:
    virtual ~TextEditObserver();
    virtual void TextEditChanged(const TextEditChangeEvent& ev);
};

class IntEditObserver : public ItemObserver {
public:
    virtual ~IntEditObserver();
    virtual void IntEditChanged(const IntEditChangeEvent& ev);
};

class RealEditObserver : public ItemObserver {
public:
    virtual ~RealEditObserver();
    virtual void RealEditChanged(const RealEditChangeEvent& ev);
};

// The text is the item's text (Item::SetText, GetText); setting it from the
// code tells no observer. With a length limit (the resource's or one set by
// the code) the user can't type more characters (UTF-16 units) than that, and
// a longer text set from the code is cut to it.
class TextEdit : public Item {
public:
    TextEdit(Panel& panel, std::int16_t index) : Item(panel, index, ItemKind::TextEdit) {}
    ~TextEdit() override;
    void Attach(TextEditObserver& observer) { observers_.Attach(observer); }
    void Detach(TextEditObserver& observer) { observers_.Detach(observer); }
    // 0: no limit.
    void SetMaxLength(std::int32_t length);
    std::int32_t GetMaxLength() const;

private:
    friend struct DGHost::Dispatcher;
    ObserverList<TextEditObserver> observers_;
};

class IntEdit : public Item {
public:
    IntEdit(Panel& panel, std::int16_t index) : Item(panel, index, ItemKind::IntEdit) {}
    ~IntEdit() override;
    void Attach(IntEditObserver& observer) { observers_.Attach(observer); }
    void Detach(IntEditObserver& observer) { observers_.Detach(observer); }
    // Values are kept within [min, max].
    void SetValue(std::int32_t value);
    std::int32_t GetValue() const;
    void SetMin(std::int32_t min);
    void SetMax(std::int32_t max);
    std::int32_t GetMin() const;
    std::int32_t GetMax() const;

private:
    friend struct DGHost::Dispatcher;
    ObserverList<IntEditObserver> observers_;
};

class RealEdit : public Item {
public:
    RealEdit(Panel& panel, std::int16_t index) : Item(panel, index, ItemKind::RealEdit) {}
    ~RealEdit() override;
    void Attach(RealEditObserver& observer) { observers_.Attach(observer); }
    void Detach(RealEditObserver& observer) { observers_.Detach(observer); }
    void SetValue(double value);
    double GetValue() const;
    void SetMin(double min);
    void SetMax(double max);
    double GetMin() const;
    double GetMax() const;

private:
    friend struct DGHost::Dispatcher;
    ObserverList<RealEditObserver> observers_;
};

// A real edit whose value is a length in metres; the host shows it in the
// user's length units.
class LengthEdit : public RealEdit {
public:
    LengthEdit(Panel& panel, std::int16_t index) : RealEdit(panel, index) {}
};

} // namespace DG
