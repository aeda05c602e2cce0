// A server under test: started in the foreground as our child, observed
// through /proc, stopped at the end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class TServerProcess
{
public:
    TServerProcess() = default;
    TServerProcess(const TServerProcess&) = delete;
    TServerProcess& operator=(const TServerProcess&) = delete;
    ~TServerProcess();

    // stdout and stderr go to logPath so the table stays readable.
    bool Start(const std::vector<std::string>& argv, const std::string& logPath);
    // Polls a loopback connect until it succeeds or the time is up.
    bool WaitListening(uint16_t port, double seconds);
    void Stop();
    bool Alive();
    pid_t Pid() const { return FPid; }

    // utime + stime of the process, in seconds.
    double CpuSeconds() const;
    // VmRSS in KB, -1 when unreadable.
    long RssKb() const;

    // Runs a program to completion (bounded), output to outPath; returns its exit code or -1.
    static int Run(const std::vector<std::string>& argv, const std::string& outPath, double seconds);
    static uint16_t FreePort();

private:
    pid_t FPid = -1;
};
