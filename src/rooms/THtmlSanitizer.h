#pragma once

#include <QByteArray>
#include <QString>

struct GumboInternalNode;

// The one gate between HTML from other users or the server (messages, notices,
// room topics, instruction texts) and a view. The text is parsed as an HTML5
// fragment and rebuilt from an allow-list of tags, attributes, style properties
// and address schemes; everything else goes, and what is kept is written the way
// the chat fragments write it, so the system's own HTML comes out unchanged.
class THtmlSanitizer
{
public:
    // Pictures from local files are allowed only from the face folder and the
    // waiting picture, the program's own.
    THtmlSanitizer(const QString& FacePath, const QString& WaitImgFile);

    QString Sanitize(const QString& Html) const;

    // Parsing time grows with the square of the nesting depth; far above any chat
    // text, a longer text is shown as plain text instead of being parsed.
    static constexpr qsizetype MaxHtmlLength = 64 * 1024;

private:
    bool IsSafeLink(const QString& Address) const;
    bool IsSafePicture(const QString& Address) const;
    bool IsOwnPicture(const QString& LocalFile) const;
    QString AllowedValue(int Tag, const QByteArray& Name, const QString& Value) const;
    void WriteStartTag(QByteArray& Out, const GumboInternalNode& Node, const QByteArray& Source) const;
    void WriteChildren(QByteArray& Out, const GumboInternalNode& Root, const QByteArray& Source) const;

    QString FFaceFolder; // cleaned, ending with "/"
    QString FWaitImgFile;
};
