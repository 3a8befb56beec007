#pragma once

#include "drivers/transport/DriverEntry.h"
#include "drivers/transport/KindInit.h"
#include "abi/DriverAbi.h"

#include <type_traits>

// The only symbols a driver library exports.
#define KV_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

// Version, GetConfig, Done and Error, alike in every library.
#define KV_DRIVER_COMMON_ENTRIES(PREFIX)                                                                     \
    KV_DRIVER_EXPORT int32_t PREFIX##_Version(void)                                                          \
    {                                                                                                        \
        return DriverEntry::LibraryVersion;                                                                  \
    }                                                                                                        \
    KV_DRIVER_EXPORT int32_t PREFIX##_GetConfig(int32_t handle, int32_t *baud, int32_t *timeoutMs,           \
                                                int32_t *mode)                                               \
    {                                                                                                        \
        return DriverEntry::GetConfig(handle, baud, timeoutMs, mode);                                        \
    }                                                                                                        \
    KV_DRIVER_EXPORT int32_t PREFIX##_Done(int32_t *handle)                                                  \
    {                                                                                                        \
        return DriverEntry::Done(handle);                                                                    \
    }                                                                                                        \
    KV_DRIVER_EXPORT int32_t PREFIX##_Error(int32_t code, int32_t *text)                                     \
    {                                                                                                        \
        return DriverEntry::Error(code, text);                                                               \
    }                                                                                                        \
    static_assert(std::is_same_v<decltype(&PREFIX##_Version), KvVersionFn>);                                 \
    static_assert(std::is_same_v<decltype(&PREFIX##_GetConfig), KvGetConfigFn>);                             \
    static_assert(std::is_same_v<decltype(&PREFIX##_Done), KvDoneFn>);                                       \
    static_assert(std::is_same_v<decltype(&PREFIX##_Error), KvErrorFn>)

// SetConfig and Send of the Vexlink-2 kinds (all but 5).
#define KV_DRIVER_GENERAL_ENTRIES(PREFIX)                                                                    \
    KV_DRIVER_EXPORT int32_t PREFIX##_SetConfig(int32_t handle, int32_t baud, int32_t timeoutMs,             \
                                                int32_t mode)                                                \
    {                                                                                                        \
        return DriverEntry::SetConfig(handle, baud, timeoutMs, mode, 0);                                     \
    }                                                                                                        \
    KV_DRIVER_EXPORT int32_t PREFIX##_Send(int32_t handle, const int32_t *request, int32_t *reply,           \
                                           int32_t *status, int32_t *error)                                  \
    {                                                                                                        \
        return DriverEntry::Send(handle, request, reply, status, error);                                     \
    }                                                                                                        \
    static_assert(std::is_same_v<decltype(&PREFIX##_SetConfig), KvSetConfigFn>);                             \
    static_assert(std::is_same_v<decltype(&PREFIX##_Send), KvSendFn>)
