// The entry's table of error messages.
#include "player/ErrorReport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace gf1 {
namespace {

TEST(ErrorMessages, TableAndUnknownCodes) {
    const char* expected[] = {"Unknown error",
                              "Not enough system memory",
                              "No sound card found",
                              "No free voices for digital playback",
                              "Not enough on-board memory for DRAM base cards",
                              "On-board memory is corrupt",
                              "Too many voices for audio device",
                              "No sound card environment variable",
                              "File not found",
                              "Error during file seek",
                              "Error reading file",
                              "Unknown module format",
                              "Not a WAV file",
                              "Not a mono WAV file",
                              "Unknown error"};
    for (int code = 0; code <= 14; ++code)
        EXPECT_STREQ(errorMessage(code), expected[code]) << code;
    EXPECT_STREQ(errorMessage(-1), "Unknown error");
    EXPECT_STREQ(errorMessage(1000), "Unknown error");

    testing::internal::CaptureStdout();
    printError(SND_ERR_READ);
    printError(-1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error reading file\nUnknown error\n");
}

} // namespace
} // namespace gf1
