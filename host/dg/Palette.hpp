#pragma once
// DG::Palette: a modeless palette that floats or docks; the host decides
// docking and the docked size.
#include "host/dg/Panel.hpp"
#include "host/gs/Guid.hpp"

namespace DG {

class Palette : public Panel {
public:
    Palette(GSResModule resModule, std::int16_t resId, GSResModule iconModule, const GS::Guid& guid);
    ~Palette() override;

    const GS::Guid& GetGuid() const { return guid_; }
    bool IsDocked() const;

    // Host events (idle, resize, close box) come between these.
    void BeginEventProcessing();
    void EndEventProcessing();

private:
    GS::Guid guid_;
};

} // namespace DG
