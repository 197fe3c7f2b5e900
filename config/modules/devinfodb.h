/*
 * The device database reader exported by devcatalog ("devcatalog.so").
 *
 * The database is a tree of small INI-like text files below the window
 * system's home directory (win_home_path()): boards (".xqa"), monitors
 * (".vda"), pointers (".ptr"), keyboards (".kbd") and option lists. A read
 * starts at the current position of the open stream and never rewinds, so
 * the sections of one file are read in the order in which they stand in it.
 * Entries and items are kept in reverse file order: a scan of a list finds
 * the last occurrence in the file first.
 *
 * Every record, list and string handed out is a malloc block owned by the
 * caller: the free functions below release a whole section, path lists are
 * released string by string and then the array, DisplayMode nodes one by one
 * with free(). A badly formed line ends the process with exit status 1 after
 * a report on standard error. One file is parsed at a time, by one thread.
 *
 * Callers: devcatalog itself, and the probe module, which reads the boards'
 * "PCI_INFO" sections (dlopen the module and bind these names).
 */
#ifndef ZEL_DEVINFODB_H
#define ZEL_DEVINFODB_H

#include <stdint.h>
#include <stdio.h>

#include "dev.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Kind of a DbEntry value. */
enum { DB_STRING = 1, DB_INTEGER = 2 };

/* One key/value line. */
typedef struct DbEntry {
    struct DbEntry *next;
    char *key;
    int32_t kind; /* DB_STRING or DB_INTEGER */
    union {
        char *string;  /* DB_STRING */
        long integer;  /* DB_INTEGER, as read by "%li" */
    } value;
} DbEntry;

/* A key/value section. */
typedef struct DbSection {
    struct DbSection *next; /* left null by the reader; callers chain records with it */
    char *name;             /* the section name asked for */
    char *path;             /* left null by the reader; callers store the file's path */
    char *value1;           /* value of the first wanted key, or null */
    char *value2;           /* value of the second wanted key, or null */
    DbEntry *entries;       /* last line of the section first */
    int32_t count;
} DbSection;

/* One array line. */
typedef struct DbArrayItem {
    struct DbArrayItem *next;
    int32_t kind; /* always DB_STRING */
    char *value;
} DbArrayItem;

/* An array section; value1 and value2 stay null. */
typedef struct DbArraySection {
    struct DbArraySection *next;
    char *name;
    char *path;
    char *value1;
    char *value2;
    DbArrayItem *entries; /* last line of the section first */
    int32_t count;
} DbArraySection;

/* One resolution, colour count and refresh rate a board and monitor share. */
typedef struct DisplayMode {
    struct DisplayMode *next;
    int32_t width;
    int32_t height;
    int32_t colors; /* 16, 256, 65536, 16777216 ... */
    int32_t hz;     /* refresh rate; -1 when the monitor gives none for this resolution */
} DisplayMode;

/* Opens a database file read-only (null when it cannot be opened) and resets
 * the line count and put-back state; the caller keeps `path` alive while the
 * stream is open, since error reports name it. */
FILE *devinfodb_open(const char *path);
void devinfodb_close(FILE *stream);

/* Reads the next key/value section called `section` (case ignored); null at
 * end of file. Values of the entries named `key1` and `key2` (case ignored,
 * either may be null) are copied into value1 and value2. */
DbSection *devinfodb_rdkeyvalsec(FILE *stream, const char *section, const char *key1, const char *key2);
void devinfodb_free_keyvalsec(DbSection *section);

/* Reads the next array section called `section`; null at end of file. */
DbArraySection *devinfodb_rdarraysec(FILE *stream, const char *section);
void devinfodb_free_arrayvalsec(DbArraySection *section);

/* NULL-terminated list of the subdirectories of `path`; with `append` 1 the
 * list of the previous call is extended. Null when empty or on error. */
char **devinfodb_dirlist(const char *path, int append);

/* NULL-terminated list of the full paths of the files with extension `ext`
 * (".xqa") in the per-vendor subdirectories of home + `dir`, or in that
 * directory itself when it has none. Null when there are none. */
char **devinfodb_filelist(const char *dir, const char *ext);

/* The window system's home directory below the sandbox root; the same
 * pointer on every call. */
const char *win_home_path(void);

/* Full path of database file `name` (may hold one vendor directory) in
 * directory `dir` below the home directory, with the alternative board
 * trees tried for boards. */
char *build_db_pathname(const char *dir, const char *name);

/* The section `section` of the database file a device record names through
 * its last "kbdfile", "ptrfile", "board" or "monitor" pair, with `path` set;
 * null when the record names none, the file is missing or lacks it. */
DbSection *GetInfoDBSection(DeviceRecord *record, const char *section);

/* The display modes that the board file `adapter` and the monitor file
 * `monitor` both support; null when there are none. */
DisplayMode *devinfodb_resdepthhzlist(const char *adapter, const char *monitor);

/* Dots-per-inch estimate of a 4:3 screen of `diagonal` inches showing
 * width x height pixels, each at most 90. */
void GetDpiXY(int32_t diagonal, int32_t width, int32_t height, int32_t *dpix, int32_t *dpiy);

#ifdef __cplusplus
}
#endif

#endif
