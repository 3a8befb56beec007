// Kind 4: the LAN converter LX-3310 over UDP.
#include "drivers/libs/DriverExport.h"

KV_DRIVER_COMMON_ENTRIES(KLX3310);
KV_DRIVER_GENERAL_ENTRIES(KLX3310);

KV_DRIVER_EXPORT int32_t KLX3310_Init(int32_t *handle, const KvInitEntry *block)
{
    return KindInit::LanConverter(handle, block);
}
static_assert(std::is_same_v<decltype(&KLX3310_Init), KvInitBlockFn>);
