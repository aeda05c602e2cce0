// Every inbound code with the records and events it must produce.
#include "TInboundCase.h"

namespace {

// Joins the parts of one expected event line with '|', the form TEventRecorder writes. The string
// starts null, and the first part is appended to a non-null empty string, so the separator test
// depends on nullness rather than emptiness: an empty first part still counts as written. For
// example L({u"", u"x"}) gives "|x", where an emptiness test would give "x". Empty parts in the
// middle or at the end keep their separators too, so L({u"EnterRoom", u"null", u""}) ends in
// "|null|". No parts at all give a null string.
QString L(std::initializer_list<QStringView> parts)
{
    // Null until the first part is handled, so its nullness serves as the flag that nothing has
    // been written yet.
    QString line;
    // Each part is a view on a literal in the table and is appended by content.
    for (QStringView part : parts) {
        // Every part after the first gets one separator in front, so n parts give n-1 separators;
        // the 23 parts of the CreateRoom line give 22.
        if (!line.isNull())
            line += QLatin1Char('|');
        else
            line = QLatin1String("");
        // Appending an empty part leaves the string non-null, which keeps the flag set for the
        // next part.
        line += part;
    }
    // The recorder's lines are compared with a list of these element by element, so one missing or
    // extra separator fails the case.
    return line;
}

// Turns a literal view into the case's inner text. The compiler joins adjacent raw literals into
// one array before the view is made, so an object split over several source lines arrives as a
// single text.
QString J(QStringView text)
{
    // toString makes an owned copy, so the case does not depend on the view it was built from.
    return text.toString();
}

} // namespace

