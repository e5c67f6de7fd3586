// SPDX-License-Identifier: MIT
// Captures the report stream and standard error of the code under test.
#ifndef TEST_CAPTURE_H
#define TEST_CAPTURE_H

#include <stdio.h>

#include <string>

#include "gtest/gtest.h"
#include "murv/murv.h"

// Everything written to the temporary file f so far.
inline std::string file_text(FILE *f)
{
    fflush(f);
    std::string s;
    rewind(f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

// Points the report at a temporary file for the life of the object.
class Report {
public:
    Report() : f_(tmpfile()), saved_(fout.fd)
    {
        flushreport();
        fout.fd = fileno(f_);
    }
    ~Report()
    {
        flushreport();
        fout.fd = saved_;
        fclose(f_);
    }
    std::string text()
    {
        flushreport();
        return file_text(f_);
    }

private:
    FILE *f_;
    int saved_;
};

inline void start_stderr() { testing::internal::CaptureStderr(); }
inline std::string stop_stderr() { return testing::internal::GetCapturedStderr(); }

#endif
