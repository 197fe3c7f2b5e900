/*
 * Looks up each message through gettext, which returns the text itself when it has no translation.
 */
#include "dvc_msgs.h"

#include <libintl.h>

const char *dvc_msg(const char *text)
{
    return dgettext(DVC_TEXT_DOMAIN, text);
}
