/*
 * Throws a TextException and catches it as std::exception, whose what() must return the given
 * message.
 */
#include "core/TextException.h"

#include <gtest/gtest.h>

TEST(TextException, CarriesItsMessage) {
    try {
        throw TextException("Unrecoverable error occurred, see zkt_server.log");
    } catch (const std::exception& e) {
        EXPECT_STREQ("Unrecoverable error occurred, see zkt_server.log", e.what());
    }
}
