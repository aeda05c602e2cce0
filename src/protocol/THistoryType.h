#pragma once

// Kind of archived message.
enum THistoryType
{
    HT_PubMes,
    HT_AloneMes,
    HT_ZhiLin,
    HT_ImMes
};
