#include "world/world.h"
#include "world/world_internal.h"

#include <gtest/gtest.h>

TEST(World, FirstIdentifierIsOne) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(World::generate_id(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "id: 1\n");
}
