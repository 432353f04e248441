#pragma once

// PARTIVA_SANITIZED_BUILD is 1 under AddressSanitizer or ThreadSanitizer (GCC and clang spell
// the test differently). Their runtimes own operator new and make stack frames larger.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define PARTIVA_SANITIZED_BUILD 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define PARTIVA_SANITIZED_BUILD 1
 #endif
#endif

#if ! defined (PARTIVA_SANITIZED_BUILD)
 #define PARTIVA_SANITIZED_BUILD 0
#endif
