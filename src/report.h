// SPDX-License-Identifier: MIT
// How the tool reports a failure: one line on stderr, and for a failure that
// ends the run, exit status 1.
#ifndef RENUMBER_TESTS_REPORT_H
#define RENUMBER_TESTS_REPORT_H

// Writes one line to stderr: format filled with the arguments that follow
// and, unless error is 0, ": " and the system's text for error.
[[gnu::format(printf, 2, 3)]] void complain(int error, const char *format, ...);

// Writes the line as complain() does and ends the process with status 1.
[[noreturn, gnu::format(printf, 2, 3)]] void fail(int error, const char *format, ...);

#endif
