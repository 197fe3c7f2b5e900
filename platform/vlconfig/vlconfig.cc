// libvlconfig's C interface over the one configuration the library holds.
#include "vlconfig.h"

#include "vlconfig_file.h"
#include "zel_file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything the library keeps between calls.
struct Library {
    // Replaced as a whole by VLconfigInit and then edited in place by the set and remove calls;
    // nothing reaches the disk until VLconfigClose or VLconfigCommit.
    vlconfig::Config config;
    std::string error;
    // Values handed out by VLconfigGetAttribute, by attribute name, until
    // VLconfigFreeAttribute releases them.
    std::map<std::string, std::list<std::string>> lent_values;
};

// The one Library is built on first use and shared by the calls after it, so what VLconfigInit
// loads is what the get, set and write calls work on.
Library &library()
{
    static Library instance;
    return instance;
}

int fail(std::string what)
{
    library().error = std::move(what);
    return -1;
}

int succeed()
{
    library().error.clear();
    return 0;
}

// Allocated with malloc, terminating NUL included, because the library's free functions release it
// with std::free. Null when memory runs out.
char *copy(const std::string &text)
{
    char *out = static_cast<char *>(std::malloc(text.size() + 1));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The whole content of `path`; false with `what` set (empty `what`: the
// file does not exist).
bool read_file(const char *path, std::string &content, std::string &what)
{
    // Without O_NONBLOCK a FIFO in the file's place would block the open
    // until some writer came; it is refused below like any other non-file.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file leaves what empty, which lets VLconfigInit fail without printing
        // anything.
        if (errno != ENOENT)
            what = std::strerror(errno);
        return false;
    }
    struct stat st;
    // The open descriptor is checked, not the path, so the file judged is the file read. A
    // directory can be opened for reading too and is turned away here.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        what = "not a regular file";
    char buffer[8192];
    while (ok) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            what = std::strerror(errno);
            ok = false;
        }
        // Zero is the end of the file. An error must stop here as well: -1 cast to size_t would
        // ask append for a huge length.
        if (got <= 0)
            break;
        content.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return ok;
}

// Returns 0 when the file is written, 1 when it is written but a message is left for
// VLconfigError, and -1 on failure. The held configuration does not change, so it can be edited
// and written again.
int write_config(const char *path, const char *backup_suffix)
{
    if (!path || !*path)
        return fail("no file to write");
    std::string text = vlconfig::format(library().config);
    char error[1024];
    int replaced = zel_replace_file(path, text.data(), text.size(), backup_suffix, error, sizeof error);
    if (replaced < 0)
        return fail(error);
    if (replaced > 0) {
        library().error = error; // written all the same: the directory was not flushed
        return 1;
    }
    return succeed();
}

} // namespace

