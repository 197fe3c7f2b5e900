/*
 * libvlconfig ("libvlconfig.so.1"): reads and writes the window system's
 * configuration file VLconfig. The library holds one configuration at a
 * time: VLconfigInit loads it from a file, the Get/Set/Remove calls work on
 * that copy, VLconfigClose writes it out. Called by zelconfig's store and by
 * the X server stand-ins.
 *
 * The file is made of sections, one per instance of a class, each holding
 * attributes in order:
 *
 *     # comment lines start with '#'
 *     [XSCREEN "QVTXnvidia"]
 *     ddxHandler = "ddxQVTXnvidia.so.1"
 *     AdapterModel = "GeForce2 MX (32MB)"
 *
 *     [XDISPLAY "0"]
 *     coreKeyboard = "IKBD"
 *
 * Class and attribute names are printable words without blanks or any of
 * the characters  " = [ ] # \ ; instance names and values are double-quoted
 * strings in which \" \\ \n and \t are the only escapes. Class order,
 * instance order within a class and attribute order are kept. A rewrite
 * keeps the lines before the first section (the comment block at the top of
 * the file) unchanged; comments further down are not kept.
 *
 * Every array and string the library returns is the caller's until handed
 * back to the matching Free call. Results: 0 success, -1 failure; the text of
 * the last failure is VLconfigError().
 */
#ifndef VLCONFIG_H
#define VLCONFIG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VLCONFIG_EXPORT __attribute__((visibility("default")))

/* One attribute of an instance; the same layout as zelconfig's AttrPair. */
typedef struct VLconfigAttr {
    char *name;
    char *value;
} VLconfigAttr;

/* Loads the file at `path`; the four further arguments are reserved (0).
 * A file that is missing, unreadable or malformed leaves the library with an
 * empty configuration and gives -1; a malformed or unreadable one is also
 * reported on standard error as "libvlconfig: FILE:LINE: what is wrong". */
VLCONFIG_EXPORT int VLconfigInit(const char *path, int reserved1, int reserved2, int reserved3, int reserved4);

/* Instance names of a class, ended by a null entry; null when the class has
 * no instances. */
VLCONFIG_EXPORT char **VLconfigGetClassNames(const char *className);
VLCONFIG_EXPORT void VLconfigFreeClassNames(char **names);

/* The attributes of one instance in file order, their number in *count;
 * null (and *count 0) when there is no such instance. */
VLCONFIG_EXPORT VLconfigAttr *VLconfigGetInstance(const char *className, const char *instanceName, int32_t *count);
VLCONFIG_EXPORT void VLconfigFreeInstance(VLconfigAttr *attrs, int32_t count);

/* The value of the first attribute of that name, or null. The value stays
 * valid until VLconfigFreeAttribute is called with the same attribute name,
 * which releases every value handed out for that name. */
VLCONFIG_EXPORT char *VLconfigGetAttribute(const char *className, const char *instanceName, const char *attrName);
VLCONFIG_EXPORT void VLconfigFreeAttribute(const char *attrName);

/* Creates the instance (at the end of its class, the class at the end of the
 * file) or replaces its attributes in place. Refused (-1, nothing changed)
 * when a name cannot be written: an empty instance name, a class or
 * attribute name that is not a word as described above. */
VLCONFIG_EXPORT int32_t VLconfigSetInstance(const char *className, const char *instanceName,
                                            const VLconfigAttr *attrs, int32_t count);
/* Removes the instance; -1 when there is none. */
VLCONFIG_EXPORT int32_t VLconfigRemoveInstance(const char *className, const char *instanceName);

/* Writes the configuration to `path`, completely or not at all: a temporary
 * sibling, flushed to disk and renamed over the file (through a symbolic
 * link, over the link's target). The configuration stays loaded, so later
 * calls still see what was written. 1 (with VLconfigError telling why) when
 * the file was written but its directory could not be flushed. */
VLCONFIG_EXPORT int32_t VLconfigClose(const char *path);
/* The same, keeping the previous file as `path` followed by `backupSuffix`
 * (".BAK"); no backup is made when `path` is a symbolic link or absent. */
VLCONFIG_EXPORT int32_t VLconfigCommit(const char *path, const char *backupSuffix);

/* The text of the last failure ("" after a success). */
VLCONFIG_EXPORT const char *VLconfigError(void);

#ifdef __cplusplus
}
#endif

#endif
