// SPDX-License-Identifier: MIT
#pragma once
// Under ThreadSanitizer only: two places where the sanitizer cannot follow Qt, mended for every
// program of the suite (tests/tsan.supp has the rest). It defines functions: included once in
// each program, by its main file.
#if defined(__SANITIZE_THREAD__)
#include <QThread>
#include <QVariant>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>
#include <sched.h>

#include <cstdarg>

// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's
// memory until it execs. ThreadSanitizer's clone() takes every clone for a fork and, in the
// child, switches the thread's race checking off for good ("the child of a multi-threaded
// fork"); sharing the memory, that is the parent's thread, which then takes no lock into account
// and dies at its next new thread. A child that shares memory is handed to the C library's
// clone() directly, unseen, as a vfork is; any other clone goes through the sanitizer.
extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...) noexcept
{
    using TClone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const TClone libc = reinterpret_cast<TClone>(dlsym(dlopen("libc.so.6", RTLD_NOLOAD | RTLD_LAZY), "clone"));
    static const TClone sanitizer = reinterpret_cast<TClone>(dlsym(RTLD_NEXT, "clone"));
    va_list rest;
    va_start(rest, arg);
    void *parentTid = va_arg(rest, void *);
    void *tls = va_arg(rest, void *);
    void *childTid = va_arg(rest, void *);
    va_end(rest);
    return ((flags & CLONE_VM) ? libc : sanitizer)(fn, stack, flags, arg, parentTid, tls, childTid);
}

// QThread::wait() returns once the thread has finished, told through a QWaitCondition inside Qt
// Core, which tests/tsan.supp has the sanitizer ignore: what the thread did would look unordered
// with what follows the wait. The project's calls to start() and wait() come here first (the
// definitions in the test binary take precedence over Qt's): the thread releases itself as it
// finishes, a wait that saw it finish acquires it.
void QThread::start(Priority priority)
{
    using TStart = void (*)(QThread *, Priority);
    static const TStart qt = reinterpret_cast<TStart>(dlsym(RTLD_NEXT, "_ZN7QThread5startENS_8PriorityE"));
    if (!property("korvane.tsanRelease").toBool()) {
        setProperty("korvane.tsanRelease", true);
        connect(this, &QThread::finished, this, [this] { __tsan_release(this); }, Qt::DirectConnection);
    }
    qt(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    using TWait = bool (*)(QThread *, QDeadlineTimer);
    static const TWait qt = reinterpret_cast<TWait>(dlsym(RTLD_NEXT, "_ZN7QThread4waitE14QDeadlineTimer"));
    const bool finished = qt(this, deadline);
    if (finished)
        __tsan_acquire(this);
    return finished;
}
#endif
