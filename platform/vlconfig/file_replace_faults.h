// Test seam of zel_replace_file (zel_file_replace.h): a hook asked before
// each step of a replacement. A non-zero answer is taken as the step's errno
// and the step fails without being tried, so tests can fail every step with
// any error (a full disk, an I/O error, a quota, a read-only file system).
// Only tests set it, in programs that link the routine statically
// (zel_file_replace); the shipped libraries never do.
#pragma once

namespace zel_replace {

enum class Step {
    open,          // creating the temporary sibling
    write,         // writing the new content into it
    fsync,         // flushing it to disk
    link,          // the hard link that keeps the previous file as the backup
    rename_backup, // renaming that link over the old backup
    rename,        // renaming the temporary file over the file
    dirsync,       // flushing the directory after the rename
};

using FaultHook = int (*)(Step step);
// Null (the default) lets every step run.
void set_fault_hook(FaultHook hook);

} // namespace zel_replace
