/*
 * The entry points of the two run-time modules as zelconfig binds them by
 * name: devcatalog's CDModule interface and the probe module's interface.
 * devcatalog implements the prototypes; zelconfig and the tests call through
 * the pointer types.
 */
#ifndef ZEL_DVC_H
#define ZEL_DVC_H

#include "dev.h"

#ifdef __cplusplus
extern "C" {
#endif

/* devcatalog ("devcatalog.so", soname "devcatalog.so.1"). */
unsigned char CDModuleInit(char **errorText);
int32_t CDModuleGetSupportedDevices(int32_t category, DeviceRecord **devices);
int32_t CDModuleGetDeviceMapping(DeviceRecord *devices, int32_t count, ConfigInstance **mapping);
int32_t CDModuleGetManufModel(ConfigInstance *instances, ConfigInstance **copies, int32_t count);
int32_t CDModuleGetDeviceOptions(ConfigInstance *instance, const char *option, ConfigInstance **options);
int32_t CDModuleFinish(void);

typedef unsigned char (*CDModuleInitFn)(char **);
typedef int32_t (*CDModuleGetSupportedDevicesFn)(int32_t, DeviceRecord **);
typedef int32_t (*CDModuleGetDeviceMappingFn)(DeviceRecord *, int32_t, ConfigInstance **);
typedef int32_t (*CDModuleGetManufModelFn)(ConfigInstance *, ConfigInstance **, int32_t);
typedef int32_t (*CDModuleGetDeviceOptionsFn)(ConfigInstance *, const char *, ConfigInstance **);
typedef int32_t (*CDModuleFinishFn)(void);

/* Slots of the ConfigModule table, in binding order. */
enum { CM_INIT, CM_GET_SUPPORTED, CM_GET_MAPPING, CM_MULTI_SCREEN, CM_FINISH, CM_SLOTS };

/* Probe module ("devprober.so"). */
unsigned char ProbeInit(char **message);
int32_t Probe(DeviceRecord **devices);
void ProbeFinish(DeviceRecord *devices, int32_t count);
int32_t ProbeMonitor(DeviceRecord *in, DeviceRecord *out, int32_t flags);

typedef unsigned char (*ProbeInitFn)(char **);
typedef int32_t (*ProbeFn)(DeviceRecord **);
typedef void (*ProbeFinishFn)(DeviceRecord *, int32_t);
typedef int32_t (*ProbeMonitorFn)(DeviceRecord *, DeviceRecord *, int32_t);

/* Slots of the ProbeModule table, in binding order. */
enum { PM_INIT, PM_PROBE, PM_FINISH, PM_MONITOR, PM_SLOTS };

#ifdef __cplusplus
}
#endif

#endif
