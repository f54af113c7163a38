/*
 * Keeps one handler per kind of notification and calls it on request. The Catch methods replace
 * whatever was installed before, and a null handler uninstalls. The Send methods filter by the
 * stored mask or type, build the record the handler expects and hand back its result. An empty
 * optional therefore means that nobody was called, which differs from a handler that answered
 * NoError.
 */
#include "hostsim/Notifications.hpp"

namespace HostSim {

GSErrCode Notifications::CatchProjectEvent(std::uint32_t eventMask, APIProjectEventHandlerProc handler)
{
    project_ = handler;
    // The mask is dropped with the handler, so ProjectEventMask() reports 0 once nothing is
    // installed.
    projectMask_ = handler == nullptr ? 0 : eventMask;
    return NoError;
}

GSErrCode Notifications::CatchSelectionChange(APISelectionChangeHandlerProc handler)
{
    selection_ = handler;
    return NoError;
}

GSErrCode Notifications::CatchNewElement(const API_ToolBoxItem* elemType, APIElementEventHandlerProc handler)
{
    newElement_ = handler;
    // Cleared first so that a filter from an earlier installation cannot linger; with a null
    // elemType it stays empty and lets every type through. The type is copied out, so the caller's
    // item need not outlive the call.
    newElementType_.reset();
    if (handler != nullptr && elemType != nullptr)
        newElementType_ = elemType->type;
    return NoError;
}

GSErrCode Notifications::CatchViewEvent(std::int32_t eventMask, std::int32_t /*mapId*/, APIViewEventHandlerProc handler)
{
    view_ = handler;
    viewMask_ = handler == nullptr ? 0 : eventMask;
    return NoError;
}

GSErrCode Notifications::CatchLockableReservationChange(APILockChangeHandlerProc handler)
{
    lock_ = handler;
    return NoError;
}

std::optional<GSErrCode> Notifications::SendProjectEvent(API_NotifyEventID event, std::int32_t param) const
{
    // Events are tested as bits of the mask, so a handler installed with mask 0 is not called.
    if (project_ == nullptr || (projectMask_ & event) == 0)
        return std::nullopt;
    return project_(event, param);
}

std::optional<GSErrCode> Notifications::SendSelectionChange(const GS::Guid* selected) const
{
    if (selection_ == nullptr)
        return std::nullopt;
    if (selected == nullptr)
        return selection_(nullptr);
    // The record lives on this stack frame, so a handler must not keep its address after
    // returning.
    API_Neig neig;
    neig.guid = *selected;
    return selection_(&neig);
}

std::optional<GSErrCode> Notifications::SendNewElement(const GS::Guid& guid, std::int32_t elemType,
                                                       std::int32_t notifId) const
{
    if (newElement_ == nullptr || (newElementType_ && *newElementType_ != elemType))
        return std::nullopt;
    API_NotifyElementType record;
    record.notifID = notifId;
    record.elemHead.guid = guid;
    record.elemHead.type = elemType;
    return newElement_(&record);
}

std::optional<GSErrCode> Notifications::SendViewOpened(const GS::Guid& viewItem) const
{
    // With mask 12 the test gives 8 and the handler is called; with mask 4 it gives 0 and it is
    // not.
    if (view_ == nullptr || (viewMask_ & kViewEventOpened) == 0)
        return std::nullopt;
    API_NotifyViewEventType record;
    record.notifID = kViewEventOpened;
    record.itemGuid = viewItem;
    return view_(&record);
}

std::optional<GSErrCode> Notifications::SendReservationChange(const GS::Guid& object, std::int16_t owner) const
{
    if (lock_ == nullptr)
        return std::nullopt;
    return lock_(object, owner);
}

int Notifications::InstalledCount() const
{
    return (project_ != nullptr) + (selection_ != nullptr) + (newElement_ != nullptr) + (view_ != nullptr) +
           (lock_ != nullptr);
}

} // namespace HostSim
