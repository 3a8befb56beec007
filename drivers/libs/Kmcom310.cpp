// Kind 5: a standard COM port with Modbus RTU.
#include "drivers/libs/DriverExport.h"

// The general entries are left out because SetConfig takes a parity and Send a request count here,
// so both are written out below.
KV_DRIVER_COMMON_ENTRIES(KMCOM310);

KV_DRIVER_EXPORT int32_t KMCOM310_Init(int32_t *handle, int32_t port)
{
    return KindInit::ComPortModbus(handle, port);
}

KV_DRIVER_EXPORT int32_t KMCOM310_SetConfig(int32_t handle, int32_t baud, int32_t timeoutMs, int32_t mode,
                                            int32_t parity)
{
    return DriverEntry::SetConfig(handle, baud, timeoutMs, mode, parity);
}

KV_DRIVER_EXPORT int32_t KMCOM310_Send(int32_t handle, const int32_t *request, int32_t count, int32_t *reply,
                                       int32_t *unused, int32_t *error)
{
    return DriverEntry::SendModbus(handle, request, count, reply, unused, error);
}

// C linkage keeps parameter types out of the symbol names, so a changed signature would still
// load; these checks stop it at compile time.
static_assert(std::is_same_v<decltype(&KMCOM310_Init), KvInitValueFn>);
static_assert(std::is_same_v<decltype(&KMCOM310_SetConfig), KvSetConfigModbusFn>);
static_assert(std::is_same_v<decltype(&KMCOM310_Send), KvSendModbusFn>);
