// The shared-file catalogue, room music, microblog tokens and web-page keys.
#include "TChatServer.h"

#include "ProtocolCodes.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace {

// Stored names are an MD5 in hex with the file's extension: nothing that
// could name another folder on the file server.
bool IsStoredName(const QString& name)
{
    // Matches 32 hex digits with an optional dot and 1 to 10 letters or digits. For example,
    // "0123456789abcdef0123456789abcdef.pdf" passes, while any name with a slash, a second dot or
    // a longer extension fails.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{32}(\\.[A-Za-z0-9]{1,10})?$"));
    return pattern.match(name).hasMatch();
}

QString BareFileName(const QString& name)
{
    QString bare = name;
    bare.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes first, so "C:\docs\report.txt" yields "report.txt". The result is
    // trimmed and cut to 200 characters, and a name that ends in a slash comes out empty.
    return QFileInfo(bare).fileName().trimmed().left(200);
}

} // namespace

void TChatServer::HandleFileList(TServerConnection& c, const TJsonObject& o)
{
    const TSession& session = c.Session();
    QString owner = o.Text("userid").trimmed();
    // An empty userid asks for the caller's own list.
    if (owner.isEmpty())
        owner = session.Account.OperID;
    // The friend set holds lower-case ids, so the owner is lowered before the lookup, while the
    // comparison with the caller's own id ignores case.
    const bool allowed = owner.compare(session.Account.OperID, Qt::CaseInsensitive) == 0 ||
                         session.Account.IsStaffOrAdmin() || session.Friends.contains(owner.toLower());
    if (!allowed) {
        // A refusal still answers with an empty list and ok false, so the client can tell a
        // refusal from an owner who has no files.
        Send(c, PC_ShareFileList, TJsonWriter().AddText("filelist", u"[]").AddBool("ok", false));
        return;
    }
    QString list;
    for (const TShareFileRecord& f : FStore.SharedFiles(owner)) {
        if (!list.isEmpty())
            list += QLatin1Char(',');
        // Each record becomes one JSON object text, joined by commas; the brackets are added once,
        // around the whole list, when it is sent.
        list += TJsonWriter()
                    .AddInt("id", f.ID)
                    .AddText("userid", f.UserID)
                    .AddText("filename", f.FileName)
                    .AddInt("filesize", f.FileSize)
                    .AddText("savename", f.SaveName)
                    .AddText("date", f.Date)
                    .AddText("pwd", f.Pwd)
                    .AddText("mark", f.Mark)
                    .AddBool("isok", f.IsOk)
                    .Text();
    }
    Send(c, PC_ShareFileList,
         TJsonWriter().AddText("filelist", QLatin1Char('[') + list + QLatin1Char(']')).AddBool("ok", true));
}

void TChatServer::HandleAddFile(TServerConnection& c, const TJsonObject& o)
{
    TShareFileRecord f;
    // The owner always comes from the authenticated session, never from the request.
    f.UserID = c.Session().Account.OperID;
    f.FileName = BareFileName(o.Text("filename"));
    f.FileSize = o.Int("filesize");
    f.SaveName = o.Text("savename").trimmed();
    f.Pwd = o.Text("pwd").left(50);
    f.Mark = o.Text("mark").left(500);
    // New entries start unfinished; only PC_FileUpEnd, through FinishSharedFile, marks them done.
    f.IsOk = false;
    f.Date = TServerStore::NowText();
    // An empty name or a negative size is refused, and so is a save name that is not a hash-style
    // stored name; a size of zero is accepted.
    const bool valid = !f.FileName.isEmpty() && f.FileSize >= 0 && IsStoredName(f.SaveName);
    // Nothing is stored when the input is invalid; ok is true only when the id is positive.
    const qint64 id = valid ? FStore.AddSharedFile(f) : 0;
    Send(c, PC_AddFileShare, TJsonWriter().AddInt("fileid", id).AddBool("ok", id > 0));
}

