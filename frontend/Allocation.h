// Whether the program's own allocation functions (Allocation.cpp) replace the global ones:
// not under AddressSanitizer, which keeps its own allocation functions to watch every block.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define NONOGRAM_OWN_ALLOCATION 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NONOGRAM_OWN_ALLOCATION 0
#endif
#endif
#ifndef NONOGRAM_OWN_ALLOCATION
#define NONOGRAM_OWN_ALLOCATION 1
#endif
