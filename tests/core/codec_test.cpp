#include <gtest/gtest.h>
#include "codec/uu_format.h"
TEST(Codec, Placeholder) { char out[4]; const unsigned char in[3] = {0x43, 0x61, 0x74}; tavrel::EncodeGroup(in, out); EXPECT_EQ(std::string(out, 4), "0V%T"); }
