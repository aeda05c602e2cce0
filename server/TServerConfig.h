#pragma once

#include <QString>

// Settings of one server: what it hands out at login, its limits, and the
// secrets, which come only from the environment or from a file that nobody
// but the server's account can read.
struct TServerConfig
{
    // Handed out with every successful login.
    QString FtpHost;
    int FtpPort = 21;
    QString FtpUser;
    QString FtpRootDir;
    QString ImageWebRoot;
    QString FileWebRoot;
    QString FriendListWebRoot;
    QString StockUrl;
    QString FuturesUrl;
    QString GlobalUrl;
    QString WaihuiUrl;
    QString SystemNotice;
    QString DeptNotice;
    QString Notice;
    QString WeiboAppKey;
    QString WeiboOfficialToken;

    // Secrets.
    QString FtpPassword;
    QString WeiboAppSecret;
    QString WeiboOfficialTokenSecret;
    QByteArray TokenKey; // 32 bytes; microblog tokens are stored encrypted with it

    // Limits. A rate of 0 turns flood control off.
    double FloodRate = 20;    // packets per second
    double FloodBurst = 60;   // packets
    int FloodDropSeconds = 3; // over the limit this long without recovering: dropped
    int MaxPacketBytes = 1024 * 1024;
    int MaxQueuedBytes = 8 * 1024 * 1024;
    int IdleSeconds = 60;
    int ReplaceSilentSeconds = 12;
    int HistoryCount = 20;
    int WebKeySeconds = 600;
    int InboxPollSeconds = 5;

    // Reads the INI file (empty name: defaults only) and the secrets; false
    // with a message when a file cannot be used.
    bool Load(const QString& configFile, const QString& secretsFile, QString* error);
};
