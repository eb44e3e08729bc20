// Test entry point: one QApplication on the offscreen platform for every test binary.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

namespace {

// Every case starts from no settings at all, as on a machine that never ran Korvane; the
// tests never touch the user's own. Whatever the program keeps there goes with the folder.
class TFreshSettings : public ::testing::EmptyTestEventListener {
public:
    explicit TFreshSettings(QString folder) : folder_(std::move(folder)) {}

private:
    void OnTestStart(const ::testing::TestInfo &) override { QDir(folder_).removeRecursively(); }
    QString folder_;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The run's settings and Qt's runtime folder, for this process and the programs it starts:
    // all of it goes with the folder.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/korvane-tests-XXXXXX"));
    // Without a session (CI) Qt would make <tmp>/runtime-<user> and leave it there.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temporary.filePath(QStringLiteral("runtime"))));
    QApplication app(argc, argv);
    // As the program names itself: no display name, which X11 and Wayland would append to titles.
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    const QString settings = temporary.filePath(QStringLiteral("settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshSettings(settings));
    return RUN_ALL_TESTS();
}

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer only. QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): the
// child runs in the parent's memory until it execs. ThreadSanitizer's clone() takes every clone
// for a fork and, in the child, switches the thread's race checking off for good ("the child of
// a multi-threaded fork"); sharing the memory, that is the parent's thread, which then takes no
// lock into account and dies at its next new thread. A child that shares memory is handed to the
// C library's clone() directly, unseen, as a vfork is; any other clone goes through the sanitizer.
#include <dlfcn.h>
#include <sched.h>

#include <cstdarg>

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
#endif
