// For tests only: releases a list that load_index returned. The viewer
// itself keeps its lists for the whole run.
#pragma once

#include "tty_help.h"

#include <cstdlib>

inline void release_help_list(HelpEntry *list)
{
    while (list) {
        HelpEntry *next = list->next;
        std::free(list->title);
        std::free(list->file);
        std::free(list->text);
        std::free(list);
        list = next;
    }
}
