// Marks the library's contracted C symbols. Everything else in libCRVN2.so
// is built with hidden visibility; the version script libCRVN2.map is the
// second fence.
#pragma once

#ifdef __cplusplus
#define CRVN2_EXTERN_C extern "C"
#else
#define CRVN2_EXTERN_C
#endif

#define CRVN2_API CRVN2_EXTERN_C __attribute__((visibility("default")))
