// The VLconfig reader: any text either parses or is refused with a line
// number inside the text; what parses is written back by the writer into a
// text that parses to the same configuration and is written the same again.
// The library's interface loads the same text from a file and hands out
// every instance the parser found.
#include "fuzz_target.h"
#include "vlconfig.h"
#include "vlconfig_file.h"

#include <algorithm>

namespace {

bool same(const vlconfig::Config &a, const vlconfig::Config &b)
{
    auto same_instance = [](const vlconfig::Instance &x, const vlconfig::Instance &y) {
        return x.name == y.name && std::equal(x.attrs.begin(), x.attrs.end(), y.attrs.begin(), y.attrs.end(),
                                              [](const vlconfig::Attribute &p, const vlconfig::Attribute &q) {
                                                  return p.name == q.name && p.value == q.value;
                                              });
    };
    auto same_class = [&](const vlconfig::Class &x, const vlconfig::Class &y) {
        return x.name == y.name && std::equal(x.instances.begin(), x.instances.end(), y.instances.begin(),
                                              y.instances.end(), same_instance);
    };
    return a.preamble == b.preamble &&
           std::equal(a.classes.begin(), a.classes.end(), b.classes.begin(), b.classes.end(), same_class);
}

int count_lines(std::string_view text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Every instance the parser found, as the library's interface hands it out.
void check_interface(const vlconfig::Config &config)
{
    for (const vlconfig::Class &cls : config.classes) {
        char **names = VLconfigGetClassNames(cls.name.c_str());
        size_t listed = 0;
        for (char **name = names; name && *name; ++name)
            ++listed;
        fuzz::check(listed == cls.instances.size(), "the interface lists every instance of a class");
        for (const vlconfig::Instance &inst : cls.instances) {
            int32_t count = -1;
            VLconfigAttr *attrs = VLconfigGetInstance(cls.name.c_str(), inst.name.c_str(), &count);
            // A repeated instance name stands for the first instance of that name.
            const vlconfig::Instance *first = nullptr;
            for (const vlconfig::Instance &other : cls.instances)
                if (!first && other.name == inst.name)
                    first = &other;
            fuzz::check(count == static_cast<int32_t>(first->attrs.size()),
                        "the interface gives an instance all its attributes");
            VLconfigFreeInstance(attrs, count);
        }
        VLconfigFreeClassNames(names);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text = fuzz::as_text(data, size);
    vlconfig::Config config;
    vlconfig::ParseError error;
    bool parsed = vlconfig::parse(text, config, error);
    if (!parsed) {
        fuzz::check(error.line >= 1 && error.line <= count_lines(text), "a refusal names a line of the text");
        fuzz::check(!error.what.empty(), "a refusal says what is wrong");
    } else {
        std::string written = vlconfig::format(config);
        vlconfig::Config again;
        fuzz::check(vlconfig::parse(written, again, error), "the writer's text parses");
        fuzz::check(same(config, again), "the writer's text parses to the same configuration");
        fuzz::check(vlconfig::format(again) == written, "writing is stable");
    }

    static fuzz::InputFile file;
    file.write(text);
    int loaded = VLconfigInit(file.path().c_str(), 0, 0, 0, 0);
    fuzz::check((loaded == 0) == parsed, "the library loads exactly the texts the parser accepts");
    if (parsed)
        check_interface(config);
    return 0;
}
