/*
 * Turns the text of a log into sessions and plays their read lines to a live driver while checking
 * its output against their sent lines. Read builds the sessions, and Play walks them in order with
 * `position`, a running offset into everything received from the driver. Each sent line is awaited
 * and compared at that offset, which then moves past it; each read line goes out through the
 * simulator. A mismatch or a time-out returns at once with a verdict, while a read that could not
 * be sent is only counted.
 */
#include "LogReplay.h"

#include "DecodedFrame.h"
#include "DisplaySimulator.h"

#include <algorithm>
#include <istream>
#include <thread>

namespace displaysim {

namespace {

// A logged line's bytes with the left-out ones shown as "--".
std::string Shown(const ByteLog::Entry& entry)
{
    std::string line =
        ByteLog::FormatLine(entry.direction, 0, entry.bytes.data(), entry.bytes.size(), entry.masked.data());
    // Drops everything up to the first colon at index 2 or later. Without such a colon, npos + 1
    // wraps to 0 and the whole line is kept.
    return line.substr(line.find(':', 2) + 1);
}

// `at` is an index into `bytes`, not a running offset. Too few bytes count as no match, so a line
// that has only partly arrived is never accepted.
bool Matches(const ByteLog::Entry& entry, const std::vector<uint8_t>& bytes, std::size_t at)
{
    if (at + entry.bytes.size() > bytes.size()) return false;
    for (std::size_t i = 0; i < entry.bytes.size(); ++i)
        if (!entry.masked[i] && entry.bytes[i] != bytes[at + i]) return false;
    return true;
}

// What the driver sent from `at` on, as far as it goes, for a verdict line.
std::string Received(const std::vector<uint8_t>& bytes, std::size_t at, std::size_t count)
{
    // Also keeps begin() + at below within the vector.
    if (at >= bytes.size()) return "nothing";
    std::vector<uint8_t> part(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + count));
    return HexBytes(part);
}

} // namespace

LogReplay LogReplay::Read(std::istream& log)
{
    LogReplay replay;
    // There is always a last session, so back() is valid before any start line has been seen;
    // lines found there keep firstLine 0.
    replay.sessions.emplace_back();
    std::string text;
    for (std::size_t number = 1; std::getline(log, text); ++number) {
        if (text.find("BrlInit: PortInfo:") != std::string::npos) {
            // A session that is still empty and not cut is reused. With start lines at 5 and 9 and
            // no byte line between them, one session remains and its firstLine is 9.
            if (!replay.sessions.back().lines.empty() || replay.sessions.back().cut) replay.sessions.emplace_back();
            replay.sessions.back().firstLine = number;
            continue;
        }
        if (ByteLog::IsStopLine(text)) {
            replay.sessions.back().cut = true;
            continue;
        }
        ByteLog::Entry entry;
        // After a cut, byte lines are dropped until the next start line opens a new session.
        if (replay.sessions.back().cut || !ByteLog::ParseLine(text, entry)) continue;
        replay.sessions.back().lines.push_back(Line{number, std::move(entry)});
    }
    // Sessions without a byte line (the port never opened, the byte log off) have nothing to play.
    replay.sessions.erase(std::remove_if(replay.sessions.begin(), replay.sessions.end(),
                                         [](const Session& s) { return s.lines.empty(); }),
                          replay.sessions.end());
    return replay;
}

std::size_t LogReplay::Reads() const
{
    std::size_t reads = 0;
    for (const Session& session : sessions)
        for (const Line& line : session.lines) reads += line.entry.direction == ByteLog::Direction::Read;
    return reads;
}

