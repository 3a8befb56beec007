#pragma once

#include "core/TData.h"

// A dialog may talk to the module only through an initialised link.
inline bool LinkReady(const TData *data)
{
    return data != nullptr && data->Connected && data->LinkHandle != 0;
}
