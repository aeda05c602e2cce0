#pragma once

#include <QString>

// Settings the chat server hands out with a successful login.
struct TServerSettings
{
    QString FtpHost;
    qint32 FtpPort = 0;
    QString FtpUser;
    QString FtpPwd; // kept in memory only, never written out
    QString FtpRootDir;
    QString ImageWebRoot;
    QString FileWebRoot;
    QString friendlistwebroot;
    QString systemnotice;
    QString deptnotice;
    QString notice;
    QString StockUrl;
    QString FuturesUrl;
    QString GlobalUrl;
    QString WaihuiUrl;
    QString SysTime;
    QString systemappkey;
    QString systemappsecret;
    QString systemoauth_token;
    QString systemoauth_token_secret;
};
