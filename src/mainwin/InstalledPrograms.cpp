/*
 * Starts programs as detached processes, either from the installation's bin folder or from the
 * search path, and ends processes by executable name. NativeName hides the naming difference
 * between platforms. KillProcessByName scans /proc on Linux, calls taskkill on Windows and does
 * nothing elsewhere.
 */
#include "InstalledPrograms.h"

#include "TPathInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace InstalledPrograms {

namespace {

// Programs of the installation are named as on Windows; elsewhere their
// executables carry no ".exe".
QString NativeName(const QString& ExeName)
{
#ifdef Q_OS_WIN
    return ExeName;
#else
    // The check ignores case, e.g. "Updater.EXE" becomes "Updater".
    return ExeName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? ExeName.chopped(4) : ExeName;
#endif
}

} // namespace

bool StartInstalled(const TPathInfo& Paths, const QString& ExeName, const QStringList& Arguments)
{
    const QString program = QDir(Paths.BinPath()).filePath(NativeName(ExeName));
    // A missing or non-executable file gives false without trying to start it. The program then
    // runs with the bin folder as its working directory.
    if (!QFileInfo(program).isExecutable())
        return false;
    return QProcess::startDetached(program, Arguments, Paths.BinPath());
}

bool StartSystem(const QString& ExeName)
{
    return QProcess::startDetached(NativeName(ExeName), {});
}

int KillProcessByName(const QString& Name)
{
    int ended = 0;
#ifdef Q_OS_LINUX
    const QString native = NativeName(Name);
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : pids) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // Non-numeric entries such as "self" are skipped, and so is this process, so the client
        // never signals itself.
        if (!isPid || pid == qint64(::getpid()))
            continue;
        // The link target is empty when it cannot be read, e.g. without permission, and such
        // processes are passed over.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        if (exe.isEmpty())
            continue;
        const QString file = QFileInfo(exe).fileName();
        // A process matches on its full path, its file name, or its file name without ".exe".
        const bool same = exe.compare(Name, Qt::CaseInsensitive) == 0 ||
                          file.compare(Name, Qt::CaseInsensitive) == 0 ||
                          file.compare(native, Qt::CaseInsensitive) == 0;
        if (same && ::kill(pid_t(pid), SIGTERM) == 0)
            ++ended;
    }
#elif defined(Q_OS_WIN)
    // Counts at most one, however many processes taskkill ended.
    if (QProcess::execute(QStringLiteral("taskkill"), {QStringLiteral("/F"), QStringLiteral("/IM"), Name}) ==
        0)
        ++ended;
#else
    Q_UNUSED(Name)
#endif
    return ended;
}

} // namespace InstalledPrograms