// Returns with `same` false and a verdict at the first difference, time-out or stop; `same`
// becomes true only after the last session has been played through.
LogReplay::Result LogReplay::Play(DisplaySimulator& display, const Waits& waits,
                                  const std::function<void(const std::string&)>& progress,
                                  const std::function<bool()>& stop) const
{
    Result result;
    auto say = [&](const std::string& text) {
        if (progress) progress(text);
    };
    auto stopped = [&] { return stop && stop(); };
    // Waits in slices, so that a stop is heard while the driver is awaited.
    auto waitFor = [&](std::size_t count, std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!stopped()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A slice lasts at most 200 ms. A negative remainder is raised to 0, so the count is
            // still checked once when the time is already up.
            if (display.WaitUntil(
                    [count](const DisplayState& s) { return s.receivedBytes >= count; },
                    std::max(std::chrono::milliseconds(0), std::min(left, std::chrono::milliseconds(200)))))
                return true;
            // `left` was measured before the slice, so after a final slice of, say, 150 ms the
            // loop makes one more pass with a zero wait before it gives up.
            if (left.count() <= 0) return false;
        }
        return false;
    };
    auto differs = [&](const Line& line, const std::string& what) {
        result.verdict =
            "differs at line " + std::to_string(line.number) + ": the log has sent" + Shown(line.entry) + ", " + what;
        return result;
    };

    // `position` counts from the first byte ever received, whereas ReceivedSince returns the
    // offset of its first byte along with the bytes. Hence an index into those bytes is always
    // `position - from`.
    std::size_t position = display.ReceivedSince(0).first; // the first byte still kept
    for (const Session& session : sessions) {
        const std::string where = session.firstLine ? "line " + std::to_string(session.firstLine) : "the log's start";
        say("session of " + where + ": " + std::to_string(session.lines.size()) + " byte lines");
        // Starts empty for each session, so that no pause is computed between ticks of two
        // different sessions.
        const Line* previousRead = nullptr;
        bool first = true;
        for (const Line& line : session.lines) {
            if (stopped()) {
                result.verdict = "stopped";
                return result;
            }
            const ByteLog::Entry& entry = line.entry;
            if (entry.direction == ByteLog::Direction::Sent) {
                const std::size_t size = entry.bytes.size();
                if (first) {
                    // The session starts where the driver starts again: the first match of its
                    // first line from here on.
                    bool found = false;
                    const auto deadline = std::chrono::steady_clock::now() + waits.forStart;
                    // `position` stays put until a match is found, so each pass searches all bytes
                    // again and finds a line that arrived in several pieces.
                    while (!found && !stopped()) {
                        auto [from, bytes] = display.ReceivedSince(position);
                        for (std::size_t at = 0; !found && at + size <= bytes.size(); ++at)
                            if (Matches(entry, bytes, at)) {
                                found = true;
                                // Back to a running offset: a match at index 7 of bytes that begin
                                // at offset 100 gives 107.
                                position = from + at;
                            }
                        // Checked after the search, so bytes that are already there get searched
                        // even if the time is up.
                        if (found || std::chrono::steady_clock::now() >= deadline) break;
                        // Wakes as soon as one byte more than those just searched has arrived, or
                        // after 200 ms to look at the stop and the deadline again.
                        waitFor(from + bytes.size() + 1, std::chrono::milliseconds(200));
                    }
                    if (!found) {
                        auto [from, bytes] = display.ReceivedSince(position);
                        return differs(line, stopped() ? "the replay was stopped first"
                                                       : "the driver sent " + Received(bytes, position - from, 32) +
                                                             " and not this within " +
                                                             std::to_string(waits.forStart.count() / 1000) + " s");
                    }
                    first = false;
                } else if (!waitFor(position + size, waits.forDriver)) {
                    auto [from, bytes] = display.ReceivedSince(position);
                    return differs(line, "the driver sent " + Received(bytes, position - from, size) +
                                             " and no more within " + std::to_string(waits.forDriver.count() / 1000) +
                                             " s");
                }
                // After the first line there is no searching: the bytes must match exactly at
                // `position`, so an extra byte from the driver shows up as a difference.
                auto [from, bytes] = display.ReceivedSince(position);
                if (!Matches(entry, bytes, position - from))
                    return differs(line, "the driver sent " + Received(bytes, position - from, size));
                position += size;
                ++result.sentLines;
                continue;
            }
            // A session that opens with a read is not searched for its start; its first sent line
            // must then follow directly at `position`.
            first = false;
            if (previousRead) {
                // Tick counts wrap after 49 days; the difference stays right across the wrap.
                std::chrono::milliseconds pause(static_cast<uint32_t>(entry.tick - previousRead->entry.tick));
                // The pause is the time between the two reads in the log, slept after the sent
                // lines between them have arrived. Ticks 4294967290 and 10 give 16 ms. A stop is
                // not heard during this sleep, so maxPause bounds that delay too.
                std::this_thread::sleep_for(std::min(pause, waits.maxPause));
            }
            previousRead = &line;
            const bool sent = display.SendRaw(entry.bytes);
            ++result.reads;
            // A failed send counts in both `reads` and `failed` and does not end the replay.
            if (!sent) ++result.failed;
            say(std::string(sent ? "replayed " : "not sent ") + HexBytes(entry.bytes) + " (line " +
                std::to_string(line.number) + ")");
        }
        if (session.cut) say("the byte log stopped at its size limit in this session; the rest is not compared");
    }
    result.same = true;
    result.verdict = "same: " + std::to_string(result.sentLines) + " lines sent by the driver as logged, " +
                     std::to_string(result.reads) + " reads replayed";
    return result;
}

} // namespace displaysim
