#pragma once
// Test helper: sends commands and checks that each is answered with exactly these lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostStubProcess.h"

struct CommandAnswers {
    std::string command;
    std::vector<std::string> lines; // in order; none for a command that prints nothing
};

inline void ExpectAnswers(HostStubProcess& host, const std::vector<CommandAnswers>& exchanges)
{
    for (const CommandAnswers& exchange : exchanges) {
        ASSERT_TRUE(host.Send(exchange.command)) << exchange.command;
        for (const std::string& expected : exchange.lines) {
            std::optional<std::string> line = host.ReadLine();
            ASSERT_TRUE(line) << "no answer to: " << exchange.command;
            EXPECT_EQ(*line, expected) << "answer to: " << exchange.command;
        }
    }
}
