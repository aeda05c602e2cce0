/*
 * Creates a pop-up per notice but reuses the presence pop-up while it is open. All pop-ups are
 * tracked through guarded pointers, so closed ones drop out by themselves.
 */
#include "THintNoticeHost.h"

#include "NoticeTexts.h"
#include "TfrmHintNotice.h"

THintNoticeHost::THintNoticeHost(const TPathInfo& Paths, QObject* Parent) : QObject(Parent), FPaths(Paths) {}

THintNoticeHost::~THintNoticeHost()
{
    // Entries for pop-ups already gone are null, and deleting null does nothing.
    for (const QPointer<TfrmHintNotice>& notice : std::as_const(FNotices))
        delete notice.data();
}

void THintNoticeHost::ShowHintNotice(const QString& Title, const QString& Html)
{
    const bool presence = MainNotices::IsPresenceTitle(Title);
    // The presence pop-up is reused only while it still exists. After it closes, the next presence
    // notice gets a new pop-up, which becomes FPresence.
    TfrmHintNotice* notice = presence && FPresence ? FPresence.data() : NewNotice();
    if (presence)
        FPresence = notice;
    FCurrent = notice;
    notice->ShowNotice(Title, Html, presence ? FPresenceCloseMs : FNormalCloseMs);
}

void THintNoticeHost::SetCloseIntervals(int NormalMs, int PresenceMs)
{
    FNormalCloseMs = NormalMs;
    FPresenceCloseMs = PresenceMs;
}

TfrmHintNotice* THintNoticeHost::NewNotice()
{
    auto* notice = new TfrmHintNotice(FPaths); // releases itself when closed
    // Entries for pop-ups that have already gone are pruned before each append, so the list does
    // not grow without bound.
    FNotices.removeAll(nullptr);
    FNotices.append(notice);
    // A pop-up may outlive its host.
    notice->SetOnJifenLink([host = QPointer<THintNoticeHost>(this)] {
        if (host && host->FOnJifenLink)
            host->FOnJifenLink();
    });
    // Any pop-up that closes clears FCurrent, even when it is not the most recent one.
    connect(notice, &TfrmHintNotice::Closed, this, [this, notice] {
        FCurrent = nullptr;
        if (FPresence == notice)
            FPresence = nullptr;
    });
    return notice;
}
