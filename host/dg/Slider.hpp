#pragma once
// DG::Slider: a whole number within [min, max], dragged by the user: tracking
// events while the thumb moves, one change event when it is let go.
#include "host/dg/Item.hpp"

namespace DG {

class Slider;

using SliderMoveEvent = ItemEventOf<Slider>;

class SliderObserver : public ItemObserver {
public:
    virtual ~SliderObserver();
    virtual void SliderTracked(const SliderMoveEvent& ev);
    virtual void SliderChanged(const SliderMoveEvent& ev);
};

class Slider : public Item {
public:
    Slider(Panel& panel, std::int16_t index) : Item(panel, index, ItemKind::Slider) {}
    ~Slider() override;
    void Attach(SliderObserver& observer) { observers_.Attach(observer); }
    void Detach(SliderObserver& observer) { observers_.Detach(observer); }
    void SetValue(std::int32_t value);
    std::int32_t GetValue() const;
    void SetMin(std::int32_t min);
    void SetMax(std::int32_t max);
    std::int32_t GetMin() const;
    std::int32_t GetMax() const;

private:
    friend struct DGHost::Dispatcher;
    ObserverList<SliderObserver> observers_;
};

} // namespace DG
