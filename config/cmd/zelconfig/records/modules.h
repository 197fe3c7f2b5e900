// Binding of the two run-time modules (the hardware probe and devcatalog),
// the probe itself, and the sorted device lists of the database. Called by
// the configuration run and the description parser; fills the module tables
// and the probe and list working sets of records.h.
#pragma once

#include "records.h"

// Opens the probe module, then devcatalog, below the platform directory and
// binds their entry points into the tables (ProbeModule, ConfigModule) and
// bound::. 0 when both opened; -1 with "Error opening: PATH  --  REASON" on
// standard error when one did not (devcatalog is not tried after a failed
// probe module), or when devcatalog lacks an entry point that the run calls
// without a check.
int InitModules(void **probeTable, void **configTable);
// Runs the probe when the module is ready; the records go to DevAttrs. Their
// number, 0 when there was no probe.
int ProbeDevices(void **probeTable);
// devcatalog's CDModuleInit: 1 when it initialised, else -1 (its error text
// printed).
int ConfigEditInit(void);

// The value of the last pair called name in a device record, or null.
const char *LastPairValue(const DeviceRecord &record, const char *name);
// A new array of n list entries over the records (pointers, not copies).
DeviceListEntry *MakeDevList(DeviceRecord *records, int n);
// Sort order of the device lists: category, manufacturer, model.
int compareDevices(const DeviceListEntry *a, const DeviceListEntry *b);
// compareDevices of entries i and j of targetList.
extern DeviceListEntry *targetList;
int compareCombies(int i, int j);
// Fills AttrDevList, DevList and cntDevList from devcatalog, sorted, entry i
// and record i describing the same device.
void LoadDeviceLists(void);
