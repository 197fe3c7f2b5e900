/*
 * Maps a screen's key to its translated texts. A lookup first runs the one-time fill, which puts
 * the translations of object_msgs[i] into objects[i], then searches the table and returns a
 * pointer into it. The two tables are tied by position alone, so an entry must be added, moved or
 * removed in both at the same index.
 */
#include "ui_objects.h"

#include "zelconfig_msgs.h"

#include <cstring>

namespace {

// The keys in table order, ending with the all-null end mark; the texts of
// entry i are object_msgs[i].
ScreenObject objects[] = {
    {"display", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"pointer", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"keyboard", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"monitor", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__size__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__nbuttons__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__layout__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__device__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__irq__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__ioa__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__position__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__resolution__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__desktop__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__confirm__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__intro__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__error__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__depth__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__bmemaddr__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__btype__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__concl__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__mismatch__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"__xtest__", nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// The extra element is the end mark: 22 messages need 23 elements. A key added to one table alone
// stops the build, but two swapped entries do not and would show each other's texts.
static_assert(sizeof objects / sizeof objects[0] == NUM_OBJECT_MESSAGES + 1);

int init_done = 0;

char *translated(const char *text)
{
    // dgettext hands out its own strings (or the argument itself); the table
    // never changes them.
    return const_cast<char *>(zelconfig_translate(text));
}

} // namespace

int obj_init(void)
{
    // The texts stay in the language of the first call, so the locale and the catalogue directory
    // must be set before any lookup.
    if (init_done)
        return 0;
    for (int i = 0; objects[i].key; ++i) {
        const ObjectMessages &msgs = object_msgs[i];
        objects[i].title = translated(msgs.title);
        objects[i].label = translated(msgs.label);
        objects[i].confirm = translated(msgs.confirm);
        objects[i].text = translated(msgs.text);
        objects[i].help = new HelpRef{0, translated(msgs.help), nullptr};
    }
    ++init_done;
    return 0;
}

// The keys are set statically, so the index is right even before obj_init has run.
int obj_get_index(const char *key)
{
    if (!key)
        return -1;
    for (int i = 0; objects[i].key; ++i)
        if (std::strcmp(objects[i].key, key) == 0)
            return i;
    return -1;
}

ScreenObject *ui_get_object(const char *key)
{
    obj_init();
    int i = obj_get_index(key);
    // The index is tested first because -1 would address memory before the table.
    return i < 0 ? nullptr : &objects[i];
}

char *get_object_title(const ScreenObject *obj) { return obj ? obj->title : nullptr; }
char *get_object_label(const ScreenObject *obj) { return obj ? obj->label : nullptr; }
char *get_object_confirm(const ScreenObject *obj) { return obj ? obj->confirm : nullptr; }
char *get_object_text(const ScreenObject *obj) { return obj ? obj->text : nullptr; }
HelpRef *get_object_help(const ScreenObject *obj) { return obj ? obj->help : nullptr; }
