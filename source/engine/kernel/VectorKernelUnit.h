// The body of a translation unit that compiles the vector kernel for one instruction set: define
// PARTIVA_KERNEL_TARGET (a target attribute string such as "avx2") and include this file once;
// with PARTIVA_KERNEL_AVX512 defined as well, the 16-lane AVX-512 lanes come along. The unit's
// own entry functions take PARTIVA_KERNEL_FUNCTION, so that the lanes' code inlines into them.
// PARTIVA_HAS_VECTOR_KERNEL tells afterwards whether this compiler could build it.
//
// Everything included before the target switch is compiled for the baseline, so that no inline
// function shared with other translation units is emitted with the wider instructions.
#pragma once

#include "Kernel.h"

#include <cstdint>

#if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
 #define PARTIVA_HAS_VECTOR_KERNEL 1
 #include <immintrin.h>

 // The target string is a macro, which #pragma would not expand; _Pragma of a stringised,
 // expanded argument does.
 #define PARTIVA_PRAGMA_TEXT(text) _Pragma (#text)
 #define PARTIVA_PRAGMA(text) PARTIVA_PRAGMA_TEXT (text)

 #if defined (__clang__)
  PARTIVA_PRAGMA (clang attribute push (__attribute__ ((target (PARTIVA_KERNEL_TARGET))), apply_to = function))
 #else
  PARTIVA_PRAGMA (GCC push_options)
  PARTIVA_PRAGMA (GCC target (PARTIVA_KERNEL_TARGET))
 #endif

 #include "Avx2Lanes.h"

 #if defined (PARTIVA_KERNEL_AVX512)
  #include "Avx512Lanes.h"
 #endif

 #if defined (__clang__)
  PARTIVA_PRAGMA (clang attribute pop)
 #else
  PARTIVA_PRAGMA (GCC pop_options)
 #endif

 #define PARTIVA_KERNEL_FUNCTION __attribute__ ((target (PARTIVA_KERNEL_TARGET)))
#endif