extern "C" {

int VLconfigInit(const char *path, int, int, int, int)
{
    Library &lib = library();
    // Emptied before the path is even looked at, so after a failure the earlier configuration is
    // gone. Values already lent stay in lent_values.
    lib.config = vlconfig::Config{};
    if (!path || !*path)
        return fail("no file to read");
    std::string content, what;
    if (!read_file(path, content, what)) {
        if (what.empty())
            return fail(std::string(path) + ": no such file");
        std::fprintf(stderr, "libvlconfig: %s: %s\n", path, what.c_str());
        return fail(std::string(path) + ": " + what);
    }
    vlconfig::ParseError error;
    if (!vlconfig::parse(content, lib.config, error)) {
        std::string message = std::string(path) + ":" + std::to_string(error.line) + ": " + error.what;
        std::fprintf(stderr, "libvlconfig: %s\n", message.c_str());
        return fail(message);
    }
    return succeed();
}

char **VLconfigGetClassNames(const char *className)
{
    vlconfig::Class *cls = className ? library().config.find_class(className) : nullptr;
    if (!cls || cls->instances.empty())
        return nullptr;
    // The extra zeroed slot is the null that ends the array: two instances take three pointers.
    // VLconfigFreeClassNames stops at it.
    char **names = static_cast<char **>(std::calloc(cls->instances.size() + 1, sizeof(char *)));
    for (size_t i = 0; names && i < cls->instances.size(); ++i)
        names[i] = copy(cls->instances[i].name);
    return names;
}

void VLconfigFreeClassNames(char **names)
{
    for (char **name = names; name && *name; ++name)
        std::free(*name);
    std::free(names);
}

VLconfigAttr *VLconfigGetInstance(const char *className, const char *instanceName, int32_t *count)
{
    // Cleared first, so both early returns leave a count of 0. Callers may pass null for it.
    if (count)
        *count = 0;
    vlconfig::Instance *instance =
        className && instanceName ? library().config.find_instance(className, instanceName) : nullptr;
    if (!instance)
        return nullptr;
    // One slot more than needed, so an instance without attributes still
    // gives a non-null array.
    auto *attrs = static_cast<VLconfigAttr *>(std::calloc(instance->attrs.size() + 1, sizeof(VLconfigAttr)));
    if (!attrs)
        return nullptr;
    for (size_t i = 0; i < instance->attrs.size(); ++i)
        attrs[i] = {copy(instance->attrs[i].name), copy(instance->attrs[i].value)};
    if (count)
        *count = static_cast<int32_t>(instance->attrs.size());
    return attrs;
}

// Needs the count VLconfigGetInstance gave, since the loop goes by it and not by a terminator.
void VLconfigFreeInstance(VLconfigAttr *attrs, int32_t count)
{
    for (int32_t i = 0; attrs && i < count; ++i) {
        std::free(attrs[i].name);
        std::free(attrs[i].value);
    }
    std::free(attrs);
}

char *VLconfigGetAttribute(const char *className, const char *instanceName, const char *attrName)
{
    Library &lib = library();
    vlconfig::Instance *instance =
        className && instanceName && attrName ? lib.config.find_instance(className, instanceName) : nullptr;
    if (!instance)
        return nullptr;
    // The first attribute of that name wins, as neither parse nor VLconfigSetInstance refuses
    // duplicates. The caller gets a fresh copy that later edits do not reach, and since list nodes
    // do not move, pointers lent earlier under the same name hold.
    for (const vlconfig::Attribute &attr : instance->attrs)
        if (attr.name == attrName)
            return lib.lent_values[attrName].emplace_back(attr.value).data();
    return nullptr;
}

// Releases the values lent under this name together, whatever class or instance they came from.
void VLconfigFreeAttribute(const char *attrName)
{
    if (attrName)
        library().lent_values.erase(attrName);
}

int32_t VLconfigSetInstance(const char *className, const char *instanceName, const VLconfigAttr *attrs,
                            int32_t count)
{
    if (!className || !vlconfig::is_word(className))
        return fail("the class name \"" + std::string(className ? className : "") + "\" is not a word");
    if (!instanceName || !*instanceName)
        return fail("the instance name is empty");
    if (count < 0 || (count > 0 && !attrs))
        return fail("no attributes given");
    // Gathered apart from the configuration, so a bad name in the second attribute returns before
    // anything has changed.
    std::vector<vlconfig::Attribute> values;
    for (int32_t i = 0; i < count; ++i) {
        if (!attrs[i].name || !vlconfig::is_word(attrs[i].name))
            return fail("the attribute name \"" + std::string(attrs[i].name ? attrs[i].name : "") +
                        "\" is not a word");
        values.push_back({attrs[i].name, attrs[i].value ? attrs[i].value : ""});
    }
    vlconfig::Config &config = library().config;
    if (vlconfig::Instance *instance = config.find_instance(className, instanceName)) {
        // The new attributes replace the old set, they are not merged into it. The instance keeps
        // its place in the file.
        instance->attrs = std::move(values);
        return succeed();
    }
    // Either the class is new or it lacks only this instance. A class that was emptied is found
    // here and reused, which keeps its place.
    vlconfig::Class *cls = config.find_class(className);
    if (!cls)
        cls = &config.classes.emplace_back(vlconfig::Class{className, {}});
    cls->instances.push_back({instanceName, std::move(values)});
    return succeed();
}

int32_t VLconfigRemoveInstance(const char *className, const char *instanceName)
{
    vlconfig::Class *cls = className ? library().config.find_class(className) : nullptr;
    if (cls && instanceName) {
        for (auto it = cls->instances.begin(); it != cls->instances.end(); ++it) {
            if (it->name == instanceName) {
                // The class stays, even when this was its last instance. The erased iterator is no
                // longer usable, so the loop must end here.
                cls->instances.erase(it);
                return succeed();
            }
        }
    }
    return fail("no instance [" + std::string(className ? className : "") + " \"" +
                (instanceName ? instanceName : "") + "\"]");
}

// Writes without a backup suffix. Nothing is unloaded: the configuration can still be read and
// changed afterwards.
int32_t VLconfigClose(const char *path)
{
    return write_config(path, nullptr);
}

int32_t VLconfigCommit(const char *path, const char *backupSuffix)
{
    return write_config(path, backupSuffix);
}

// Empty after a success. The pointer leads into the library's own string, so copy the text before
// the next call that sets it. The getters leave it alone, and a null from them brings no message.
const char *VLconfigError(void)
{
    return library().error.c_str();
}

} // extern "C"
