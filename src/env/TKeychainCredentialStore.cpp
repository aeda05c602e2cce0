/*
 * Adapts the desktop credential store library to TCredentialStore. Read, Write and Remove each
 * build the matching job under one fixed service name and hand it to Run. Run starts the job and
 * blocks until the job finishes, then maps the job's error code onto a TStatus. Outcomes other
 * than Ok and NotFound are logged with the library's error text.
 */
#include "TKeychainCredentialStore.h"

#include "EnvLog.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const QString ServiceName = QStringLiteral("Kestrovan");

// Folds the library's error codes into the few statuses callers act on. CouldNotDeleteEntry, and
// any code not listed here, falls through to Failed.
TCredentialStore::TStatus StatusOf(const QKeychain::Job& job)
{
    using TStatus = TCredentialStore::TStatus;
    switch (job.error()) {
    case QKeychain::NoError:
        return TStatus::Ok;
    case QKeychain::EntryNotFound:
        return TStatus::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return TStatus::Denied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    // A missing session bus or keyring daemon arrives as OtherError ("Cannot
    // autolaunch D-Bus", "Object does not exist at path ..."); there is no
    // other way to tell it apart, and for the caller it means the same.
    case QKeychain::OtherError:
        return TStatus::NoStore;
    case QKeychain::CouldNotDeleteEntry:
        break;
    }
    return TStatus::Failed;
}

TCredentialStore::TStatus Run(QKeychain::Job& job, const QString& key)
{
    // The job lives on the caller's stack, so it must not delete itself once it has finished.
    job.setAutoDelete(false);
    job.setKey(key);
    QEventLoop loop;
    // Set by the finished handler, so the loop is entered only if the job did not already finish
    // inside start(). Calling quit() before exec() would not end a loop entered afterwards.
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const TCredentialStore::TStatus status = StatusOf(job);
    // NotFound is an ordinary answer when nothing has been saved yet, so only other outcomes are
    // logged.
    if (status != TCredentialStore::TStatus::Ok && status != TCredentialStore::TStatus::NotFound)
        qCInfo(lcEnv) << "credential store:" << job.error() << job.errorString();
    return status;
}

} // namespace

TCredentialStore::TReadResult TKeychainCredentialStore::Read(const QString& Key)
{
    QKeychain::ReadPasswordJob job(ServiceName);
    const TStatus status = Run(job, Key);
    // Secret is filled only on Ok; every other status returns an empty string.
    return {status, status == TStatus::Ok ? job.textData() : QString()};
}

TCredentialStore::TStatus TKeychainCredentialStore::Write(const QString& Key, const QString& Secret)
{
    QKeychain::WritePasswordJob job(ServiceName);
    job.setTextData(Secret);
    return Run(job, Key);
}

TCredentialStore::TStatus TKeychainCredentialStore::Remove(const QString& Key)
{
    QKeychain::DeletePasswordJob job(ServiceName);
    const TStatus status = Run(job, Key);
    // Deleting an entry that is absent counts as success, so removing twice gives Ok both times.
    return status == TStatus::NotFound ? TStatus::Ok : status;
}
