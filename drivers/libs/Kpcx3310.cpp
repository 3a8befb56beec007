// Kind 2: the PCI card PCX-3310.
#include "drivers/libs/DriverExport.h"

KV_DRIVER_COMMON_ENTRIES(KPCX3310);
KV_DRIVER_GENERAL_ENTRIES(KPCX3310);

// Takes nothing but the handle: the caller passes neither a port nor an address.
KV_DRIVER_EXPORT int32_t KPCX3310_Init(int32_t *handle)
{
    return KindInit::PciCard(handle);
}
static_assert(std::is_same_v<decltype(&KPCX3310_Init), KvInitPlainFn>);
