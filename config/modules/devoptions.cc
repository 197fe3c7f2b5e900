// The values an attribute of a configured device may take: serial ports of
// a mouse, screen sizes, display modes and desktop sizes.
#include "categories.h"
#include "displaymodes.h"
#include "dvc.h"
#include "instances.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace devcatalog;

namespace {

using Offers = std::vector<Pairs>;

// The values of the instance's last pairs called `names`; nullopt unless
// it has them all.
template <size_t N>
std::optional<std::array<const char *, N>> values_of(const ConfigInstance &instance, const char *const (&names)[N])
{
    std::array<const char *, N> values;
    for (size_t i = 0; i < N; i++)
        if (!(values[i] = last_pair_value(instance, names[i])))
            return std::nullopt;
    return values;
}

std::string option_file() { return database_path(misc_dir, "configopts"); }

std::string board_path(const char *board) { return database_path(categories[CAT_DISPLAY].dir, board); }

std::string monitor_path(const char *monitor) { return database_path(categories[CAT_MONITOR].dir, monitor); }

// The leading number of a size text such as "17-inch (43cm)"; 0 without one.
int32_t diagonal_of(const char *size)
{
    int diagonal = 0;
    return std::sscanf(size, "%d-inch", &diagonal) == 1 ? diagonal : 0;
}

void add_dpi(Pairs &pairs, int32_t diagonal, int32_t width, int32_t height)
{
    Dpi dpi = dpi_of(diagonal, width, height);
    pairs.emplace_back("dpix", std::to_string(dpi.x));
    pairs.emplace_back("dpiy", std::to_string(dpi.y));
}

Offers mouse_ports(const ConfigInstance &instance)
{
    const char *dev = first_pair_value(instance, "dev");
    if (!dev || std::strncmp(dev, "/dev/tty", 8) != 0)
        return {};
    Offers offers;
    for (const std::string &port : read_array(option_file(), "MouseDev"))
        offers.push_back({{"dev", port}});
    return offers;
}

Offers monitor_sizes(const ConfigInstance &instance)
{
    auto values = values_of(instance, {"monitor", "res"});
    if (!values)
        return {};
    auto [monitor, res] = *values;
    Section description = read_section(monitor_path(monitor), "MONITOR_DESCRIPTION");
    if (!description || integer_value(description.get(), "CRTSize") != 0)
        return {}; // no file to go by, or the size is known
    int width, height;
    if (std::sscanf(res, "%dx%d", &width, &height) != 2)
        return {};
    Offers offers;
    for (const std::string &size : read_array(option_file(), "MonitorSize")) {
        Pairs pairs{{"size", size}};
        add_dpi(pairs, diagonal_of(size.c_str()), width, height);
        offers.push_back(pairs);
    }
    return offers;
}

Offers display_mode_options(const ConfigInstance &instance)
{
    auto values = values_of(instance, {"board", "monitor", "size"});
    if (!values)
        return {};
    auto [board, monitor, size] = *values;
    bool pmi = last_pair_value(instance, "pmifile") != nullptr;
    int32_t diagonal = diagonal_of(size);
    Offers offers;
    for (const Mode &mode : display_modes(board_path(board), monitor_path(monitor))) {
        Pairs pairs{{"res", std::to_string(mode.width) + "x" + std::to_string(mode.height)},
                    {"defdepth", std::to_string(depth_of(mode.colors))}};
        add_dpi(pairs, diagonal, mode.width, mode.height);
        if (!pmi)
            pairs.emplace_back("hz", rate_text(mode.hz));
        offers.push_back(pairs);
    }
    return offers;
}

// Whether a visual of `colors` colours is one of `depth` bits: exactly 2 to
// the power `depth` colours, or true colour written as its largest value
// (which the mode list shows as depth 24).
bool has_colour_count_of(long colors, int depth)
{
    if (depth < 0 || depth > 31)
        return false;
    return colors == (1L << depth) || (depth == 24 && colors == 0xFFFFFF);
}

// The desktop sizes listed after the board's visual of the instance's
// depth that offers its resolution.
Offers desktop_options(const ConfigInstance &instance)
{
    auto values = values_of(instance, {"board", "res", "defdepth"});
    if (!values)
        return {};
    auto [board, res, defdepth] = *values;
    int depth;
    if (std::sscanf(defdepth, "%d", &depth) != 1)
        return {};
    std::string path = board_path(board);
    Stream stream = path.empty() ? nullptr : open_stream(path);
    if (!stream)
        return {};
    Section info{devinfodb_rdkeyvalsec(stream.get(), "ADAPTER_INFO", nullptr, nullptr)};
    if (!has_string_entry(info.get(), "Desktops", "Enabled"))
        return {};
    bool matched = false;
    while (!matched) {
        Section visual{devinfodb_rdkeyvalsec(stream.get(), "VISUAL", nullptr, nullptr)};
        long colors = integer_value(visual.get(), "NumberOfColors");
        if (colors == 0)
            return {};
        if (!has_colour_count_of(colors, depth))
            continue;
        ArraySection resolutions{devinfodb_rdarraysec(stream.get(), "RESOLUTIONS")};
        if (!resolutions)
            return {};
        for (const std::string &resolution : array_values(resolutions.get()))
            matched = matched || resolution == res;
    }
    ArraySection desktops{devinfodb_rdarraysec(stream.get(), "DESKTOPS")};
    Offers offers;
    for (const std::string &desktop : array_values(desktops.get()))
        offers.push_back({{"desktop", desktop}});
    return offers;
}

// What the option of the instance's class offers; nullopt for an option
// the class does not have.
std::optional<Offers> offers_for(const ConfigInstance &instance, std::string_view option)
{
    std::string_view class_name = instance.className;
    if (class_name == "XINPUT" && option == "MouseDev")
        return mouse_ports(instance);
    if (class_name != "XSCREENCONFIG")
        return std::nullopt;
    if (option == "MonitorSize")
        return monitor_sizes(instance);
    if (option == "Resolutions/NumColors")
        return display_mode_options(instance);
    if (option == "Desktops")
        return desktop_options(instance);
    return std::nullopt;
}

} // namespace

DEVCATALOG_API int32_t CDModuleGetDeviceOptions(ConfigInstance *instance, const char *option, ConfigInstance **options)
{
    if (!instance || !instance->className || !option)
        return -1;
    std::optional<Offers> offers = offers_for(*instance, option);
    if (!offers)
        return -1;
    if (offers->empty())
        return 0;
    std::vector<ConfigInstance> instances;
    for (const Pairs &pairs : *offers)
        instances.push_back(make_instance(instance->className, pairs));
    *options = heap_instances(instances);
    return static_cast<int32_t>(instances.size());
}
