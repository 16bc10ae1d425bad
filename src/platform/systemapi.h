#pragma once
// Which of Linux's own interfaces the code uses where a portable way exists
// too. The portable flavour of the build (BRUSHWICK_PORTABLE) turns them off,
// so the ways other systems take are compiled and tested on Linux as well.
// The tests are function-like, `#if BRUSHWICK_LINUX_API()`: a file that
// forgets this header then fails to compile instead of quietly going the
// portable way.

// getdents64, statx, O_PATH, /proc and the two-argument pthread_setname_np.
#if defined(__linux__) && !defined(BRUSHWICK_PORTABLE)
#define BRUSHWICK_LINUX_API() 1
#else
#define BRUSHWICK_LINUX_API() 0
#endif

// glibc's strerrorname_np and strerrordesc_np (2.32), where others have only
// strerror_r.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32)) && !defined(BRUSHWICK_PORTABLE)
#define BRUSHWICK_GLIBC_ERROR_TEXTS() 1
#else
#define BRUSHWICK_GLIBC_ERROR_TEXTS() 0
#endif
