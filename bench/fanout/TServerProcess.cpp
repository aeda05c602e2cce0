/*
 * Runs a server as a child process and reads its resource use from /proc. Start forks and execs
 * through Spawn and keeps the pid in FPid. Alive reaps the child without blocking and sets FPid to
 * -1 once it has exited, and WaitListening, Stop and the destructor all rely on that. CpuSeconds
 * and RssKb read /proc entries for the current FPid. Run and FreePort are static helpers that need
 * no instance.
 */
#include "TServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The argument array is built before fork, NULL-terminated as execv requires. The child then sends
// stdout and stderr to outPath (truncated) and stdin to /dev/null. The parent gets the child's
// pid, or -1 if fork failed. argv[0] must be a path, because execv does no PATH search.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& outPath)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) {
        dup2(devnull, 0);
        close(devnull);
    }
    execv(args[0], args.data());
    std::fprintf(stderr, "exec %s: %s\n", args[0], std::strerror(errno));
    // _exit skips the atexit handlers and stdio buffers copied from the parent. Exit code 127
    // marks the failed exec.
    _exit(127);
}

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace

TServerProcess::~TServerProcess()
{
    Stop();
}

bool TServerProcess::Start(const std::vector<std::string>& argv, const std::string& logPath)
{
    FPid = Spawn(argv, logPath);
    return FPid > 0;
}

bool TServerProcess::Alive()
{
    if (FPid <= 0)
        return false;
    int status = 0;
    // With WNOHANG, waitpid returns FPid only after the child has exited. Reaping it here also
    // keeps it from lingering as a zombie.
    if (waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        return false;
    }
    return true;
}

bool TServerProcess::WaitListening(uint16_t port, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!Alive())
            return false;
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A completed connect shows the server is accepting. The probe socket is closed at once,
        // and a new try follows every 50 ms until the deadline.
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (ok)
            return true;
        Sleep(0.05);
    }
    return false;
}

void TServerProcess::Stop()
{
    if (FPid <= 0)
        return;
    kill(FPid, SIGTERM);
    // SIGTERM gets at most 60 × 50 ms = 3 s. Because Alive sets FPid to -1 once the child is
    // reaped, a positive FPid afterwards means the child is still running, so it gets SIGKILL and
    // a blocking wait.
    for (int i = 0; i < 60 && Alive(); ++i)
        Sleep(0.05);
    if (FPid > 0) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    FPid = -1;
}

double TServerProcess::CpuSeconds() const
{
    std::ifstream in("/proc/" + std::to_string(FPid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; fields are counted after its closing parenthesis.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // After ')' come a space and then field 3. The loop walks fields 3 to 15 and keeps 14 (utime)
    // and 15 (stime), which are in clock ticks. For example, 250 ticks at 100 ticks per second
    // gives 2.5 s.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        else if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

long TServerProcess::RssKb() const
{
    std::ifstream in("/proc/" + std::to_string(FPid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

int TServerProcess::Run(const std::vector<std::string>& argv, const std::string& outPath, double seconds)
{
    const pid_t pid = Spawn(argv, outPath);
    if (pid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    // Polls every 20 ms. Past the deadline the child is killed and reaped, and the result is -1.
    // Death by a signal also gives -1.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        Sleep(0.02);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binding to port 0 makes the kernel pick an unused loopback port, which getsockname reads back.
// The socket is closed before returning, so the port is free but not held for the server. A result
// of 0 means bind or getsockname failed.
uint16_t TServerProcess::FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}