void TChatServer::HandleFileChange(TServerConnection& c, int code, const TJsonObject& o)
{
    const TAccount& me = c.Session().Account;
    const qint64 id = o.Int("fileid");
    const std::optional<TShareFileRecord> file = FStore.SharedFile(id);
    // Only the uploader (case-insensitive) or staff and administrators may change a record, and a
    // missing record is never allowed.
    const bool allowed =
        file && (file->UserID.compare(me.OperID, Qt::CaseInsensitive) == 0 || me.IsStaffOrAdmin());
    switch (code) {
    case PC_FileUpEnd:
        // The client gets an answer only on success; a refused or failed finish gets no reply.
        if (allowed && FStore.FinishSharedFile(id))
            Send(c, PC_FileUpEnd, TJsonWriter().AddInt("fileid", id));
        return;
    case PC_DelFileShare:
        Send(c, PC_DelFileShare,
             TJsonWriter().AddInt("fileid", id).AddBool("ok", allowed && FStore.DeleteSharedFile(id)));
        return;
    case PC_EditFileShare: {
        const QString name = BareFileName(o.Text("filename"));
        const QString pwd = o.Text("pwd").left(50);
        const QString mark = o.Text("mark").left(500);
        const bool ok = allowed && !name.isEmpty() && FStore.EditSharedFile(id, name, pwd, mark);
        // On failure fileinfo is an empty string rather than an object.
        const QString info = ok ? TJsonWriter()
                                      .AddInt("fileid", id)
                                      .AddText("filename", name)
                                      .AddText("pwd", pwd)
                                      .AddText("mark", mark)
                                      .Text()
                                : QString();
        Send(c, PC_EditFileShare, TJsonWriter().AddText("fileinfo", info).AddBool("ok", ok));
        return;
    }
    default:
        return;
    }
}

void TChatServer::HandleMusic(TServerConnection& c, int code, const TJsonObject& o)
{
    const TAccount& me = c.Session().Account;
    TRoomState* room = LoadRoom(int(o.Int("roomid")));
    // Requests for unknown rooms, or from non-members, are dropped without an answer.
    if (!room || !IsMember(*room, c))
        return;
    TJsonWriter w;
    w.AddInt("roomid", room->Record.RoomID)
        .AddText("deptid", room->Record.DeptID)
        .AddInt("usertype", me.Type)
        .AddText("userid", me.OperID)
        .AddText("fromnickname", me.OperName)
        .AddText("musicfilename", BareFileName(o.Text("musicfilename")))
        .AddInt("musicplaytype", o.Int("musicplaytype"))
        .AddBool("isloop", o.Bool("isloop"));
    // Only room managers may start playback for the whole room; every other code is treated as a
    // position report for one listener.
    if (code == PC_PlayMusic) {
        if (IsRoomManager(me, room->Record))
            DeliverToRoom(*room, Packet(PC_PlayMusic, w));
        return;
    }
    TServerConnection* target = OnlineConnection(o.Text("touser").trimmed());
    // The position goes only to an online member of the same room.
    if (!target || !IsMember(*room, *target))
        return;
    // The key keeps the spelling of the protocol. It is added after the shared fields, so only the
    // position packet carries it.
    w.AddInt("postion", o.Int("postion"));
    Send(*target, PC_MusicPosition, w);
}

void TChatServer::HandleTokens(TServerConnection& c, const TJsonObject& o)
{
    // Without a key nothing is stored, and the request is only logged.
    if (!FCipher.HasKey()) {
        qCWarning(lcServer) << "microblog tokens not stored: no token key is configured";
        return;
    }
    // Both values are encrypted before storage; SendLoginAnswer decrypts them for the owner at the
    // next login.
    FStore.StoreTokens(c.Session().Account.OperID, FCipher.Encrypt(o.Text("oauth_token")),
                       FCipher.Encrypt(o.Text("oauth_token_secret")));
}

void TChatServer::HandleGetSeconds(TServerConnection& c, const TJsonObject& o)
{
    const TAccount& me = c.Session().Account;
    // A key signs on as one account: only that account may ask for it.
    if (o.Text("operid").trimmed().compare(me.OperID, Qt::CaseInsensitive) != 0) {
        // A mismatched id gets an empty key instead of silence.
        Send(c, PC_GetSeconds, TJsonWriter().AddText("sec", QString()));
        return;
    }
    quint32 words[4];
    // Four 32-bit words from the system generator give 16 bytes, which toHex turns into 32 hex
    // characters.
    QRandomGenerator::system()->fillRange(words);
    const QString key =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
    // The key expires FConfig.WebKeySeconds after it is issued, measured on the wall clock.
    FStore.StoreWebKey(key, me.OperID, QDateTime::currentDateTime().addSecs(FConfig.WebKeySeconds));
    Send(c, PC_GetSeconds, TJsonWriter().AddText("sec", key));
}
