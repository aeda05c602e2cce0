#pragma once

#include "TChatSite.h"
#include "TFontSetting.h"

#include <QString>

// The HTML fragments the chat areas, the talk window, the notice views and the
// history viewer append. Content and names are placed as given: what came from
// other users still has to pass THtmlSanitizer before a view shows it.
namespace Chat {

// A message with the header of the sender's user type. The first picture tag of
// Content becomes a direct link to the picture on WebHost.
QString MessageHtml(int UserType, const QString& Name, const QString& Date, const QString& Content,
                    const QString& FontText, const QString& WebHost);
QString HistoryHtml(const QString& NickName, const QString& Content, const QString& FontText,
                    const QString& Date);
// Title replaces every "(*#?$*)" of the fragment, Text's own included.
QString SystemMessageHtml(const QString& Title, const QString& Text);
QString WarningHtml(const QString& Text);
QString RoomNoticeHtml(const QString& Text, const TFontSetting& Font);
QString NoticeHtml(const QString& Text, const TFontSetting& Font);
// A picture linking to its full size on WebHost; Src is what shows meanwhile, and
// "errorimg.gif" replaces a picture that cannot be loaded.
QString ImageLinkHtml(const QString& Md5, const QString& Src, const QString& WebHost);

struct TIncomingContent
{
    QString Display; // pictures as waiting pictures until they are reported uploaded
    QString Stored;  // pictures at their final address, for the local archive
};

// Faces as pictures, and every picture tag listed in ImgData ({"imagelist":
// [{"filename": "<md5>.jpg"}, ...]}) as a picture link. ImgData that is empty or
// not such an object leaves the picture tags as they are.
TIncomingContent PrepareIncomingContent(const QString& Content, const QString& ImgData,
                                        const TChatSite& Site);

} // namespace Chat
