#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <unordered_map>

class TServerConnection;

// Watches every client socket through one epoll set, so that the event loop
// watches a single descriptor and each turn costs what is ready, not what is
// connected.
class TSocketPoller
{
public:
    TSocketPoller();
    ~TSocketPoller();

    TSocketPoller(const TSocketPoller&) = delete;
    TSocketPoller& operator=(const TSocketPoller&) = delete;

    bool IsValid() const { return FEpoll >= 0; }
    void Add(int descriptor, TServerConnection& connection);
    void SetWriteWanted(int descriptor, const TServerConnection& connection, bool wanted);
    void Remove(int descriptor, const TServerConnection& connection);
    // Runs after each batch of ready sockets has been handled.
    void SetOnBatchDone(std::function<void()> handler) { FOnBatchDone = std::move(handler); }

private:
    void Dispatch();

    int FEpoll = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::unordered_map<quint64, TServerConnection*> FConnections;
    std::function<void()> FOnBatchDone;
};
