// Reads the trace a piece of code writes: switches the trace on and takes
// standard error until lines() is called (or the capture ends).
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/trace.h"

class TraceCapture {
public:
    TraceCapture() {
        plat::trace_set_enabled(true);
        testing::internal::CaptureStderr();
    }
    ~TraceCapture() {
        if (capturing_) lines();
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The trace lines written since the capture began (other lines left
    // out); the capture ends.
    std::vector<std::string> lines() {
        capturing_ = false;
        const std::string text = testing::internal::GetCapturedStderr();
        plat::trace_set_enabled(false);
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("bl-trace: ", 0) == 0) out.push_back(line);
        }
        return out;
    }

private:
    bool capturing_ = true;
};
