-- Service database, SQLite. Same tables, columns, keys and indexes as postgres.sql and
-- sqlserver.sql; safe to run again on an existing database.
-- Flags are smallint 0/1, date-times are text "yyyy-MM-dd HH:mm:ss" (declared datetime so the
-- intent stays visible), ufn_GetTradeGoods is registered by the program as a C function.

CREATE TABLE IF NOT EXISTS t_operator (
    OperID varchar(6) NOT NULL PRIMARY KEY,
    OperName varchar(30),
    Password varchar(200),
    OperSex smallint,
    Type int,
    EnumModule varchar(100),
    DeptID varchar(4),
    Notes varchar(500),
    Mobile1 varchar(20),
    qq varchar(50),
    UseFlag smallint,
    IBTeach smallint,
    VipSDate datetime,
    VipEDate datetime,
    SmsNum int DEFAULT 0,
    RegDate datetime,
    logintimes int DEFAULT 0,
    LoginDate datetime,
    UpOperID varchar(6),
    IBOperID varchar(6),
    BID varchar(10),
    BIDAdd varchar(1000),
    Money int DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_t_operator_DeptID ON t_operator (DeptID);
CREATE INDEX IF NOT EXISTS ix_t_operator_UpOperID ON t_operator (UpOperID);

CREATE TABLE IF NOT EXISTS T_OperType (
    TypeID int NOT NULL PRIMARY KEY,
    TypeName varchar(50)
);
INSERT OR IGNORE INTO T_OperType (TypeID, TypeName) VALUES
    (1, '客户'), (2, '专家'), (3, '远帆客服'), (4, '财富顾问'), (99, '超级管理员');

CREATE TABLE IF NOT EXISTS T_Dept (
    DeptID varchar(4) NOT NULL PRIMARY KEY,
    DeptName varchar(100),
    DeptEnumModule varchar(100),
    ChatRoomNums int,
    ChatManNums int,
    Notes varchar(100),
    SmsNum int DEFAULT 0
);

CREATE TABLE IF NOT EXISTS T_Belong (
    BID varchar(10) NOT NULL PRIMARY KEY,
    BName varchar(100),
    BIDAdd varchar(1000),
    IfOpen smallint
);

CREATE TABLE IF NOT EXISTS t_customer (
    No INTEGER PRIMARY KEY AUTOINCREMENT,
    OperID varchar(6),
    BOperID varchar(6),
    DeptID varchar(4),
    Property int,
    CustName varchar(60),
    Sex smallint,
    Trait int,
    IdCard varchar(30),
    Phone1 varchar(30),
    Phone2 varchar(30),
    Mobile1 varchar(30),
    Mobile2 varchar(30),
    qq varchar(50),
    Birthday datetime,
    Age int,
    Place varchar(30),
    Addr varchar(100),
    PNotes varchar(500),
    Corp varchar(100),
    CorpCustName varchar(60),
    CorpConName varchar(60),
    CorpAddr varchar(100),
    CorpPhone1 varchar(30),
    CorpPhone2 varchar(30),
    CorpMobile1 varchar(30),
    CNotes varchar(500),
    TradeGoods varchar(100),
    Moneys int,
    TradeNotes varchar(500),
    TradeMethod int,
    RegDate datetime,
    OpenDate datetime,
    IfTrade smallint,
    IfKestrovan smallint,
    IfCapiManage smallint,
    IfStock smallint,
    MarketType int,
    Mo int
);
CREATE INDEX IF NOT EXISTS ix_t_customer_BOperID ON t_customer (BOperID);
CREATE INDEX IF NOT EXISTS ix_t_customer_OperID ON t_customer (OperID);

CREATE TABLE IF NOT EXISTS t_custtrace (
    No INTEGER PRIMARY KEY AUTOINCREMENT,
    CustNo int,
    tracedate datetime,
    tracecont varchar(500)
);
CREATE INDEX IF NOT EXISTS ix_t_custtrace_CustNo ON t_custtrace (CustNo);

CREATE TABLE IF NOT EXISTS t_expert (
    No INTEGER PRIMARY KEY AUTOINCREMENT,
    OperID varchar(6),
    DeptID varchar(4),
    ExpName varchar(60),
    Intro varchar(500),
    Sex smallint,
    IdCard varchar(30),
    Phone1 varchar(30),
    Mobile1 varchar(30),
    Birthday datetime,
    Age int,
    Addr varchar(100),
    TradeMethod int,
    TradeGoods varchar(300),
    Photo varchar(200),
    RegDate datetime,
    Notes varchar(500),
    ExpCard varchar(30)
);

-- Filled from the goods dictionary shipped with the program (seed/goods.tsv).
CREATE TABLE IF NOT EXISTS t_goods (
    typeen varchar(10) NOT NULL PRIMARY KEY,
    type varchar(50),
    belong varchar(50),
    unit int
);

-- Columns stay in this order: rows are inserted positionally (expert, customer, 0).
CREATE TABLE IF NOT EXISTS t_userrel (
    ExpertID varchar(6) NOT NULL,
    CustID varchar(6) NOT NULL,
    GetSms smallint DEFAULT 0,
    PRIMARY KEY (ExpertID, CustID)
);
CREATE INDEX IF NOT EXISTS ix_t_userrel_CustID ON t_userrel (CustID);

CREATE TABLE IF NOT EXISTS T_SmsManage_Dept (
    PID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDate datetime,
    IDeptID varchar(4),
    INums int,
    IRemark varchar(500)
);

CREATE TABLE IF NOT EXISTS T_SmsManage_Operator (
    PID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDate datetime,
    IOperID varchar(6),
    INums int,
    IRemark varchar(500)
);

CREATE TABLE IF NOT EXISTS t_login_log (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    OperID varchar(6),
    UpLoginDate datetime,
    DownLoginDate datetime,
    OnLineTimes int
);
-- One account's logins by time: the login log window and the search by login day.
DROP INDEX IF EXISTS ix_t_login_log_OperID;
CREATE INDEX IF NOT EXISTS ix_t_login_log_OperID_UpLoginDate ON t_login_log (OperID, UpLoginDate);

CREATE TABLE IF NOT EXISTS T_ChatRoom (
    RoomID INTEGER PRIMARY KEY AUTOINCREMENT,
    RoomName varchar(50),
    SDate datetime,
    EDate datetime,
    UserID varchar(6),
    CreateTime varchar(50),
    Belong varchar(500),
    RoomPwd varchar(20),
    RoomMark varchar(500),
    AssistantList varchar(100),
    PVisits int DEFAULT 0,
    CType int,
    DeptID varchar(4),
    BackList varchar(1000),
    Notice varchar(2000)
);

CREATE TABLE IF NOT EXISTS t_chatmsg (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    RoomID int,
    Kind int,
    FromUser varchar(6),
    FromUserType int,
    FromNickName varchar(60),
    FromIBTeach smallint,
    ToUser varchar(6),
    IsAlone smallint,
    Content text,
    Font varchar(500),
    ImgData text,
    HideStr varchar(500),
    Flag int,
    CreateDate datetime
);
CREATE INDEX IF NOT EXISTS ix_t_chatmsg_RoomID ON t_chatmsg (RoomID, ID);

CREATE TABLE IF NOT EXISTS t_sharefile (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID varchar(6),
    FileName varchar(260),
    FileSize bigint,
    SaveName varchar(100),
    Pwd varchar(50),
    Mark varchar(500),
    IsOk smallint,
    UploadDate datetime
);
CREATE INDEX IF NOT EXISTS ix_t_sharefile_UserID ON t_sharefile (UserID);

CREATE TABLE IF NOT EXISTS t_roombox (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    OperID varchar(6),
    RoomID int,
    SDate datetime,
    EDate datetime
);
CREATE INDEX IF NOT EXISTS ix_t_roombox_OperID ON t_roombox (OperID, RoomID);

CREATE TABLE IF NOT EXISTS t_sms_outbox (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    FromUser varchar(6),
    ToMobile varchar(30),
    Content varchar(1000),
    IsOnTime smallint,
    SendDate datetime,
    CreateDate datetime,
    Sent smallint
);

CREATE TABLE IF NOT EXISTS t_sms_inbox (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    FromMobile varchar(30),
    ToUser varchar(6),
    Content varchar(1000),
    CreateDate datetime,
    Relayed smallint
);
CREATE INDEX IF NOT EXISTS ix_t_sms_inbox_Relayed ON t_sms_inbox (Relayed, ID);

CREATE TABLE IF NOT EXISTS t_webkey (
    Sec varchar(64) NOT NULL PRIMARY KEY,
    OperID varchar(6),
    ExpireAt datetime
);

-- The server stores both values encrypted.
CREATE TABLE IF NOT EXISTS t_weibo_token (
    OperID varchar(6) NOT NULL PRIMARY KEY,
    Token varchar(500),
    TokenSecret varchar(500)
);
