#include "CommandReader.h"

#include <process.h>

#include <vector>

#include "LineSplitter.h"

CommandReader::CommandReader()
{
    InitializeCriticalSection(&lock_);
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

CommandReader::~CommandReader()
{
    // A thread still blocked in a read of standard input keeps using this object: leave it
    // all in place, the process is about to end and takes the thread with it.
    if (thread_ != nullptr) {
        if (WaitForSingleObject(thread_, 0) != WAIT_OBJECT_0) return;
        CloseHandle(thread_);
    }
    if (ownsInput_ && input_ != nullptr) CloseHandle(input_);
    CloseHandle(ready_);
    DeleteCriticalSection(&lock_);
}

bool CommandReader::Start(HANDLE input, bool owned)
{
    input_ = input;
    ownsInput_ = owned;
    uintptr_t thread = _beginthreadex(nullptr, 0, &CommandReader::ThreadMain, this, 0, nullptr);
    if (thread == 0) return false;
    thread_ = reinterpret_cast<HANDLE>(thread);
    return true;
}

CommandReader::Take CommandReader::TryTake(std::string& line)
{
    Take result = Take::Nothing;
    EnterCriticalSection(&lock_);
    if (!lines_.empty()) {
        line = std::move(lines_.front());
        lines_.pop_front();
        result = Take::Line;
    } else if (ended_) {
        result = Take::End;
    }
    if (lines_.empty() && !ended_) ResetEvent(ready_);
    LeaveCriticalSection(&lock_);
    return result;
}

void CommandReader::AwaitThread(DWORD endedTimeoutMs, DWORD readingTimeoutMs)
{
    EnterCriticalSection(&lock_);
    bool ended = ended_;
    LeaveCriticalSection(&lock_);
    if (thread_ != nullptr) WaitForSingleObject(thread_, ended ? endedTimeoutMs : readingTimeoutMs);
}

unsigned __stdcall CommandReader::ThreadMain(void* self)
{
    static_cast<CommandReader*>(self)->ReadAll();
    return 0;
}

void CommandReader::ReadAll()
{
    LineSplitter splitter;
    std::vector<std::string> lines;
    char buffer[4096];
    // A console gives its text in its code page, which has no braille: read it as Unicode
    // and take it as UTF-8, as pipes and files bring it.
    DWORD mode = 0;
    const bool console = GetConsoleMode(input_, &mode) != 0;
    for (;;) {
        DWORD got = 0;
        if (console) {
            wchar_t wide[1024];
            DWORD chars = 0;
            if (!ReadConsoleW(input_, wide, 1024, &chars, nullptr) || chars == 0) break;
            got = static_cast<DWORD>(WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(chars), buffer,
                                                         sizeof buffer, nullptr, nullptr));
            // Ctrl-Z at the start of a console line is the end of input.
            if (got == 1 && buffer[0] == '\x1A') break;
        } else if (!ReadFile(input_, buffer, sizeof buffer, &got, nullptr) || got == 0) {
            break; // a broken pipe or any read error is the end of input, like end of file
        }
        splitter.Feed(buffer, got, lines);
        for (std::string& line : lines) Push(std::move(line));
        lines.clear();
    }
    std::string last;
    if (splitter.Finish(last)) Push(std::move(last));
    MarkEnd();
}

void CommandReader::Push(std::string line)
{
    EnterCriticalSection(&lock_);
    lines_.push_back(std::move(line));
    SetEvent(ready_);
    LeaveCriticalSection(&lock_);
}

void CommandReader::MarkEnd()
{
    EnterCriticalSection(&lock_);
    ended_ = true;
    SetEvent(ready_);
    LeaveCriticalSection(&lock_);
}
