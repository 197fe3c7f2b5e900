/*
 * The four flat records that zelconfig, the probe module and devcatalog
 * exchange. Their layout is part of the module interfaces: fields in this
 * order, pointers and int32_t only, nothing else. Every string and array a
 * module hands over comes from malloc/strdup so that free() releases it.
 */
#ifndef ZEL_DEV_H
#define ZEL_DEV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One attribute; values are always strings, numbers as decimal text. */
typedef struct AttrPair {
    char *name;
    char *value;
} AttrPair;

/* One device as the probe reports it or devcatalog lists it. */
typedef struct DeviceRecord {
    int32_t category; /* DeviceCategory */
    char *name;       /* database entry name, or null for records built from VLconfig */
    char *device;     /* device node, "Unknown" or null */
    AttrPair *attrs;
    int32_t count;
} DeviceRecord;

/* A device as menus, sorting and selection see it; owns none of its strings. */
typedef struct DeviceListEntry {
    int32_t category;
    char *name;
    char *device;
    char *manufacturer;
    char *model;
} DeviceListEntry;

/* One instance of one VLconfig class; attrs[0] is ("name", instance name). */
typedef struct ConfigInstance {
    char *className;
    AttrPair *attrs;
    int32_t count;
} ConfigInstance;

/* Index of a configuration class in the mapping array. */
typedef enum RecordType {
    REC_NONE = -1,
    REC_XINPUT = 0,
    REC_KEYBOARD = 1,
    REC_XSCREEN = 2,
    REC_XSCREENCONFIG = 3,
    REC_XDISPLAY = 4
} RecordType;

/* Index of a device category in every per-category table. */
typedef enum DeviceCategory {
    CAT_DISPLAY = 0,
    CAT_POINTER = 1,
    CAT_KEYBOARD = 2,
    CAT_MONITOR = 3
} DeviceCategory;

#define NUM_CATEGORIES 4
#define NUM_RECORD_TYPES 5
#define NUM_CHECKSUMS 3

#ifdef __cplusplus
}
#endif

#endif
