#include "core/Dispatcher_zv.h"

#include <gtest/gtest.h>

TEST(Dispatcher, Placeholder) { EXPECT_EQ(MessageName(ZM_SHUTDOWN), QStringLiteral("ZM_SHUTDOWN")); }
