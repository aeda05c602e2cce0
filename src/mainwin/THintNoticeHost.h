#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class TfrmHintNotice;
class TPathInfo;

// Shows the main window's notice pop-ups and knows the most recent one.
//
// Each notice gets its own pop-up, except online and offline notices: while one
// of those is still showing, the next one takes it over, so that a burst of
// presence changes does not stack up a web view per change at the same place.
class THintNoticeHost : public QObject
{
    Q_OBJECT

public:
    static constexpr int NormalCloseMs = 20000;
    static constexpr int PresenceCloseMs = 3000;

    // Paths must outlive the host and its pop-ups.
    explicit THintNoticeHost(const TPathInfo& Paths, QObject* Parent = nullptr);
    // Pop-ups still showing go with their host: they use its paths.
    ~THintNoticeHost() override;

    // Html is shown as given: what came from the server must be sanitized first.
    void ShowHintNotice(const QString& Title, const QString& Html);
    // The most recently shown pop-up; null once any pop-up has closed.
    TfrmHintNotice* CurrentNotice() const { return FCurrent; }
    void SetOnJifenLink(std::function<void()> Handler) { FOnJifenLink = std::move(Handler); }
    void SetCloseIntervals(int NormalMs, int PresenceMs);

private:
    TfrmHintNotice* NewNotice();

    const TPathInfo& FPaths;
    QPointer<TfrmHintNotice> FCurrent;
    QPointer<TfrmHintNotice> FPresence;
    QList<QPointer<TfrmHintNotice>> FNotices;
    std::function<void()> FOnJifenLink;
    int FNormalCloseMs = NormalCloseMs;
    int FPresenceCloseMs = PresenceCloseMs;
};
