#pragma once

// What an upload is for.
enum TUploadType
{
    UT_RoomImg,
    UT_ImImg,
    UT_ShareFile
};
