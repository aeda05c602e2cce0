#pragma once

// Room music command; travels as its ordinal ("musicplaytype").
enum TPlayType
{
    PT_Play,
    PT_Pause,
    PT_Resume,
    PT_Stop
};
