/*
 * Every caller gets the same lock, constructed on the first call.
 */
#include "CDriverLock.h"

CDriverLock& CDriverLock::Instance()
{
    static CDriverLock lock;
    return lock;
}
