#include "Reporter.h"

#include <cstdarg>
#include <algorithm>
#include <cstdio>

#include "Codepage.h"
#include "TextTools.h"

namespace {
// True when the format holds only %s, %u, %#x and %%, which AppendSimple formats.
bool IsSimple(const std::string& format)
{
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (format.compare(i, 2, "%s") == 0 || format.compare(i, 2, "%u") == 0 || format.compare(i, 2, "%%") == 0)
            ++i;
        else if (format.compare(i, 3, "%#x") == 0)
            i += 2;
        else
            return false;
    }
    return true;
}

// What vsnprintf makes of a simple format, without its general machinery: the trace of a
// large merge is one message per entry.
void AppendSimple(std::string& out, const std::string& format, va_list args)
{
    char digits[16];
    for (size_t i = 0; i < format.size(); ++i) {
        size_t next = format.find('%', i);
        if (next == std::string::npos) next = format.size();
        out.append(format, i, next - i);
        i = next;
        if (i == format.size()) break;
        const char kind = format[++i];
        if (kind == 's') {
            const char* text = va_arg(args, const char*);
            out += text ? text : "(null)";
        } else if (kind == 'u') {
            unsigned value = va_arg(args, unsigned);
            int count = 0;
            do {
                digits[count++] = static_cast<char>('0' + value % 10);
                value /= 10;
            } while (value != 0);
            while (count > 0) out += digits[--count];
        } else if (kind == '#') {
            ++i; // "%#x": 0x before the digits, except for 0
            const unsigned value = va_arg(args, unsigned);
            if (value == 0) {
                out += '0';
                continue;
            }
            int count = 0;
            for (unsigned v = value; v != 0; v >>= 4) digits[count++] = "0123456789abcdef"[v & 0xF];
            out += "0x";
            while (count > 0) out += digits[--count];
        } else {
            out += '%';
        }
    }
}
} // namespace

const Reporter::LogFormat& Reporter::AnsiFormat(const char* format)
{
    // Formats are the literals of Messages.h: each is converted once per run.
    auto found = AnsiFormats.find(format);
    if (found == AnsiFormats.end()) {
        LogFormat converted{Codepage::ToAnsi1252(format), false};
        converted.Simple = IsSimple(converted.Text);
        found = AnsiFormats.emplace(format, std::move(converted)).first;
    }
    return found->second;
}

void Reporter::Log(const char* format, ...)
{
    const LogFormat& ansi = AnsiFormat(format);
    // One buffer for every message: a large merge logs a line per entry.
    std::string& text = LineBuffer;
    text.clear();
    va_list args;
    va_start(args, format);
    if (ansi.Simple) {
        AppendSimple(text, ansi.Text, args);
    } else {
        char buffer[kLogMessageLimit + 1];
        const int length = std::vsnprintf(buffer, sizeof(buffer), ansi.Text.c_str(), args);
        if (length > 0) text.assign(buffer, std::min(static_cast<size_t>(length), kLogMessageLimit));
    }
    va_end(args);
    if (text.size() > kLogMessageLimit) text.resize(kLogMessageLimit);
    text += "\r\n";
    if (LogFile) LogFile->Write(text);
    Output.ToDebugger(text);
}

void Reporter::Print(const char* format, ...)
{
    const std::string oemFormat = Codepage::ToOem850(format);
    va_list args;
    va_start(args, format);
    std::string text = TextTools::FormatV(oemFormat.c_str(), args);
    va_end(args);
    Output.ToConsole(text);
}

void Reporter::PrintText(const char* utf8Text)
{
    Output.ToConsole(Codepage::ToOem850(utf8Text));
}
