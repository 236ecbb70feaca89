/* Marks the exported C functions of the HAL libraries. Everything else is hidden. */
#ifndef KXHAL_EXPORT_H
#define KXHAL_EXPORT_H

#if defined(KXHAL_BUILDING_DELIVERABLE)
#define KXHAL_EXPORT __attribute__((visibility("default")))
#else
#define KXHAL_EXPORT
#endif

#ifdef __cplusplus
#define KXHAL_EXTERN_C_BEGIN extern "C" {
#define KXHAL_EXTERN_C_END }
#else
#define KXHAL_EXTERN_C_BEGIN
#define KXHAL_EXTERN_C_END
#endif

#endif
