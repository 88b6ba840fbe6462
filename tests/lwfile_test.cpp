#include <gtest/gtest.h>

#include "run_zorven.h"
