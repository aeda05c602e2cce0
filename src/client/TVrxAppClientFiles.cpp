// Shared-file, music and account requests and their codes in the router.
#include "TVrxAppClient.h"

#include "ProtocolCodes.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"

#include <QFileInfo>

// The lambda captures UserID by value because it runs after this call has returned. With this as
// the context object, Qt drops the pending call if the client is destroyed first. Each call
// schedules its own request, so two calls within a second send two requests.
void TVrxAppClient::GetShareFileList(const QString& UserID)
{
    // The catalogue is asked for a moment later so that a change just sent
    // (a finished upload, a deletion) is already in it; the UI never waits.
    QTimer::singleShot(ShareFileListDelay, this,
                       [this, UserID] { Send(PC_ShareFileList, TJsonWriter().AddText("userid", UserID)); });
}

void TVrxAppClient::AddFileShare(const TFileItem& FileItem)
{
    // QFileInfo::fileName strips the directory, so a FileName of /home/u/report.pdf is sent as
    // report.pdf. The sender is always MeInfo.UserId, never a field of FileItem.
    Send(PC_AddFileShare, TJsonWriter()
                              .AddText("userid", MeInfo.UserId)
                              .AddText("filename", QFileInfo(FileItem.FileName).fileName())
                              .AddInt("filesize", FileItem.FileSize)
                              .AddText("savename", FileItem.SaveName)
                              .AddText("pwd", FileItem.Pwd)
                              .AddText("mark", FileItem.Mark)
                              .AddBool("isok", FileItem.IsOk)
                              .AddText("date", FileItem.Date));
}

void TVrxAppClient::FileUpEnd(int ID)
{
    Send(PC_FileUpEnd, TJsonWriter().AddText("userid", MeInfo.UserId).AddInt("fileid", ID));
}

void TVrxAppClient::EditFileShare(int ID, const QString& FileName, const QString& Pwd, const QString& Mark)
{
    Send(PC_EditFileShare, TJsonWriter()
                               .AddText("userid", MeInfo.UserId)
                               .AddInt("fileid", ID)
                               .AddText("filename", FileName)
                               .AddText("pwd", Pwd)
                               .AddText("mark", Mark));
}

void TVrxAppClient::DelFileShare(int ID, const QString& SaveName)
{
    Send(PC_DelFileShare,
         TJsonWriter().AddText("userid", MeInfo.UserId).AddText("savename", SaveName).AddInt("fileid", ID));
}

void TVrxAppClient::PlayMusic(const TMusicItem& MusicItem)
{
    Send(PC_PlayMusic, TJsonWriter()
                           .AddInt("roomid", MusicItem.RoomID)
                           .AddText("deptid", MusicItem.Deptid)
                           .AddInt("usertype", MeInfo.UserType)
                           .AddText("userid", MeInfo.UserId)
                           .AddText("fromnickname", MeInfo.NickName)
                           .AddText("musicfilename", MusicItem.FileName)
                           .AddInt("musicplaytype", MusicItem.PlayType)
                           .AddBool("isloop", MusicItem.IsLoop));
}

void TVrxAppClient::Updateoauth_token(const QString& oauth_token, const QString& oauth_token_secret)
{
    // MeInfo takes the new tokens before the request is sent. It keeps them whatever the server
    // answers, since no answer is awaited here.
    MeInfo.oauth_token = oauth_token;
    MeInfo.oauth_token_secret = oauth_token_secret;
    Send(PC_UpdateOauthToken, TJsonWriter()
                                  .AddText("userid", MeInfo.UserId)
                                  .AddText("oauth_token", oauth_token)
                                  .AddText("oauth_token_secret", oauth_token_secret));
}

void TVrxAppClient::GetSeconds(const QString& operid)
{
    Send(PC_GetSeconds, TJsonWriter().AddText("operid", operid));
}

void TVrxAppClient::ReadMusicItem(const TJsonObject& o, TMusicItem& item)
{
    // Postion is left at its default here; only the position code reads it, after this call.
    item.RoomID = qint32(o.Int("roomid"));
    item.Deptid = o.Text("deptid");
    item.FromUserType = qint32(o.Int("usertype"));
    item.FromUser = o.Text("userid");
    item.FromNickName = o.Text("fromnickname");
    item.FileName = o.Text("musicfilename");
    const qint64 playType = o.Int("musicplaytype");
    // A play type outside PT_Play..PT_Stop falls back to PT_Stop. The range test assumes those two
    // enumerators bound a contiguous run.
    item.PlayType = playType >= PT_Play && playType <= PT_Stop ? TPlayType(playType) : PT_Stop;
    item.IsLoop = o.Bool("isloop");
}

bool TVrxAppClient::DispatchFileCode(int code, const TJsonObject& o)
{
    // The function answers true for every listed code even when that code's handler is empty, so
    // the caller stops looking; false hands the code back.
    switch (code) {
    case PC_ShareFileList:
        Raise(FOnGetFileList, o.Bool("ok"), o.Text("filelist"));
        return true;
    case PC_AddFileShare:
        Raise(FOnAddFileShare, o.Bool("ok"), int(o.Int("fileid")));
        return true;
    case PC_FileUpEnd:
        Raise(FOnFileUpEnd, int(o.Int("fileid")));
        return true;
    case PC_EditFileShare:
        Raise(FOnEditFileShare, o.Bool("ok"), o.Text("fileinfo"));
        return true;
    case PC_DelFileShare:
        Raise(FOnDelFileShare, o.Bool("ok"), int(o.Int("fileid")));
        return true;
    case PC_PlayMusic: {
        // The item lives on this stack frame and reaches the handler by const reference, so a
        // handler that keeps it must copy it.
        TMusicItem item;
        ReadMusicItem(o, item);
        Raise(FOnMusicPlay, item);
        return true;
    }
    case PC_MusicPosition: {
        TMusicItem item;
        ReadMusicItem(o, item);
        // The key is matched exactly as written, postion, like the field it fills.
        item.Postion = qint32(o.Int("postion"));
        Raise(FOnMusicPositon, item);
        return true;
    }
    case PC_GetSeconds:
        Raise(FOnGetSeconds, o.Text("sec"));
        return true;
    default:
        return false;
    }
}
