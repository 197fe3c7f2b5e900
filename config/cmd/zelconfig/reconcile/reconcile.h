// zelconfig/reconcile: weighs probe, stored configuration and database. Calls cycle, trial, store, records.
//
// The configuration run: binds the modules, probes, reads the stored
// configuration, weighs probe, store and database against each other and
// decides whether the user must be asked, then hands over to the
// configuration cycle. Called by the modes c and t. Works on the working
// sets of records.h.
#pragma once

#include "records.h"

// The whole run: -1 when a module does not open; the early result when
// nothing needs to be shown; otherwise the result of the configuration cycle.
int do_xconfig(void);
// Everything of the run before the cycle. True when the run ends here, with
// its result in *result; false when the cycle must follow (the mapping to
// write is then built).
bool ReconcileConfiguration(int *result);

// The probe result as the current device records (first configuration).
void CreateAttrsFromProbe(DeviceRecord *records, int n);
// The stored device of each category from the stored instances.
void CreateAttrsFromFile(ConfigInstance *instances, int n);
// Weighs the probe records against the stored devices, category by category.
void MergeConfigsWithProbe(DeviceRecord *records);
void CopyDevRec(const DeviceListEntry *src, DeviceListEntry *dst);

// The mask of undefined categories of the stored configuration: 7 without a
// configuration file, else the stored devices that CheckUnknownsOnExit(0, 0)
// finds unknown.
int VLconfig_all_defined(void);
