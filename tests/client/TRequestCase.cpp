// The table of requests and the exact inner objects they must produce.
#include "TRequestCase.h"

namespace {

// Makes the expected inner text from a zero-terminated UTF-16 literal. The compiler joins adjacent
// raw and plain literals first, which lets the SendMes case put a real line feed between two raw
// parts.
QString J(const char16_t* text)
{
    // With no length given, fromUtf16 reads up to the terminating zero, so the text can hold
    // Chinese text and raw line breaks.
    return QString::fromUtf16(text);
}

} // namespace

// The items below are filled once and captured by value in the lambdas, so each std::function owns
// its own copy and stays usable after this function returns. The expected texts take the client's
// own id u1, nickname 张三, user type 3, department 0001, sex 1 and password p"w from its account,
// and the heartbeat time 2026-12-15 09:30:05 from its clock. A value from that list in an expected
// text shows where a request ignores its arguments.
std::vector<TRequestCase> RequestCases()
{
    TMessageItem roomMessage;
    roomMessage.FromUser = QStringLiteral("spoofed"); // the sender always comes from MeInfo
    // Department and room come from the item: the expected text has 0002, not the account's 0001.
    roomMessage.Deptid = QStringLiteral("0002");
    roomMessage.RoomID = 5;
    roomMessage.TouserType = 1;
    roomMessage.ToUser = QStringLiteral("k1");
    roomMessage.Content = QStringLiteral("a/b\"c\\\n第二行");
    roomMessage.FontString = QStringLiteral("{\"name\":\"宋体\"}");
    roomMessage.IsAlone = true;
    roomMessage.ImgData = QStringLiteral("[]");
    roomMessage.Kuaixun = QStringLiteral("k");
    roomMessage.GoodsType = QStringLiteral("综合");

    // The expected text sends usertype 2 although the account's type is 3, and it takes the
    // nickname from the account.
    TOrderItem order;
    order.RoomID = 5;
    order.Deptid = QStringLiteral("0002");
    order.Content = QStringLiteral("买入");
    order.FontString = QStringLiteral("f");
    order.HideString = QStringLiteral("rb2605");
    order.GoodsType = QStringLiteral("期货");

    // Only the recipient, the text and the font are set. The expected text still carries
    // "imgdata":"" and has no room or department fields.
    TMessageItem imMessage;
    imMessage.TouserType = 1;
    imMessage.ToUser = QStringLiteral("k1");
    imMessage.Content = QStringLiteral("hi");
    imMessage.FontString = QStringLiteral("f");

    // The expected content is "张三[u1]:T", the account's nickname and id put in front of the item's
    // text. The number list and the send date pass unchanged.
    TPhoneMesItem phone;
    phone.ToUserList = QStringLiteral("13800000000,13900000000");
    phone.Content = QStringLiteral("T");
    phone.IsOnTime = true;
    phone.SendDate = QStringLiteral("2026-12-15 09:00:00");

    TFileItem file;
    // A full local path; the expected filename is only its last part, 报告.pdf.
    file.FileName = QStringLiteral("/home/me/资料/报告.pdf");
    // Expected as 5368709120 in full. Truncating it to 32 bits would give 5368709120 mod 2^32 =
    // 1073741824.
    file.FileSize = Q_INT64_C(5368709120); // over 4 GB
    file.SaveName = QStringLiteral("0123456789abcdef0123456789abcdef.pdf");
    file.Mark = QStringLiteral("m");
    file.Date = QStringLiteral("2026-12-15 09:00:00");

    TMusicItem music;
    music.RoomID = 5;
    music.Deptid = QStringLiteral("0002");
    music.FileName = QStringLiteral("a.mp3");
    // Expected on the wire as musicplaytype 1; the usertype sent is the account's 3.
    music.PlayType = PT_Pause;
    music.IsLoop = true;

    using C = TVrxAppClient;
    // Each case names a request, drives it through a lambda and gives the packet code and the
    // inner text it must produce. DeleteRoom, SendNotice and SetNoDisturb take department 0001
    // from the account. SetAssistant and KickUser append "|" to the user id, so k1 is sent as k1|.
    return {
        {"Connect", [](C& c) { c.Connect(); }, 10001,
         J(uR"({"userid":"u1","sex":1,"userpwd":"p\"w","usertype":3,"deptid":"0001"})")},
        {"CreateRoom",
         [](C& c) {
             // Arguments in order: room name, password, mark, notice, user id, department, belong
             // and ctype. workuser u1 is added from the account, and ctype stays text.
             c.CreateRoom(QStringLiteral("房间"), QStringLiteral("pw"), QStringLiteral("mark"),
                          QStringLiteral("notice"), QStringLiteral("u9"), QStringLiteral("0002"),
                          QStringLiteral("B1"), QStringLiteral("3"));
         },
         10002,
         J(uR"({"roomname":"房间","roompwd":"pw","userid":"u9","deptid":"0002","roommark":"mark",)"
           uR"("roomnotice":"notice","belong":"B1","ctype":"3","workuser":"u1"})")},
        {"EditRoom",
         [](C& c) {
             // The order here is id, name, password, mark, belong, ctype, department and creator,
             // which differs from the key order of the expected text. roomid goes out as a number
             // and ctype as text.
             c.EditRoom(5, QStringLiteral("n"), QStringLiteral("pw"), QStringLiteral("m"),
                        QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("0003"),
                        QStringLiteral("u7"));
         },
         10013,
         J(uR"({"roomid":5,"roomname":"n","roompwd":"pw","roommark":"m","deptid":"0003","createuser":"u7",)"
           uR"("belong":"B","ctype":"2"})")},
        {"DeleteRoom", [](C& c) { c.DeleteRoom(5, QStringLiteral("u7")); }, 10003,
         J(uR"({"roomid":5,"deptid":"0001","userid":"u1","createuser":"u7"})")},
        {"EnterRoom",
         [](C& c) {
             // Department comes first and room id second. userpwd is the account's p"w, escaped,
             // and roompwd is the argument.
             c.EnterRoom(QStringLiteral("0002"), 5, QStringLiteral("u7"), QStringLiteral("rp"),
                         QStringLiteral("B"), QStringLiteral("|a|"));
         },
         10005,
         J(uR"({"userid":"u1","username":"张三","userpwd":"p\"w","usertype":3,"deptid":"0002","sex":1,)"
           uR"("roomid":5,"roompwd":"rp","createuser":"u7","belong":"B","assistantlist":"|a|"})")},
        {"ExitRoom", [](C& c) { c.ExitRoom(5, QStringLiteral("u7"), QStringLiteral("0002")); }, 10012,
         J(uR"({"userid":"u1","nickname":"张三","usertype":3,"roomid":5,"deptid":"0002","createuser":"u7"})")},
        {"SetAssistant", [](C& c) { c.SetAssistant(5, QStringLiteral("k1"), QStringLiteral("0002")); }, 10010,
         J(uR"({"deptid":"0002","userid":"k1|","roomid":5})")},
        {"KickUser", [](C& c) { c.KickUser(5, QStringLiteral("k1"), QStringLiteral("0002")); }, 10014,
         J(uR"({"deptid":"0002","userid":"k1|","roomid":5})")},
        {"ChageAssistant", [](C& c) { c.ChageAssistant(5, QStringLiteral("|a|b|"), QStringLiteral("0002")); },
         10016, J(uR"({"deptid":"0002","assistant":"|a|b|","roomid":5})")},
        {"ChageBackList", [](C& c) { c.ChageBackList(5, QStringLiteral("|x|"), QStringLiteral("0002")); },
         10015, J(uR"({"deptid":"0002","backlist":"|x|","roomid":5})")},
        {"GetBox", [](C& c) { c.GetBox(5, QStringLiteral("op1")); }, 10038,
         J(uR"({"roomid":5,"operid":"op1"})")},
        {"SendMes", [roomMessage](C& c) { c.SendMes(roomMessage); }, 10006,
         J(uR"({"deptid":"0002","roomid":5,"fromusertype":3,"fromuseribteach":true,"fromuser":"u1",)"
           uR"("fromnickname":"张三","tousertype":1,"touser":"k1","content":"a\/b\"c\\)"
           u"\n"
           uR"(第二行","font":"{\"name\":\"宋体\"}","isalone":true,"imgdata":"[]","kuaixun":"k",)"
           uR"("goodstype":"综合"})")},
        {"SendCmd always as expert", [order](C& c) { c.SendCmd(order); }, 10007,
         J(uR"({"roomid":5,"deptid":"0002","usertype":2,"userid":"u1","fromnickname":"张三","content":"买入",)"
           uR"("font":"f","hidestr":"rb2605","goodstype":"期货"})")},
        {"SendNotice", [](C& c) { c.SendNotice(5, 2, QStringLiteral("公告")); }, 10008,
         J(uR"({"deptid":"0001","userid":"u1","usertype":3,"roomid":5,"noticetype":2,"content":"公告"})")},
        {"SendImageUploadEnd", [](C& c) { c.SendImageUploadEnd(5, QStringLiteral("abc.jpg")); }, 10017,
         J(uR"({"roomid":5,"md5filename":"abc.jpg"})")},
        {"SendIMMessage", [imMessage](C& c) { c.SendIMMessage(imMessage); }, 10019,
         J(uR"({"fromusertype":3,"fromuser":"u1","fromnickname":"张三","tousertype":1,"touser":"k1",)"
           uR"("content":"hi","font":"f","imgdata":""})")},
        {"SendPhoneMessage", [phone](C& c) { c.SendPhoneMessage(phone); }, 10020,
         J(uR"({"fromusertype":3,"fromuser":"u1","fromnickname":"张三","touserlist":"13800000000,13900000000",)"
           uR"("content":"张三[u1]:T","isontime":true,"senddate":"2026-12-15 09:00:00"})")},
        {"RequestFriendList", [](C& c) { c.RequestFriendList(); }, 10021, J(uR"({"userid":"u1"})")},
        {"SendIMImageUploadEnd",
         [](C& c) { c.SendIMImageUploadEnd(QStringLiteral("k1"), QStringLiteral("a.png")); }, 10022,
         J(uR"({"fromuserid":"u1","touserid":"k1","md5filename":"a.png"})")},
        {"DisConnectUser", [](C& c) { c.DisConnectUser(QStringLiteral("k1"), QStringLiteral("原因")); },
         10025, J(uR"({"userid":"k1","reason":"原因"})")},
        {"SetNoDisturb", [](C& c) { c.SetNoDisturb(true); }, 10026,
         J(uR"({"deptid":"0001","userid":"u1","allowdisturb":true})")},
        {"GetCmdCms", [](C& c) { c.GetCmdCms(QStringLiteral("e1"), false); }, 10032,
         J(uR"({"expertid":"e1","isgetcms":false})")},
        {"SendHeartbeat", [](C& c) { c.SendHeartbeat(); }, 10000,
         J(uR"({"deptid":"0001","userid":"u1","datetime":"2026-12-15 09:30:05"})")},
        {"AddFileShare sends the bare name", [file](C& c) { c.AddFileShare(file); }, 10027,
         J(uR"({"userid":"u1","filename":"报告.pdf","filesize":5368709120,)"
           uR"("savename":"0123456789abcdef0123456789abcdef.pdf","pwd":"","mark":"m","isok":false,)"
           uR"("date":"2026-12-15 09:00:00"})")},
        {"FileUpEnd", [](C& c) { c.FileUpEnd(9); }, 10030, J(uR"({"userid":"u1","fileid":9})")},
        {"EditFileShare",
         [](C& c) {
             // File id, new name, password and mark; the user id is added from the account.
             c.EditFileShare(9, QStringLiteral("n.pdf"), QStringLiteral("pw"), QStringLiteral("mk"));
         },
         10028, J(uR"({"userid":"u1","fileid":9,"filename":"n.pdf","pwd":"pw","mark":"mk"})")},
        {"DelFileShare", [](C& c) { c.DelFileShare(9, QStringLiteral("x.pdf")); }, 10029,
         J(uR"({"userid":"u1","savename":"x.pdf","fileid":9})")},
        {"PlayMusic", [music](C& c) { c.PlayMusic(music); }, 10035,
         J(uR"({"roomid":5,"deptid":"0002","usertype":3,"userid":"u1","fromnickname":"张三",)"
           uR"("musicfilename":"a.mp3","musicplaytype":1,"isloop":true})")},
        {"Updateoauth_token", [](C& c) { c.Updateoauth_token(QStringLiteral("t"), QStringLiteral("s")); },
         10036, J(uR"({"userid":"u1","oauth_token":"t","oauth_token_secret":"s"})")},
        {"GetSeconds", [](C& c) { c.GetSeconds(QStringLiteral("op1")); }, 10039, J(uR"({"operid":"op1"})")},
    };
}
