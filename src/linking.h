// SPDX-License-Identifier: MIT
// Linking one renumbered test to its source test.
#ifndef RENUMBER_TESTS_LINKING_H
#define RENUMBER_TESTS_LINKING_H

// Leaves target_name as a symbolic link whose contents are source_name,
// removing whatever stood there first.  Returns whether it did; where it
// did not, it has written the line that says why.
bool replace_with_link(const char *source_name, const char *target_name);

// Links the input file and then the answer file of test target_number to
// those of test source_number.  Returns whether both links were made; at
// the first that was not, it has written the line that says why, and the
// links before it stay.
bool link_test(int source_number, int target_number);

#endif
