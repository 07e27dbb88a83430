#pragma once
// Reads command lines on a thread of its own (standard input or a script file) and hands
// them to the main thread in input order, so that the main thread can keep dispatching
// window messages while it waits for the next command.

#include <windows.h>

#include <deque>
#include <string>

class CommandReader {
public:
    enum class Take { Line, Nothing, End };

    CommandReader();
    ~CommandReader();
    CommandReader(const CommandReader&) = delete;
    CommandReader& operator=(const CommandReader&) = delete;

    // Reads from `input` until its end; the reader owns `input` when `owned` is set.
    bool Start(HANDLE input, bool owned);

    // Signalled while a line or the end of input is waiting to be taken.
    HANDLE ReadyEvent() const { return ready_; }

    Take TryTake(std::string& line);

    // Gives the reading thread time to be gone before the process exits: Wine may kill a
    // process that exits while one of its threads is on its way out. A thread still blocked
    // in a read after the short wait is no such risk.
    void AwaitThread(DWORD endedTimeoutMs, DWORD readingTimeoutMs);

private:
    static unsigned __stdcall ThreadMain(void* self);
    void ReadAll();
    void Push(std::string line);
    void MarkEnd();

    HANDLE input_ = nullptr;
    bool ownsInput_ = false;
    HANDLE ready_ = nullptr;
    HANDLE thread_ = nullptr;
    CRITICAL_SECTION lock_;
    std::deque<std::string> lines_;
    bool ended_ = false;
};
