// What a run keeps from one step to the next, made at its start and gone at
// its end, however it ends: the directories the names back end holds, the
// handle table and the record store. A run in the same process after it
// starts afresh.
#pragma once

#include "dos/file_handles.h"
#include "filearea/file_area_store.h"
#include "host/names.h"

struct RunState {
    HostNamesOfRun names;
    HandleTableOfRun handles;
    StoreOfRun store;   // its handle closed before the table goes
};
