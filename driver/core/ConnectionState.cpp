#include "ConnectionState.h"

void ConnectionState::SessionBegins()
{
    inSession = true;
    sleepFlag = 0;
}

void ConnectionState::TerminateEnds()
{
    sleepFlag = 0;
    inSession = false;
    --terminating;
}

void ConnectionState::PortInstalled()
{
    failedSends = 0;
    power = Power::On;
}

bool ConnectionState::SendFailed()
{
    // In BrlTerminate the worker is being stopped: a reconnect would outlive it.
    return ++failedSends > kMaxFailedSends && terminating == 0;
}
