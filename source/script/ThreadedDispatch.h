#pragma once

// How the interpreters dispatch. GCC and Clang go through a table of label addresses with one
// indirect jump at the end of every handler, so that each handler's jump is predicted on its
// own; other compilers use a switch that jumps to the same handlers.
#if defined (__GNUC__)
 #define PARTIVA_THREADED_DISPATCH 1
#else
 #define PARTIVA_THREADED_DISPATCH 0
#endif

// GCC would otherwise merge the handlers' identical dispatch tails into one shared jump.
#if PARTIVA_THREADED_DISPATCH && ! defined (__clang__)
 #define PARTIVA_KEEP_DISPATCH_APART __attribute__ ((optimize ("no-crossjumping")))
#else
 #define PARTIVA_KEEP_DISPATCH_APART
#endif

// Label addresses are an extension; the code between these two uses them.
#if PARTIVA_THREADED_DISPATCH && defined (__clang__)
 #define PARTIVA_BEGIN_LABEL_ADDRESSES _Pragma ("clang diagnostic push") _Pragma ("clang diagnostic ignored \"-Wgnu-label-as-value\"")
 #define PARTIVA_END_LABEL_ADDRESSES _Pragma ("clang diagnostic pop")
#elif PARTIVA_THREADED_DISPATCH
 #define PARTIVA_BEGIN_LABEL_ADDRESSES _Pragma ("GCC diagnostic push") _Pragma ("GCC diagnostic ignored \"-Wpedantic\"")
 #define PARTIVA_END_LABEL_ADDRESSES _Pragma ("GCC diagnostic pop")
#else
 #define PARTIVA_BEGIN_LABEL_ADDRESSES
 #define PARTIVA_END_LABEL_ADDRESSES
#endif
