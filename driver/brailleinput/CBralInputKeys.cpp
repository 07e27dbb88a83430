#include "CBralInputKeys.h"

bool CBralInputKeys::OnBrailleKey(unsigned char /*keyIndex*/, unsigned char /*released*/)
{
    return definitionsLoaded && false;
}

void CBralInputKeys::ResetChord() {}

void CBralInputKeys::ReleaseDefinitions() { definitionsLoaded = false; }