// Builds the whole table again on each call; inboundCodes_data calls it for the row names and
// inboundCodes calls it again for each row, picking its case by index, so the order must stay the
// same between calls. The expected lines show the router's rules: a refused answer writes "null"
// in place of the item; true and false become 1 and 0; missing fields become "" or "0"; numbers
// sent as text ("7", "3") are accepted; "<\/b>" arrives unescaped. 10009 stops at the first list
// element that is not an object. Unhandled codes and an inner text that does not parse, or is not
// an object, raise nothing.
std::vector<TInboundCase> InboundCases()
{
    // Room lines: RoomID, Deptid, Belong, BelongName, RoomName, UserCount, CreateTime, CreateUser,
    // NickName, RoomPwd, NeedPwd, Mark, AssistantList, BackList, Notice, WorkUser,
    // IsCreateUserOnline, SVBeginTime, SVEndTime, PVisits, CType.
    return {
        {"10002 created",
         10002,
         J(uR"({"ok":true,"roomid":7,"belong":"B","belongname":"机构","ctype":2,"roomname":"课堂",)"
           uR"("createtime":"2026-12-15","userid":"z1","nickname":"专家甲","needpwd":true,"roommark":"mk",)"
           uR"("roomnotice":"nt","roomdeptid":"0001","workuser":"u1"})"),
         {L({u"CreateRoom", u"7",      u"0001", u"B", u"机构", u"课堂", u"0", u"2026-12-15",
             u"z1",         u"专家甲", u"",     u"1", u"mk",   u"",     u"",  u"nt",
             u"u1",         u"0",      u"0",    u"0", u"0",    u"2",    u""})}},
        {"10002 refused",
         10002,
         J(uR"({"ok":false,"errorinfo":"房间名已存在","roomid":7})"),
         {L({u"CreateRoom", u"null", u"房间名已存在"})}},
        {"10013 edited, numbers as text",
         10013,
         J(uR"({"ok":true,"roomid":"7","belong":"B","belongname":"机构","ctype":"3","roomname":"新名",)"
           uR"("needpwd":false,"roompwd":"pw","roommark":"m2","roomnotice":"ignored"})"),
         {L({u"EditRoom", u"7", u"", u"B", u"机构", u"新名", u"0", u"",  u"",  u"",  u"pw", u"0",
             u"m2",       u"",  u"", u"",  u"",     u"0",    u"0", u"0", u"0", u"3", u""})}},
        {"10013 refused",
         10013,
         J(uR"({"ok":false,"errorinfo":"无权修改"})"),
         {L({u"EditRoom", u"null", u"无权修改"})}},
        {"10003",
         10003,
         J(uR"({"ok":true,"roomid":7,"userid":"z1"})"),
         {L({u"DeleteRoom", u"z1", u"1", u"7"})}},
        {"10005 entered",
         10005,
         J(uR"({"ok":true,"userid":"k1","username":"客户甲","usertype":1,"sex":2,"roomid":7,"roomdeptid":"0001",)"
           uR"("belong":"B","createuser":"z1","assistantlist":"|a|","backlist":"|x|","notice":"欢迎",)"
           uR"("isonline":true,"usercount":12,"pvisits":345,"info":"进入成功"})"),
         {L({u"EnterRoom", u"k1", u"客户甲", u"1", u"2",   u"7", u"0001", u"B",       u"",    u"",
             u"12",        u"",   u"z1",     u"",  u"",    u"0", u"",     u"|a|",     u"|x|", u"欢迎",
             u"",          u"1",  u"0",      u"0", u"345", u"0", u"1",    u"进入成功"})}},
        {"10005 refused keeps the room number",
         10005,
         J(uR"({"ok":false,"roomid":7,"info":"密码错误"})"),
         {L({u"EnterRoom", u"null", u"7", u"", u"", u"",  u"",  u"0", u"",  u"",  u"",  u"",        u"0",
             u"",          u"",     u"",  u"", u"", u"0", u"0", u"0", u"0", u"0", u"0", u"密码错误"})}},
        {"10009 three rooms in order",
         10009,
         J(uR"({"roomlist":[{"roomid":1,"ctype":1,"roomname":"A","usercount":3,"createtime":"t",)"
           uR"("createuser":"z1","nickname":"n","needpwd":true,"roompwd":"p","roommark":"m","roomdeptid":"0001",)"
           uR"("belong":"B","belongname":"BN","backlist":"|x|","assistantlist":"|a|","isonline":true,)"
           uR"("svbegintime":1765800000,"svendtime":4294967295,"pvisits":9},{"roomid":2},)"
           uR"({"roomid":3,"roomname":"C"}]})"),
         {L({u"AddRoomItem", u"1",          u"0001", u"B", u"BN",  u"A",   u"3", u"t", u"z1",
             u"n",           u"p",          u"1",    u"m", u"|a|", u"|x|", u"",  u"",  u"1",
             u"1765800000",  u"4294967295", u"9",    u"1"}),
          L({u"AddRoomItem", u"2", u"", u"", u"", u"", u"0", u"",  u"",  u"",  u"",
             u"0",           u"",  u"", u"", u"", u"", u"0", u"0", u"0", u"0", u"0"}),
          L({u"AddRoomItem", u"3", u"", u"", u"", u"C", u"0", u"",  u"",  u"",  u"",
             u"0",           u"",  u"", u"", u"", u"",  u"0", u"0", u"0", u"0", u"0"})}},
        {"10009 stops at an element that is not an object",
         10009,
         J(uR"({"roomlist":[{"roomid":1},7,{"roomid":3}]})"),
         {L({u"AddRoomItem", u"1", u"", u"", u"", u"", u"0", u"",  u"",  u"",  u"",
             u"0",           u"",  u"", u"", u"", u"", u"0", u"0", u"0", u"0", u"0"})}},
        {"10009 without a list", 10009, J(uR"({"rooms":[]})"), {}},
        {"10011 list",
         10011,
         J(uR"({"ok":true,"roomid":7,"data":"{\"userlist\":[]}"})"),
         {L({u"AddRoomUserItem", u"7", u"1", uR"({"userlist":[]})"})}},
        {"10011 refused passes an empty list",
         10011,
         J(uR"({"ok":false,"roomid":7,"data":"x"})"),
         {L({u"AddRoomUserItem", u"7", u"0", u""})}},
        {"10012",
         10012,
         J(uR"({"usertype":1,"usercount":11,"userid":"k1","nickname":"客户甲","roomid":7})"),
         {L({u"ExitRoom", u"7", u"1", u"11", u"k1", u"客户甲"})}},
        {"10010",
         10010,
         J(uR"({"userid":"k1|","deptid":"0001","roomid":7})"),
         {L({u"SetAssistant", u"7", u"k1|", u"0001"})}},
        {"10014",
         10014,
         J(uR"({"userid":"k1|","deptid":"0001","roomid":7})"),
         {L({u"KickUser", u"7", u"k1|", u"0001"})}},
        {"10015",
         10015,
         J(uR"({"backlist":"|x|y|","deptid":"0001","roomid":7})"),
         {L({u"ChageBackList", u"7", u"|x|y|", u"0001"})}},
        {"10016",
         10016,
         J(uR"({"assistant":"|a|","deptid":"0001","roomid":7})"),
         {L({u"ChageAssistant", u"7", u"|a|", u"0001"})}},
        {"10038",
         10038,
         J(uR"({"ok":true,"edate":"2027-01-01","roomid":7})"),
         {L({u"GetBox", u"7", u"1", u"2027-01-01"})}},
        {"10006 with raw line break",
         10006,
         J(u"{\"roomid\":7,\"deptid\":\"0001\",\"fromuser\":\"z1\",\"touser\":\"\",\"fromusertype\":2,"
           u"\"fromuseribteach\":true,\"fromnickname\":\"专家甲\",\"createdate\":\"2026-12-15 10:00:00\","
           u"\"content\":\"看多\r\n螺纹\",\"font\":\"{}\",\"imgdata\":\"[]\",\"isalone\":false,\"Ishistory\":"
           u"true}"),
         {L({u"RecMes", u"7", u"0001", u"z1", u"", u"2", u"1", u"专家甲", u"2026-12-15 10:00:00",
             u"看多\r\n螺纹", u"{}", u"[]", u"0", u"1"})}},
        {"10007",
         10007,
         J(uR"({"roomid":7,"deptid":"0001","fromuser":"z1","createdate":"d","content":"c","font":"f",)"
           uR"("hidestr":"rb2605","Ishistory":false,"flag":"2"})"),
         {L({u"RecCmd", u"7", u"0001", u"z1", u"d", u"c", u"f", u"rb2605", u"0", u"2"})}},
        {"10008",
         10008,
         J(uR"({"noticetype":3,"content":"<b>公告<\/b>","roomid":-1})"),
         {L({u"RecNotice", u"-1", u"3", u"<b>公告</b>"})}},
        {"10017",
         10017,
         J(uR"({"md5filename":"abc.jpg","roomid":7})"),
         {L({u"ImageUploadEnd", u"7", u"abc.jpg"})}},
        {"10019",
         10019,
         J(uR"({"fromuser":"k1","touser":"u1","fromusertype":1,"fromnickname":"客户甲","createdate":"d",)"
           uR"("content":"你好","font":"f","imgdata":"[{}]","roomid":9})"),
         {L({u"RecImSendMes", u"0", u"", u"k1", u"u1", u"1", u"0", u"客户甲", u"d", u"你好", u"f", u"[{}]",
             u"0", u"0"})}},
        {"10020", 10020, J(uR"({"smscount":"4","ok":true})"), {L({u"RecPhoneMes", u"1", u"4"})}},
        {"10021",
         10021,
         J(uR"({"friendlist":"{\"userlist\":[]}"})"),
         {L({u"ImFriendList", uR"({"userlist":[]})"})}},
        {"10022",
         10022,
         J(uR"({"touserid":"u1","md5filename":"a.png","fromuserid":"k1"})"),
         {L({u"IMImageUploadEnd", u"k1", u"u1", u"a.png"})}},
        {"10023",
         10023,
         J(uR"({"usercountonline":12,"userid":"k1","username":"客户甲","isonline":true,"usertype":1})"),
         {L({u"UserState", u"1", u"12", u"k1", u"客户甲", u"1"})}},
        {"10024",
         10024,
         J(uR"({"fromuser":"k1","fromnickname":"客户甲","content":"收到","phonenum":"13800000000"})"),
         {L({u"PhoneSendMes", u"k1", u"客户甲", u"收到", u"13800000000"})}},
        {"10025", 10025, J(uR"({"reason":"管理员强制下线"})"), {L({u"DisConnectUser", u"管理员强制下线"})}},
        {"10033 reads nothing", 10033, J(u"not json at all"), {QStringLiteral("DecreaseCmsCount")}},
        {"10034",
         10034,
         J(uR"({"userid":"k9","deptid":"0002","nickname":"新客户","sex":1,"usertype":1,"phonenum":"139",)"
           uR"("isonline":false})"),
         {L({u"AddUserToImUserList", u"k9", u"0002", u"新客户", u"1", u"1", u"139", u"0"})}},
        {"10031 refused still reaches the handler",
         10031,
         J(uR"({"filelist":"[]","ok":false})"),
         {L({u"GetFileList", u"0", u"[]"})}},
        {"10027", 10027, J(uR"({"fileid":12,"ok":true})"), {L({u"AddFileShare", u"1", u"12"})}},
        {"10030", 10030, J(uR"({"fileid":12})"), {L({u"FileUpEnd", u"12"})}},
        {"10028",
         10028,
         J(uR"({"fileinfo":"{\"fileid\":12}","ok":true})"),
         {L({u"EditFileShare", u"1", uR"({"fileid":12})"})}},
        {"10029", 10029, J(uR"({"fileid":12,"ok":true})"), {L({u"DelFileShare", u"1", u"12"})}},
        {"10035",
         10035,
         J(uR"({"roomid":7,"deptid":"0001","usertype":2,"userid":"z1","fromnickname":"专家甲",)"
           uR"("musicfilename":"a.mp3","musicplaytype":2,"isloop":true})"),
         {L({u"MusicPlay", u"7", u"0001", u"2", u"z1", u"专家甲", u"a.mp3", u"2", u"1", u"0"})}},
        {"10037",
         10037,
         J(uR"({"roomid":7,"deptid":"0001","usertype":2,"userid":"z1","fromnickname":"专家甲",)"
           uR"("musicfilename":"a.mp3","musicplaytype":0,"isloop":false,"postion":12345})"),
         {L({u"MusicPositon", u"7", u"0001", u"2", u"z1", u"专家甲", u"a.mp3", u"0", u"0", u"12345"})}},
        {"10039", 10039, J(uR"({"sec":"k3y"})"), {L({u"GetSeconds", u"k3y"})}},
        {"10032 refused",
         10032,
         J(uR"({"ok":false})"),
         {L({u"GetCmdCmsFailed", u"订阅短信失败咯，请联系管理员！"})}},
        {"10004 unused", 10004, J(uR"({"ok":true})"), {}},
        {"10036 not handled", 10036, J(uR"({"userid":"u1"})"), {}},
        {"99999 unknown", 99999, J(uR"({"ok":true})"), {}},
        {"unparsable inner text", 10008, J(uR"({"noticetype":3,)"), {}},
        {"inner text not an object", 10025, J(uR"(["reason"])"), {}},
    };
}
