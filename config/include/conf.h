/*
 * Fixed tables that relate device categories (DeviceCategory) to VLconfig
 * classes (RecordType) and checksum indices. Initialised data, never changed;
 * shared by zelconfig and devcatalog.
 */
#ifndef ZEL_CONF_H
#define ZEL_CONF_H

#include "dev.h"

/* The literal that marks anything not determined; compared as a string. */
#define ZEL_UNKNOWN "Unknown"

/* Category keywords of the device-description syntax. */
static const char *const catnames[NUM_CATEGORIES] = {"display", "pointer", "keyboard", "monitor"};
/* Prefix of the manufacturer and model attributes of an instance. */
static const char *const dnsNames[NUM_CATEGORIES] = {"Adapter", "Mouse", "Kbd", "Monitor"};
/* Database-file key of each category. */
static const char *const extraAttrDev[NUM_CATEGORIES] = {"board", "ptrfile", "kbdfile", "monitor"};
/* The same keys, used when a placeholder record is made. */
static const char *const devNameAttr[NUM_CATEGORIES] = {"board", "ptrfile", "kbdfile", "monitor"};

/* RecordType whose instance describes each category. */
static const int32_t devAttrs[NUM_CATEGORIES] = {REC_XSCREEN, REC_XINPUT, REC_KEYBOARD, REC_XSCREENCONFIG};
/* Category described by RecordType 0..3 ("XDISPLAY" has none). */
static const int32_t attrDevs[4] = {CAT_POINTER, CAT_KEYBOARD, CAT_DISPLAY, CAT_MONITOR};
/* Class name of each mapping record. */
static const char *const classDevNames[NUM_RECORD_TYPES] = {"XINPUT", "_keyboard", "XSCREEN", "XSCREENCONFIG",
                                                            "XDISPLAY"};
/* Mapping records that change when a category's device changes; -1 ends a row. */
static const int32_t mapRecsEffByDev[NUM_CATEGORIES][4] = {
    {REC_XSCREEN, REC_XSCREENCONFIG, REC_XDISPLAY, -1},
    {REC_XINPUT, REC_XDISPLAY, -1, -1},
    {REC_KEYBOARD, -1, -1, -1},
    {REC_XSCREENCONFIG, REC_XDISPLAY, -1, -1},
};
/* Names of the checksum attributes, by checksum index. */
static const char *const chkNames[NUM_CHECKSUMS] = {"DisplayChksum", "PtrChksum", "KbdChksum"};
/* RecordType whose instance stores each checksum. */
static const int32_t chkInds[NUM_CHECKSUMS] = {REC_XSCREENCONFIG, REC_XINPUT, REC_KEYBOARD};
/* Checksum index of each category; the monitor shares the display's. */
static const int32_t indByDev[NUM_CATEGORIES] = {0, 1, 2, 0};
/* Bit number of each RecordType in ChkMask. */
static const int32_t attrDevOffs[4] = {1, 2, 0, 0};
/* Mask bit of each category among undefined devices; the monitor shares bit 0. */
static const int32_t DevMasks[NUM_CATEGORIES] = {1, 2, 4, 1};

/* Category flags of the configuration cycle (differ from DevMasks). */
enum { CFG_DISPLAY = 1, CFG_KEYBOARD = 2, CFG_POINTER = 4, CFG_MONITOR = 8, CFG_ALL = 15 };

#endif
