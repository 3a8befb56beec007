// Kind 1: the ISA card ISX-310 at its I/O base address.
#include "drivers/libs/DriverExport.h"

KV_DRIVER_COMMON_ENTRIES(KISX310);
KV_DRIVER_GENERAL_ENTRIES(KISX310);

KV_DRIVER_EXPORT int32_t KISX310_Init(int32_t *handle, int32_t baseAddress)
{
    return KindInit::IsaCard(handle, baseAddress);
}
static_assert(std::is_same_v<decltype(&KISX310_Init), KvInitValueFn>);
