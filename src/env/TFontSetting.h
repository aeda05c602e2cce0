#pragma once

#include <QString>

// A font as the option files keep it. Color is a Windows color value (0x00BBGGRR).
struct TFontSetting
{
    QString Name;
    int Size = 0;
    int Color = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;

    friend bool operator==(const TFontSetting& a, const TFontSetting& b)
    {
        return a.Name == b.Name && a.Size == b.Size && a.Color == b.Color && a.Bold == b.Bold &&
               a.Italic == b.Italic && a.Underline == b.Underline;
    }
    friend bool operator!=(const TFontSetting& a, const TFontSetting& b) { return !(a == b); }
};
