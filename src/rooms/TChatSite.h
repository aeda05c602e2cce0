#pragma once

#include <QString>

// Where the pictures of a chat fragment come from. Filled by the windows from
// the service settings (WebHost), the chat server (ImageWebRoot) and TPathInfo.
struct TChatSite
{
    // Scheme and host of the service's web server; chat pictures are under "/chat/images/".
    QString WebHost;
    // Address prefix of uploaded pictures, as the chat server gives it.
    QString ImageWebRoot;
    QString FacePath;
    QString WaitImgFile;
};
