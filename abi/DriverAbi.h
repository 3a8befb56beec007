/* The C interface between the tool and a transport driver library.
 *
 * Every library exports seven entry points named PREFIX_Version, PREFIX_Init, PREFIX_SetConfig,
 * PREFIX_GetConfig, PREFIX_Send, PREFIX_Done and PREFIX_Error. Results are 32-bit codes, 0 = success;
 * codes 0..99 belong to the driver and PREFIX_Error gives their texts.
 *
 * Entries of the Init block are 64 bits wide: the LAN kind passes the address of its IP text
 * in entry 0, and an address does not fit in 32 bits on a 64-bit system. */
#ifndef KV_DRIVER_ABI_H
#define KV_DRIVER_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KV_INIT_BLOCK_ENTRIES 16
#define KV_TEXT_BUFFER_ENTRIES 1024
#define KV_REPLY_BUFFER_ENTRIES 1024
#define KV_REQUEST_ENTRIES 8
#define KV_MODBUS_REQUEST_ENTRIES 12

typedef int64_t KvInitEntry;

/* What each entry of the Init block carries, by kind. Kinds 0, 1 and 5 receive entry 0 by value
 * (COM port number, ISA base address); kinds 2 and 3 receive nothing. */
#define KV_INIT_COM_PORT 0
#define KV_INIT_ISA_BASE 0
#define KV_INIT_LAN_IP_TEXT 0 /* address of a zero-terminated text, copied during Init */
#define KV_INIT_LAN_UDP_PORT 1
#define KV_INIT_LAN_UDP_TIMEOUT 2
#define KV_INIT_LAN_IP_VERSION 3 /* 4 or 6 */
#define KV_INIT_MULTI_CARD_CHANNEL 3

typedef int32_t (*KvVersionFn)(void);
/* Kinds 0, 1 and 5: entry 0 of the Init block by value. */
typedef int32_t (*KvInitValueFn)(int32_t *handle, int32_t entry0);
/* Kinds 2 and 3: the handle only. */
typedef int32_t (*KvInitPlainFn)(int32_t *handle);
/* Kinds 4 and 6: the whole 16-entry block; valid only during the call. */
typedef int32_t (*KvInitBlockFn)(int32_t *handle, const KvInitEntry *block);
typedef int32_t (*KvSetConfigFn)(int32_t handle, int32_t baud, int32_t timeoutMs, int32_t mode);
typedef int32_t (*KvSetConfigModbusFn)(int32_t handle, int32_t baud, int32_t timeoutMs, int32_t mode,
                                       int32_t parity);
typedef int32_t (*KvGetConfigFn)(int32_t handle, int32_t *baud, int32_t *timeoutMs, int32_t *mode);
/* request: 8 entries; reply: 1024 entries, D1..D4 in entries 0..3. */
typedef int32_t (*KvSendFn)(int32_t handle, const int32_t *request, int32_t *reply, int32_t *status,
                            int32_t *error);
/* request: count entries of the Modbus form; reply: 1024-entry work array mirroring the request. */
typedef int32_t (*KvSendModbusFn)(int32_t handle, const int32_t *request, int32_t count, int32_t *reply,
                                  int32_t *unused, int32_t *error);
typedef int32_t (*KvDoneFn)(int32_t *handle);
/* text: 1024 entries, one Windows-1250 code per entry, text in entries 0..99. */
typedef int32_t (*KvErrorFn)(int32_t code, int32_t *text);

#ifdef __cplusplus
}
#endif

#endif
