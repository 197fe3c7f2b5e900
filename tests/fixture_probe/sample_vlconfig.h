// The sample VLconfig (a tested GeForce2 MX workstation whose devices the
// shipped database knows) as the tests' stored configuration, edited per
// case. Needs ZEL_VLCONFIG_SAMPLE, the sample's path.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zelsample {

inline std::string file_content(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The sample with each (from, to) replaced; a `from` that is not there fails
// the test.
inline std::string stored(const std::vector<std::pair<std::string, std::string>> &edits = {})
{
    std::string text = file_content(ZEL_VLCONFIG_SAMPLE);
    for (const auto &[from, to] : edits) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    return text;
}

// The edit that removes the test mark.
inline const std::pair<std::string, std::string> kNeverTested = {"[TESTEDOK \"TestedOK\"]\nTestedByUser = \"1\"\n",
                                                                 ""};

} // namespace zelsample
