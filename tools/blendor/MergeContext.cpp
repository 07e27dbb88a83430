#include "MergeContext.h"

#include "Messages.h"
#include "PathName.h"

bool MergeContext::RejectLongPath(const std::string& path)
{
    if (!PathName::TooLong(path)) return false;
    const unsigned length = static_cast<unsigned>(path.size());
    const unsigned limit = static_cast<unsigned>(PathName::kMaxLength);
    Report.Print(Msg::ConPathTooLong, length, limit, ControlLine, path.c_str());
    Report.Log(Msg::LogPathTooLong, length, limit, ControlLine, path.c_str());
    return true;
}
