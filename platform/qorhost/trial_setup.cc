/*
 * Reads one screen's configuration by following names from instance to instance, and stops at the
 * first problem with a single message. VLconfigInit loads the file into the library, and the later
 * lookups read from there, so it has to come first. Instance copies what it needs and frees the
 * library's memory at once; required turns a missing or empty attribute into the error text. The
 * values are parsed and checked before the driver's instance is looked up, and a TrialSetup is
 * returned only when every step has succeeded.
 */
#include "trial_setup.h"

#include "vlconfig.h"
#include "xqor_screen.h"

#include <sstream>
#include <utility>
#include <vector>

namespace qorhost {

namespace {

// Values of one instance, copied out of the library.
class Instance {
public:
    Instance(const char *className, const std::string &name) : class_(className), name_(name)
    {
        int32_t count = 0;
        VLconfigAttr *attrs = VLconfigGetInstance(className, name.c_str(), &count);
        found_ = attrs != nullptr;
        // If an attribute is repeated, the first value wins, because value already finds it in the
        // copies made so far. A null value is kept as an empty string, which required treats as
        // missing.
        for (int32_t i = 0; i < count; ++i)
            if (!value(attrs[i].name))
                values_.emplace_back(attrs[i].name, attrs[i].value ? attrs[i].value : "");
        VLconfigFreeInstance(attrs, count);
    }
    bool found() const { return found_; }
    // The first value of that attribute, or null.
    const char *value(const char *attribute) const
    {
        // The returned pointer is into this object and is valid only as long as the object lives.
        for (const auto &[name, value] : values_)
            if (name == attribute)
                return value.c_str();
        return nullptr;
    }
    std::string where() const { return class_ + " \"" + name_ + "\""; }

private:
    std::string class_, name_;
    bool found_ = false;
    std::vector<std::pair<std::string, std::string>> values_;
};

std::optional<std::string> first_name(const char *className)
{
    char **names = VLconfigGetClassNames(className);
    std::optional<std::string> first;
    // Copied into a string before the list is freed below.
    if (names && names[0])
        first = names[0];
    VLconfigFreeClassNames(names);
    return first;
}

// The attribute's value, or nullopt and the error naming it.
std::optional<std::string> required(const Instance &instance, const char *attribute, const std::string &file,
                                    std::string &error)
{
    const char *value = instance.value(attribute);
    // Returns a copy, so the result may outlive a temporary Instance, as it does for
    // listOfScreens.
    if (value && *value)
        return value;
    error = file + ": " + instance.where() + " has no " + attribute;
    return std::nullopt;
}

int bits_per_pixel(int depth)
{
    // Depth 24 is laid out in 32 bits; 0 marks a depth that is not supported.
    return depth == 8 ? 8 : depth == 16 ? 16 : depth == 24 ? 32 : 0;
}

} // namespace

std::optional<TrialSetup> read_trial_setup(const std::string &path, std::string &error)
{
    if (VLconfigInit(path.c_str(), 0, 0, 0, 0) != 0) {
        error = "cannot read " + path + ": " + VLconfigError();
        return std::nullopt;
    }
    auto display = first_name("XDISPLAY");
    if (!display) {
        error = path + ": no XDISPLAY instance";
        return std::nullopt;
    }
    auto screens = required(Instance("XDISPLAY", *display), "listOfScreens", path, error);
    if (!screens)
        return std::nullopt;
    TrialSetup setup;
    // Extraction stops at the first blank: "geforce2mx other" gives "geforce2mx".
    std::istringstream(*screens) >> setup.screen; // the first of a blank-separated list
    Instance screen("XSCREENCONFIG", setup.screen);
    if (!screen.found()) {
        error = path + ": " + screen.where() + ", the screen XDISPLAY \"" + *display + "\" lists, is not there";
        return std::nullopt;
    }
    // Each lookup runs only if the one before it succeeded, so error keeps the first missing
    // attribute, and testing hz alone covers all five.
    auto device = required(screen, "device", path, error);
    auto board = device ? required(screen, "board", path, error) : std::nullopt;
    auto res = board ? required(screen, "res", path, error) : std::nullopt;
    auto depth = res ? required(screen, "defdepth", path, error) : std::nullopt;
    auto hz = depth ? required(screen, "hz", path, error) : std::nullopt;
    if (!hz)
        return std::nullopt;
    setup.board = *board;

    std::string problem;
    auto size = xqor::parse_screen(res->c_str(), depth->c_str(), problem);
    auto refresh = parse_refresh(hz->c_str());
    // Checked only when the size was parsed, so that the message from parse_screen is not
    // overwritten. Depth 15, for example, may parse but has no layout here.
    if (size && !bits_per_pixel(size->depth))
        problem = "defdepth \"" + *depth + "\" is not a depth the kit lays out (8, 16, 24)";
    else if (size && !refresh)
        problem = "hz \"" + *hz + "\" is neither a rate in Hz nor \"Interlaced\"";
    if (!problem.empty()) {
        error = path + ": " + screen.where() + ": " + problem;
        return std::nullopt;
    }
    // From here on both size and refresh hold values, as each failure has set problem and returned
    // above.
    setup.width = size->width;
    setup.height = size->height;
    setup.depth = size->depth;
    setup.bitsPerPixel = bits_per_pixel(size->depth);
    setup.refresh = *refresh;

    Instance adapter("XSCREEN", *device);
    if (!adapter.found()) {
        error = path + ": " + adapter.where() + ", the device of " + screen.where() + ", is not there";
        return std::nullopt;
    }
    auto handler = required(adapter, "ddxHandler", path, error);
    auto entry = handler ? required(adapter, "ddxInitFunc", path, error) : std::nullopt;
    if (!entry)
        return std::nullopt;
    // The module is loaded from the server's module directory only.
    if (handler->find('/') != std::string::npos) {
        error = path + ": " + adapter.where() + ": ddxHandler \"" + *handler + "\" is not a file name";
        return std::nullopt;
    }
    setup.handler = *handler;
    setup.entry = *entry;
    return setup;
}

} // namespace qorhost
