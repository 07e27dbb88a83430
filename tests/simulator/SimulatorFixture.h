/*
 * Gives each test its own directory and link path, and builds simulators on that link on request.
 * Tests needing other settings alter the result of Config and fill the simulator member
 * themselves.
 */
#pragma once
// A simulator on a link in a fresh temporary directory.

#include "DisplaySimulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

class SimulatorFixture : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/displaysim-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        link = dir + "/com1";
    }

    void TearDown() override
    {
        // The simulator goes before its link and directory are removed; rmdir then needs the
        // directory empty, so tests delete their own files first.
        simulator.reset();
        unlink(link.c_str());
        rmdir(dir.c_str());
    }

    displaysim::DisplayConfig Config(int text = 4, int status = 2) const
    {
        displaysim::DisplayConfig config;
        config.linkPath = link;
        config.textCells = text;
        config.statusCells = status;
        return config;
    }

    displaysim::DisplaySimulator& Start(int text = 4, int status = 2)
    {
        simulator = std::make_unique<displaysim::DisplaySimulator>(Config(text, status));
        return *simulator;
    }

    std::string dir;
    std::string link;
    std::unique_ptr<displaysim::DisplaySimulator> simulator;
};
