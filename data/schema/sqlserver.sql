-- Service database, SQL Server 2017 or later (STRING_SPLIT, TRIM, CREATE OR ALTER). Same tables,
-- columns, keys and indexes as sqlite.sql and postgres.sql; safe to run again on an existing
-- database. Batches are separated by GO lines. Character columns are varchar as the CRM expects:
-- create the database with a Chinese collation (e.g. Chinese_PRC_CI_AS) or a UTF-8 collation
-- (*_UTF8, SQL Server 2019) so they hold Chinese text. Flags are bit 0/1.

IF OBJECT_ID(N't_operator', N'U') IS NULL
CREATE TABLE t_operator (
    OperID varchar(6) NOT NULL PRIMARY KEY,
    OperName varchar(30),
    Password varchar(200),
    OperSex bit,
    Type int,
    EnumModule varchar(100),
    DeptID varchar(4),
    Notes varchar(500),
    Mobile1 varchar(20),
    qq varchar(50),
    UseFlag bit,
    IBTeach bit,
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
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_t_operator_DeptID' AND object_id = OBJECT_ID(N't_operator'))
    CREATE INDEX ix_t_operator_DeptID ON t_operator (DeptID);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_t_operator_UpOperID' AND object_id = OBJECT_ID(N't_operator'))
    CREATE INDEX ix_t_operator_UpOperID ON t_operator (UpOperID);
GO

IF OBJECT_ID(N'T_OperType', N'U') IS NULL
CREATE TABLE T_OperType (
    TypeID int NOT NULL PRIMARY KEY,
    TypeName varchar(50)
);
INSERT INTO T_OperType (TypeID, TypeName)
SELECT v.TypeID, v.TypeName
FROM (VALUES (1, N'客户'), (2, N'专家'), (3, N'远帆客服'), (4, N'财富顾问'), (99, N'超级管理员')) AS v (TypeID, TypeName)
WHERE NOT EXISTS (SELECT 1 FROM T_OperType o WHERE o.TypeID = v.TypeID);
GO

IF OBJECT_ID(N'T_Dept', N'U') IS NULL
CREATE TABLE T_Dept (
    DeptID varchar(4) NOT NULL PRIMARY KEY,
    DeptName varchar(100),
    DeptEnumModule varchar(100),
    ChatRoomNums int,
    ChatManNums int,
    Notes varchar(100),
    SmsNum int DEFAULT 0
);
GO

IF OBJECT_ID(N'T_Belong', N'U') IS NULL
CREATE TABLE T_Belong (
    BID varchar(10) NOT NULL PRIMARY KEY,
    BName varchar(100),
    BIDAdd varchar(1000),
    IfOpen bit
);
GO

IF OBJECT_ID(N't_customer', N'U') IS NULL
CREATE TABLE t_customer (
    No int IDENTITY(1,1) PRIMARY KEY,
    OperID varchar(6),
    BOperID varchar(6),
    DeptID varchar(4),
    Property int,
    CustName varchar(60),
    Sex bit,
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
    IfTrade bit,
    IfKestrovan bit,
    IfCapiManage bit,
    IfStock bit,
    MarketType int,
    Mo int
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_t_customer_BOperID' AND object_id = OBJECT_ID(N't_customer'))
    CREATE INDEX ix_t_customer_BOperID ON t_customer (BOperID);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_t_customer_OperID' AND object_id = OBJECT_ID(N't_customer'))
    CREATE INDEX ix_t_customer_OperID ON t_customer (OperID);
GO

IF OBJECT_ID(N't_custtrace', N'U') IS NULL
CREATE TABLE t_custtrace (
    No int IDENTITY(1,1) PRIMARY KEY,
    CustNo int,
    tracedate datetime,
    tracecont varchar(500)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_t_custtrace_CustNo' AND object_id = OBJECT_ID(N't_custtrace'))
    CREATE INDEX ix_t_custtrace_CustNo ON t_custtrace (CustNo);
GO

IF OBJECT_ID(N't_expert', N'U') IS NULL
CREATE TABLE t_expert (
    No int IDENTITY(1,1) PRIMARY KEY,
    OperID varchar(6),
    DeptID varchar(4),
    ExpName varchar(60),
    Intro varchar(500),
    Sex bit,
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
GO

-- Filled from the goods dictionary shipped with the program (seed/goods.tsv).
IF OBJECT_ID(N't_goods', N'U') IS NULL
CREATE TABLE t_goods (
    typeen varchar(10) NOT NULL PRIMARY KEY,
    type varchar(50),
    belong varchar(50),
    unit int
);
GO

-- Columns stay in this order: rows are inserted positionally (expert, customer, 0).
IF OBJECT_ID(N't_userrel', N'U') IS NULL
CREATE TABLE t_userrel (
    ExpertID varchar(6) NOT NULL,
    CustID varchar(6) NOT NULL,
    GetSms bit DEFAULT 0,
    PRIMARY KEY (ExpertID, CustID)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_t_userrel_CustID' AND object_id = OBJECT_ID(N't_userrel'))
    CREATE INDEX ix_t_userrel_CustID ON t_userrel (CustID);
GO

IF OBJECT_ID(N'T_SmsManage_Dept', N'U') IS NULL
CREATE TABLE T_SmsManage_Dept (
    PID int IDENTITY(1,1) PRIMARY KEY,
    IDate datetime,
    IDeptID varchar(4),
    INums int,
    IRemark varchar(500)
);
GO

IF OBJECT_ID(N'T_SmsManage_Operator', N'U') IS NULL
CREATE TABLE T_SmsManage_Operator (
    PID int IDENTITY(1,1) PRIMARY KEY,
    IDate datetime,
    IOperID varchar(6),
    INums int,
    IRemark varchar(500)
);
GO

IF OBJECT_ID(N't_login_log', N'U') IS NULL
CREATE TABLE t_login_log (
    ID int IDENTITY(1,1) PRIMARY KEY,
    OperID varchar(6),
    UpLoginDate datetime,
    DownLoginDate datetime,
    OnLineTimes int
);
-- One account's logins by time: the login log window and the search by login day.
IF EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_t_login_log_OperID' AND object_id = OBJECT_ID(N't_login_log'))
    DROP INDEX ix_t_login_log_OperID ON t_login_log;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_t_login_log_OperID_UpLoginDate' AND object_id = OBJECT_ID(N't_login_log'))
    CREATE INDEX ix_t_login_log_OperID_UpLoginDate ON t_login_log (OperID, UpLoginDate);
GO

IF OBJECT_ID(N'T_ChatRoom', N'U') IS NULL
CREATE TABLE T_ChatRoom (
    RoomID int IDENTITY(1,1) PRIMARY KEY,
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
GO

IF OBJECT_ID(N't_chatmsg', N'U') IS NULL
CREATE TABLE t_chatmsg (
    ID int IDENTITY(1,1) PRIMARY KEY,
    RoomID int,
    Kind int,
    FromUser varchar(6),
    FromUserType int,
    FromNickName varchar(60),
    FromIBTeach bit,
    ToUser varchar(6),
    IsAlone bit,
    Content varchar(max),
    Font varchar(500),
    ImgData varchar(max),
    HideStr varchar(500),
    Flag int,
    CreateDate datetime
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_t_chatmsg_RoomID' AND object_id = OBJECT_ID(N't_chatmsg'))
    CREATE INDEX ix_t_chatmsg_RoomID ON t_chatmsg (RoomID, ID);
GO

IF OBJECT_ID(N't_sharefile', N'U') IS NULL
CREATE TABLE t_sharefile (
    ID int IDENTITY(1,1) PRIMARY KEY,
    UserID varchar(6),
    FileName varchar(260),
    FileSize bigint,
    SaveName varchar(100),
    Pwd varchar(50),
    Mark varchar(500),
    IsOk bit,
    UploadDate datetime
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_t_sharefile_UserID' AND object_id = OBJECT_ID(N't_sharefile'))
    CREATE INDEX ix_t_sharefile_UserID ON t_sharefile (UserID);
GO

IF OBJECT_ID(N't_roombox', N'U') IS NULL
CREATE TABLE t_roombox (
    ID int IDENTITY(1,1) PRIMARY KEY,
    OperID varchar(6),
    RoomID int,
    SDate datetime,
    EDate datetime
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_t_roombox_OperID' AND object_id = OBJECT_ID(N't_roombox'))
    CREATE INDEX ix_t_roombox_OperID ON t_roombox (OperID, RoomID);
GO

IF OBJECT_ID(N't_sms_outbox', N'U') IS NULL
CREATE TABLE t_sms_outbox (
    ID int IDENTITY(1,1) PRIMARY KEY,
    FromUser varchar(6),
    ToMobile varchar(30),
    Content varchar(1000),
    IsOnTime bit,
    SendDate datetime,
    CreateDate datetime,
    Sent bit
);
GO

IF OBJECT_ID(N't_sms_inbox', N'U') IS NULL
CREATE TABLE t_sms_inbox (
    ID int IDENTITY(1,1) PRIMARY KEY,
    FromMobile varchar(30),
    ToUser varchar(6),
    Content varchar(1000),
    CreateDate datetime,
    Relayed bit
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_t_sms_inbox_Relayed' AND object_id = OBJECT_ID(N't_sms_inbox'))
    CREATE INDEX ix_t_sms_inbox_Relayed ON t_sms_inbox (Relayed, ID);
GO

IF OBJECT_ID(N't_webkey', N'U') IS NULL
CREATE TABLE t_webkey (
    Sec varchar(64) NOT NULL PRIMARY KEY,
    OperID varchar(6),
    ExpireAt datetime
);
GO

-- The server stores both values encrypted.
IF OBJECT_ID(N't_weibo_token', N'U') IS NULL
CREATE TABLE t_weibo_token (
    OperID varchar(6) NOT NULL PRIMARY KEY,
    Token varchar(500),
    TokenSecret varchar(500)
);
GO

-- One row per goods code the two comma lists share. Entries compare whole, trimmed and without
-- regard to case; empty entries and NULL lists share nothing.
CREATE OR ALTER FUNCTION dbo.ufn_GetTradeGoods(@list1 varchar(8000), @list2 varchar(8000))
RETURNS TABLE
AS RETURN
    SELECT DISTINCT UPPER(TRIM(CHAR(32) + CHAR(9) + CHAR(13) + CHAR(10) FROM a.value)) AS goods
    FROM STRING_SPLIT(@list1, ',') AS a
    JOIN STRING_SPLIT(@list2, ',') AS b
        ON UPPER(TRIM(CHAR(32) + CHAR(9) + CHAR(13) + CHAR(10) FROM a.value))
           = UPPER(TRIM(CHAR(32) + CHAR(9) + CHAR(13) + CHAR(10) FROM b.value))
    WHERE TRIM(CHAR(32) + CHAR(9) + CHAR(13) + CHAR(10) FROM a.value) <> '';
GO
