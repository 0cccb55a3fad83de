// Which lock guards which data, said so that clang checks it
// (-Wthread-safety, `-DVELKARO_THREAD_SAFETY=ON`): a field GUARDED_BY a
// mutex is read and written only with that mutex held, a function that
// REQUIRES it is called only so. Other compilers read nothing here.
#ifndef VELKARO_HOST_THREADSAFETY_H_
#define VELKARO_HOST_THREADSAFETY_H_

#if defined(__clang__)
#define VELKARO_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VELKARO_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) VELKARO_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY VELKARO_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) VELKARO_THREAD_ATTRIBUTE(guarded_by(x))
#define REQUIRES(...) VELKARO_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) VELKARO_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VELKARO_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))

#endif  // VELKARO_HOST_THREADSAFETY_H_
