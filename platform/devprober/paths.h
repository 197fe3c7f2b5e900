// The fixed paths the probe reads and writes; each is resolved below the
// root (zel::root_path) where it is used.
#pragma once

namespace devprober::paths {

inline constexpr const char *kPciDevices = "/sys/bus/pci/devices";
inline constexpr const char *kSys = "/sys";
inline constexpr const char *kDrmClass = "/sys/class/drm";
inline constexpr const char *kInputDevices = "/proc/bus/input/devices";
inline constexpr const char *kKeyboardDefaults = "/etc/default/keyboard";
inline constexpr const char *kPnpIds = "/usr/share/hwdata/pnp.ids";
inline constexpr const char *kDevdata = "/usr/velora/etc/devdata";
inline constexpr const char *kMonitors = "/usr/velora/etc/devdata/QVTXaccel/monitors";
inline constexpr const char *kDevcatalog = "/usr/velora/platform/i386/config/modules/config/devcatalog.so";

// The generated monitor description, relative to the monitors directory, as
// the database names it.
inline constexpr const char *kGeneratedMonitor = "pnp/edidgen.vda";
inline constexpr const char *kGeneratedMonitorEntry = "pnp/edidgen";

} // namespace devprober::paths
