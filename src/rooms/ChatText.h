#pragma once

#include "TFontSetting.h"

#include <QString>

// What users type (text, font choice, face and picture tags) turned into HTML text.
// Every function is stateless and cannot fail on any text.
namespace Chat {

// Where Needle (ASCII, lower case) first occurs in Text at or after From,
// ignoring the case of letters; -1 when it does not. The tags and schemes the
// chat text is searched for are ASCII, and this is several times faster than a
// general case-insensitive search.
qsizetype IndexOfCaseless(QStringView Text, QLatin1String Needle, qsizetype From = 0);

// "[face:05.gif]": the lower-cased face tag of a face file name.
QString FaceTag(const QString& FileName);
// "[img:<md5>]": the lower-cased picture tag of an MD5 name.
QString ImageTag(const QString& Md5);

// "#RRGGBB" of a colour value laid out as 0x00BBGGRR.
QString ColorToHtml(int Color);

// The font a message is written in when its font text is missing or unusable.
TFontSetting DefaultChatFont();
// The font text that travels with a message.
QString FontToJson(const TFontSetting& Font);
// Never fails: a text that is not a JSON object gives DefaultChatFont(), and a
// missing name or a size below 1 takes the default's, so text stays readable.
TFontSetting JsonToFont(const QString& Text);
// The style declarations of a font, each led by ";", for a style attribute.
QString FontStyle(const TFontSetting& Font);

// Escapes typed text for HTML: blanks become "&nbsp;", carriage returns
// "&nbsp;<br>"; with MakeLinks every "http://" address becomes a link.
QString EscapeChatText(const QString& Text, bool MakeLinks);

// Every face tag of faces 1 to 120 as a 24x24 picture from FacePath.
QString ReplaceFaceTags(const QString& Content, const QString& FacePath);

} // namespace Chat
