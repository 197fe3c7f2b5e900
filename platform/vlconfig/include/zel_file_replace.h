/*
 * The one way a configuration file (VLconfig, /etc/bootparams) is replaced,
 * exported by libvlconfig for every writer of such files.
 *
 * The new content goes to a temporary sibling (mkostemp, the old file's
 * owner and mode, or 0644 for a new file), is flushed to disk, the previous
 * file is kept as the backup where one is asked for (a hard link, then a
 * rename over the old backup), the temporary file is renamed over the file
 * and the directory is flushed. At no moment is the file missing. A failure
 * at any step leaves the previous file in place, removes the temporary file
 * and is described in `error`. Through a symbolic link the link's final
 * target is replaced and no backup is made.
 */
#ifndef ZEL_FILE_REPLACE_H
#define ZEL_FILE_REPLACE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Returns 0; -1 with a NUL-terminated description of the failure in
 * `error` (at most `error_size` bytes; may be null); or 1 when the file was
 * replaced but its directory could not be flushed (a crash may still bring
 * the old file back), described in `error` as well. `backup_suffix` null or
 * "" makes no backup.
 *
 * The temporary file is named after the file and the writer's pid
 * (".conf.<pid>.XXXXXX"); the temporary files and backup links of writers
 * that were killed in the middle (their pid is gone) are removed by the next
 * replacement. The signals that could end the program are held while the
 * temporary file stands. */
__attribute__((visibility("default"))) int zel_replace_file(const char *path, const char *content, size_t size,
                                                            const char *backup_suffix, char *error,
                                                            size_t error_size);

#ifdef __cplusplus
}
#endif

#endif
