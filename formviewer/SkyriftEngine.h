// The engine types the form viewer runs on.
#pragma once

#include "CommonUnit.h"
#include "OutputManager.h"
#include "ThreadManager.h"

struct TSkyriftEngine {
    using TOutputManagerType = TOutputManager;
    using TThreadManagerType = TThreadmanager<TThreadObjectForm>;
    using TDynamicWaitType = TDYNAMIC_WAIT;
};
