// SPDX-License-Identifier: MIT
// Captures the report stream and standard error of the code under test.
#ifndef TEST_CAPTURE_H
#define TEST_CAPTURE_H

#include <stdio.h>

#include <string>

#include "gtest/gtest.h"
#include "murv/murv.h"

// Points fout at a temporary file for the life of the object.
class Report {
public:
    Report() : f_(tmpfile()), saved_(fout) { fout = f_; }
    ~Report()
    {
        fout = saved_;
        fclose(f_);
    }
    std::string text()
    {
        fflush(f_);
        std::string s;
        rewind(f_);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f_)) > 0)
            s.append(buf, n);
        return s;
    }

private:
    FILE *f_;
    FILE *saved_;
};

inline void start_stderr() { testing::internal::CaptureStderr(); }
inline std::string stop_stderr() { return testing::internal::GetCapturedStderr(); }

#endif
