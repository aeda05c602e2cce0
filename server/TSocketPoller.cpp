/*
 * Tracks client sockets in one epoll set, and the event loop watches only that set's descriptor
 * through a QSocketNotifier. When the notifier fires, Dispatch drains ready events in batches,
 * finds each connection by its Id and calls Flush on write-readiness and ReadAvailable on input,
 * hang-up or error. After that it runs the batch-done callback. FConnections holds raw pointers,
 * so Remove has to be called for a connection before it is destroyed.
 */
#include "TSocketPoller.h"

#include "TServerConnection.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace {

constexpr int EventsPerWait = 256;

} // namespace

TSocketPoller::TSocketPoller()
{
    // If epoll_create1 fails, FEpoll stays negative, no notifier is made and IsValid reports
    // false.
    FEpoll = epoll_create1(EPOLL_CLOEXEC);
    if (FEpoll < 0)
        return;
    FNotifier = std::make_unique<QSocketNotifier>(FEpoll, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { Dispatch(); });
}

TSocketPoller::~TSocketPoller()
{
    // The notifier is dropped before the epoll descriptor is closed, so it never watches a closed
    // descriptor.
    FNotifier.reset();
    if (FEpoll >= 0)
        ::close(FEpoll);
}

void TSocketPoller::Add(int descriptor, TServerConnection& connection)
{
    epoll_event event{};
    event.events = EPOLLIN;
    // The event carries the connection Id rather than a pointer, so Dispatch can notice a
    // connection that was removed in the meantime.
    event.data.u64 = connection.Id();
    epoll_ctl(FEpoll, EPOLL_CTL_ADD, descriptor, &event);
    FConnections[connection.Id()] = &connection;
}

void TSocketPoller::SetWriteWanted(int descriptor, const TServerConnection& connection, bool wanted)
{
    epoll_event event{};
    // Without EPOLLET the set is level-triggered, and a writable socket would be reported on every
    // wait. EPOLLOUT is therefore requested only while wanted is true.
    event.events = wanted ? EPOLLIN | EPOLLOUT : EPOLLIN;
    event.data.u64 = connection.Id();
    epoll_ctl(FEpoll, EPOLL_CTL_MOD, descriptor, &event);
}

void TSocketPoller::Remove(int descriptor, const TServerConnection& connection)
{
    epoll_ctl(FEpoll, EPOLL_CTL_DEL, descriptor, nullptr);
    FConnections.erase(connection.Id());
}

void TSocketPoller::Dispatch()
{
    epoll_event events[EventsPerWait];
    int ready = 0;
    do {
        // A zero timeout keeps the call from blocking, since the notifier has already seen the set
        // become readable. A full batch of 256 means more may be pending: 300 ready events come
        // back as 256, then 44.
        ready = epoll_wait(FEpoll, events, EventsPerWait, 0);
        for (int i = 0; i < ready; ++i) {
            // Looked up each time: handling an earlier event may have closed this one.
            const auto it = FConnections.find(events[i].data.u64);
            if (it == FConnections.end())
                continue;
            TServerConnection* connection = it->second;
            if (events[i].events & (EPOLLOUT))
                connection->Flush();
            // IsOpen is checked again because Flush may have closed the connection. Hang-up and
            // error go to ReadAvailable, which lets the read notice them.
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR) && connection->IsOpen())
                connection->ReadAvailable();
        }
    } while (ready == EventsPerWait);
    if (FOnBatchDone)
        FOnBatchDone();
}
