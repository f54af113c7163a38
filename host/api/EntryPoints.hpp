#pragma once
// The four entry points that an add-on writes and the host calls, in this
// order: CheckEnvironment, RegisterInterface, Initialize, then FreeData when the
// add-on is unloaded. All of them run on the host's main thread.
#include "host/api/ApiTypes.hpp"

API_AddonType CheckEnvironment(API_EnvirParams* envir);
GSErrCode RegisterInterface();
GSErrCode Initialize();
GSErrCode FreeData();
