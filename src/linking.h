// SPDX-License-Identifier: MIT
// Linking one renumbered test to its source test.
#ifndef RENUMBER_TESTS_LINKING_H
#define RENUMBER_TESTS_LINKING_H

#include "report.h"

// Leaves target_name as a symbolic link whose contents are source_name,
// removing whatever stood there first.  Returns what kept it from that, or
// no failure.
Failure replace_with_link(const char *source_name, const char *target_name);

// Links the input file and then the answer file of test target_number to
// those of test source_number.  Returns the failure at the first link that
// was not made, after which the links before it stay, or no failure.
Failure link_test(int source_number, int target_number);

#endif
