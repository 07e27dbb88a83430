#pragma once
// Processor time of other processes, read from /proc.

#include <sys/types.h>

#include <string>

// utime + stime of a process, in clock ticks; 0 when it cannot be read.
long CpuTicks(pid_t pid);
// The length of one clock tick, in seconds.
double SecondsPerTick();
// The Wine server of the prefix, or 0 when none runs.
pid_t WineServerOf(const std::string& prefix);
