#pragma once

#include <gtest/gtest.h>

#include "engine/scene/Application.h"

namespace vexor::core::testing {

// Each test starts from a clean application on a stepped clock. Singletons
// belong to the application that made them, so a new one reads as never
// made: no manager, queue or listener leaks from one test into the next.
class CoreTest : public ::testing::Test {
  protected:
    engine::TestApplication app;
};

}  // namespace vexor::core::testing
