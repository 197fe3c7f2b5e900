// The records cross module boundaries as machine words: their layout must
// stay word-for-word what the modules were built against.
#include "dev.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

constexpr size_t word = sizeof(void *);

TEST(RecordLayout, FieldsAreWordsInTheirFixedOrder)
{
    EXPECT_EQ(sizeof(AttrPair), 2 * word);
    EXPECT_EQ(offsetof(AttrPair, value), word);

    EXPECT_EQ(sizeof(DeviceRecord), 5 * word);
    EXPECT_EQ(offsetof(DeviceRecord, name), 1 * word);
    EXPECT_EQ(offsetof(DeviceRecord, device), 2 * word);
    EXPECT_EQ(offsetof(DeviceRecord, attrs), 3 * word);
    EXPECT_EQ(offsetof(DeviceRecord, count), 4 * word);

    EXPECT_EQ(sizeof(DeviceListEntry), 5 * word);
    EXPECT_EQ(offsetof(DeviceListEntry, manufacturer), 3 * word);
    EXPECT_EQ(offsetof(DeviceListEntry, model), 4 * word);

    EXPECT_EQ(sizeof(ConfigInstance), 3 * word);
    EXPECT_EQ(offsetof(ConfigInstance, attrs), word);
    EXPECT_EQ(offsetof(ConfigInstance, count), 2 * word);
}

} // namespace
