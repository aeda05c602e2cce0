/*
 * Derives client ids from indexes, one-based: index 0 becomes b0001.
 */
#include "TFanoutProtocol.h"

#include <cstdio>

std::string TFanoutProtocol::UserId(int index)
{
    char id[16];
    std::snprintf(id, sizeof id, "b%04d", index + 1);
    return id;
}
