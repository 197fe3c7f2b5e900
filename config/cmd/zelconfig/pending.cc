// Each stub below belongs to a component that is not built yet; the component
// removes its stub when it brings the real operation.
#include "pending.h"

#include "bootparam.h"
#include "doconfig.h"
#include "parser.h"
#include "reconcile.h"
#include "silent.h"
#include "zelconfig.h"
#include "zeltest.h"

#include <cstdio>
#include <cstdlib>

void zel_pending(const char *operation)
{
    std::fprintf(stderr, "zelconfig: %s is not built yet\n", operation);
    std::exit(1);
}

int BuildZELconfig(FILE *) { zel_pending("silent configuration from /etc/sysidcfg"); }
void BuildSysidcfg(FILE *) { zel_pending("the configuration dump"); }
int bootparam_remove(const char *) { zel_pending("network-client unconfiguration"); }
