// The texts of the memory and keyboard operations, translated in their own
// text domain "QVTX_INSTALL_DVC" whatever the program's default domain is.
#pragma once

#include "zel_text.h"

inline constexpr const char *DVC_TEXT_DOMAIN = "QVTX_INSTALL_DVC";

// The translation of `text` in DVC_TEXT_DOMAIN.
const char *dvc_msg(const char *text);

inline constexpr const char *DVC_MSG_OUT_OF_MEMORY = N_("Fatal Error -- Out of Memory!!\n");
