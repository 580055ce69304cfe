/*
 * Checks that a container type comes from the number attribute, with 2 as the default, unless a
 * known class name written exactly in lower case overrides it.
 */
#include "config/ContainerType.h"

#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

TEST(ContainerTypeTest, NumberThenExactClassName) {
    struct Case {
        const char* element;
        int32_t type;
    };
    // "stash" turns 1 into 3 and "armory" turns 3 into 1, but "Stash" is unknown and leaves the
    // default 2.
    const Case cases[] = {
        {"<c />", 2},
        {"<c id=\"4\" />", 4},
        {"<c id=\"1\" name=\"stash\" />", 3},
        {"<c name=\"Stash\" />", 2},
        {"<c id=\"3\" name=\"armory\" />", 1},
        {"<c id=\"1\" name=\"backpack\" />", 2},
        {"<c id=\"x\" name=\"crate\" />", 2},
    };
    for (const Case& c : cases) {
        TestSupport::XmlText xml(c.element);
        EXPECT_EQ(containerTypeFromName(xml.root(), "id", "name"), c.type) << c.element;
    }
}
