#pragma once
// The five kinds of notification an add-on can ask for, and their delivery to
// the handlers it installed. Main thread only.
#include "host/api/ApiTypes.hpp"

#include <optional>

namespace HostSim {

// The view-event flag of "a view was opened".
inline constexpr std::int32_t kViewEventOpened = 8;

class Notifications {
public:
    GSErrCode CatchProjectEvent(std::uint32_t eventMask, APIProjectEventHandlerProc handler);
    GSErrCode CatchSelectionChange(APISelectionChangeHandlerProc handler);
    GSErrCode CatchNewElement(const API_ToolBoxItem* elemType, APIElementEventHandlerProc handler);
    GSErrCode CatchViewEvent(std::int32_t eventMask, std::int32_t mapId, APIViewEventHandlerProc handler);
    GSErrCode CatchLockableReservationChange(APILockChangeHandlerProc handler);

    // Each delivers to the installed handler when it asked for the event and
    // answers the handler's result; nullopt when no handler was called.
    std::optional<GSErrCode> SendProjectEvent(API_NotifyEventID event, std::int32_t param) const;
    // Null: the host passes no selection record (nothing is selected).
    std::optional<GSErrCode> SendSelectionChange(const GS::Guid* selected) const;
    std::optional<GSErrCode> SendNewElement(const GS::Guid& guid, std::int32_t elemType, std::int32_t notifId) const;
    std::optional<GSErrCode> SendViewOpened(const GS::Guid& viewItem) const;
    std::optional<GSErrCode> SendReservationChange(const GS::Guid& object, std::int16_t owner) const;

    // How many of the five handlers are installed.
    int InstalledCount() const;
    std::uint32_t ProjectEventMask() const { return projectMask_; }
    void Clear() { *this = Notifications{}; }

private:
    std::uint32_t projectMask_ = 0;
    APIProjectEventHandlerProc project_ = nullptr;
    APISelectionChangeHandlerProc selection_ = nullptr;
    std::optional<std::int32_t> newElementType_; // empty: every type
    APIElementEventHandlerProc newElement_ = nullptr;
    std::int32_t viewMask_ = 0;
    APIViewEventHandlerProc view_ = nullptr;
    APILockChangeHandlerProc lock_ = nullptr;
};

} // namespace HostSim
