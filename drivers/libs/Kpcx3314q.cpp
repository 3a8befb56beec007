// Kind 6: a channel EUART1..EUART4 of the PCI multi-port card PCX-3314Q.
#include "drivers/libs/DriverExport.h"

KV_DRIVER_COMMON_ENTRIES(KPCX3314Q);
KV_DRIVER_GENERAL_ENTRIES(KPCX3314Q);

KV_DRIVER_EXPORT int32_t KPCX3314Q_Init(int32_t *handle, const KvInitEntry *block)
{
    return KindInit::MultiCardChannel(handle, block);
}
static_assert(std::is_same_v<decltype(&KPCX3314Q_Init), KvInitBlockFn>);
