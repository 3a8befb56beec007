// Kind 0: a standard COM port with Vexlink-2.
#include "drivers/libs/DriverExport.h"

KV_DRIVER_COMMON_ENTRIES(KCOM310);
KV_DRIVER_GENERAL_ENTRIES(KCOM310);

KV_DRIVER_EXPORT int32_t KCOM310_Init(int32_t *handle, int32_t port)
{
    return KindInit::ComPortVexlink2(handle, port);
}
static_assert(std::is_same_v<decltype(&KCOM310_Init), KvInitValueFn>);
