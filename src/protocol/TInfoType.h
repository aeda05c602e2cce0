#pragma once

// Kind of line a room view adds.
enum TInfoType
{
    IT_PubMes,
    IT_AloneMes,
    IT_ZhiLin,
    IT_Notice,
    IT_UserLogin,
    IT_UserLogout
};
