// Kind 3: the USB converter USX-3310.
#include "drivers/libs/DriverExport.h"

KV_DRIVER_COMMON_ENTRIES(KUSX3310);
KV_DRIVER_GENERAL_ENTRIES(KUSX3310);

KV_DRIVER_EXPORT int32_t KUSX3310_Init(int32_t *handle)
{
    return KindInit::UsbConverter(handle);
}
// Breaks the build if this entry's signature drifts from KvInitPlainFn, which here takes the
// handle alone.
static_assert(std::is_same_v<decltype(&KUSX3310_Init), KvInitPlainFn>);
