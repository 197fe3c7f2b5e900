#include "zel_test_support.h"

#include <gtest/gtest.h>
