// Whether the core's hand-vectorised loops may use SSE2 (every x86-64 compiler has it). Each such
// loop keeps a plain form that gives the same bits, used elsewhere and checked in the tests.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VORLAN_SSE2 1
#else
#define VORLAN_SSE2 0
#endif
