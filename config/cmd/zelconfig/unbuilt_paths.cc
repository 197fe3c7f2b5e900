// The silent fill and the network-client configuration are not built yet.
// Until they are, the cycle asks the user about every category, as it does
// with forced prompting, and the network-client mode (-s) ends with a clear
// message and a non-zero status instead of writing anything.
#include "conf.h"
#include "doconfig.h"
#include "pending.h"

int do_silent(void)
{
    return CFG_ALL;
}

int network_client_flags(void)
{
    zel_pending("the network-client configuration (-s)");
}
