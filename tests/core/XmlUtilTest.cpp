/*
 * Checks the helpers laid over TinyXML: reading and writing attributes and child elements, loading
 * and saving files, the limit on nesting, and the byte count of a document. The reading tests
 * preset their outputs, since a helper that finds nothing usable must leave them alone. Later
 * tests measure the helpers against something independent: the library's own loader, the heap's
 * counters, and random text. Tests that need files work in a temporary folder of their own.
 */
#include "core/XmlUtil.h"
#include "tests/support/GuardedText.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <dirent.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime has it; its header does not come with GCC.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>

#include <string>
#include <vector>

namespace {

// Parses a document and hands out its root element.
struct Xml {
    // The parse result is not checked here, so text without an element makes root() return null.
    // The elements belong to document, and pointers to them are valid only while this object
    // lives.
    explicit Xml(const char* text) { document.Parse(text); }
    TiXmlElement* root() { return document.RootElement(); }
    TiXmlDocument document;
};

// Compares with a tolerance of a few units in the last place, because edges such as 0.5 - 0.1 are
// not exact in binary. The text in what names the failing case.
void expectRect(const Ogre::FloatRect& expected, const Ogre::FloatRect& actual, const std::string& what) {
    EXPECT_FLOAT_EQ(expected.left, actual.left) << what;
    EXPECT_FLOAT_EQ(expected.top, actual.top) << what;
    EXPECT_FLOAT_EQ(expected.right, actual.right) << what;
    EXPECT_FLOAT_EQ(expected.bottom, actual.bottom) << what;
}

// The bytes the process's heap holds now, as its allocator counts them: the
// blocks it gave out, or under the address sanitizer the sizes asked for.
size_t heapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

}  // namespace

TEST(XmlUtil, AttributeReadersLeaveOutputsUntouchedWhenAbsent) {
    Xml xml("<e/>");
    // An element without the attribute and no element at all must give the same results. The cast
    // gives both list entries one type, which a bare nullptr would not.
    for (TiXmlElement* element : {xml.root(), static_cast<TiXmlElement*>(nullptr)}) {
        std::string text = "keep";
        bool flag = true;
        Ogre::Vector2 v2(1, 2);
        Ogre::Vector3 v3(1, 2, 3);
        Ogre::Vector4 v4(1, 2, 3, 4);
        // The components differ from each other and from zero, so overwriting any one of them
        // would show.
        Ogre::Vector3 xyz(4, 5, 6);
        EXPECT_FALSE(queryStringAttribute(element, "a", text));
        EXPECT_FALSE(queryBoolAttribute(element, "a", flag));
        readVector2Attribute(element, "a", v2);
        EXPECT_FALSE(readVector3Attribute(element, "a", v3));
        readVector4Attribute(element, "a", v4);
        readXYZAttributes(element, xyz);
        EXPECT_EQ("keep", text);
        EXPECT_TRUE(flag);
        EXPECT_EQ(Ogre::Vector2(1, 2), v2);
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), v3);
        EXPECT_EQ(Ogre::Vector4(1, 2, 3, 4), v4);
        EXPECT_EQ(Ogre::Vector3(4, 5, 6), xyz);
        EXPECT_EQ("", getAttribute(element, "a"));
    }
}

TEST(XmlUtil, AttributeReadersWhenPresent) {
    Xml xml("<e s='' v2='1 2' v3='1 x 3' v3short='1 2' v4='1 2 3 4' x='7' z='oops'/>");
    std::string text = "keep";
    EXPECT_TRUE(queryStringAttribute(xml.root(), "s", text));
    EXPECT_EQ("", text);
    Ogre::Vector2 v2;
    readVector2Attribute(xml.root(), "v2", v2);
    EXPECT_EQ(Ogre::Vector2(1, 2), v2);
    Ogre::Vector3 v3(9, 9, 9);
    // A present attribute is read over zeros, not over the old value: the unreadable middle part
    // becomes 0 instead of staying 9. Too few parts give the zero vector, and the call still
    // returns true.
    EXPECT_TRUE(readVector3Attribute(xml.root(), "v3", v3));
    EXPECT_EQ(Ogre::Vector3(1, 0, 3), v3);
    EXPECT_TRUE(readVector3Attribute(xml.root(), "v3short", v3));
    EXPECT_EQ(Ogre::Vector3::ZERO, v3);
    // An empty attribute counts as absent for a vector, although the string reader above accepts
    // it.
    EXPECT_FALSE(readVector3Attribute(xml.root(), "s", v3));
    Ogre::Vector4 v4;
    readVector4Attribute(xml.root(), "v4", v4);
    EXPECT_EQ(Ogre::Vector4(1, 2, 3, 4), v4);
    Ogre::Vector3 xyz(4, 5, 6);
    // Each component stands for itself: x is read, y is absent, z is unreadable, and the last two
    // keep 5 and 6.
    readXYZAttributes(xml.root(), xyz);
    EXPECT_EQ(Ogre::Vector3(7, 5, 6), xyz);
}

// Blanks around the number are allowed, other trailing characters are not. Out of range means
// refused here, not clamped: 2147483648 leaves the integer at 5, while the float reader takes it.
TEST(XmlUtil, NumberAttributesTakeOnlyWholeNumbersInRange) {
    // Set: whether the reader replaces the preset 5 (or 5.0); then the value.
    struct Case {
        const char* text;
        bool intSet;
        int32_t intValue;
        bool floatSet;
        float floatValue;
    };
    const Case cases[] = {
        {"12", true, 12, true, 12.0f},
        {" -7 ", true, -7, true, -7.0f},
        {"+3", true, 3, true, 3.0f},
        {"2147483647", true, 2147483647, true, 2147483647.0f},
        {"-2147483648", true, INT32_MIN, true, -2147483648.0f},
        {"2147483648", false, 5, true, 2147483648.0f},
        {"99999999999", false, 5, true, 99999999999.0f},
        {"1.5", false, 5, true, 1.5f},
        {"0x10", false, 5, false, 5.0f},
        {"12abc", false, 5, false, 5.0f},
        {"nan", false, 5, false, 5.0f},
        {"inf", false, 5, false, 5.0f},
        {"1e39", false, 5, false, 5.0f},
        {"", false, 5, false, 5.0f},
        {"-", false, 5, false, 5.0f},
    };
    for (const Case& c : cases) {
        TiXmlElement element("e");
        // The attribute is set directly, so the readers are tested without parsing a document
        // first.
        element.SetAttribute("n", c.text);
        int32_t i = 5;
        float f = 5.0f;
        double d = 5.0;
        EXPECT_EQ(c.intSet, readIntAttribute(&element, "n", i)) << c.text;
        EXPECT_EQ(c.intValue, i) << c.text;
        EXPECT_EQ(c.floatSet, readFloatAttribute(&element, "n", f)) << c.text;
        EXPECT_FLOAT_EQ(c.floatValue, f) << c.text;
        // Within a float's range the double reader agrees with the float one.
        if (std::string(c.text) != "1e39") {
            // 1e39 is kept out because it exceeds a float's largest value, about 3.4e38, but fits
            // a double easily.
            EXPECT_EQ(c.floatSet, readDoubleAttribute(&element, "n", d)) << c.text;
            EXPECT_FLOAT_EQ(c.floatValue, static_cast<float>(d)) << c.text;
        }
    }
    TiXmlElement element("e");
    // The first value is the largest 64-bit number, the second is one more and must be refused
    // instead of wrapping to 0.
    element.SetAttribute("big", "18446744073709551615");
    element.SetAttribute("over", "18446744073709551616");
    element.SetAttribute("minus", "-1");
    element.SetAttribute("double", "1e300");
    element.SetAttribute("huge", "1e400");
    uint64_t id = 5;
    EXPECT_TRUE(readUInt64Attribute(&element, "big", id));
    EXPECT_EQ(UINT64_MAX, id);
    for (const char* name : {"over", "minus", "absent"}) {
        id = 5;
        EXPECT_FALSE(readUInt64Attribute(&element, name, id)) << name;
        EXPECT_EQ(5u, id) << name;
    }
    double d = 0.0;
    EXPECT_TRUE(readDoubleAttribute(&element, "double", d));
    EXPECT_DOUBLE_EQ(1e300, d);
    // 1e400 is too large even for a double, so d still holds the 1e300 read just before.
    EXPECT_FALSE(readDoubleAttribute(&element, "huge", d));
    EXPECT_DOUBLE_EQ(1e300, d);
    float f = 5.0f;
    EXPECT_FALSE(readFloatAttribute(&element, "double", f));
}

// Any number but 0 is true. Words, "true" and "yes" among them, read as false, yet the call
// returns true because the attribute is there.
TEST(XmlUtil, BoolAttributesReadAsIntegers) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {{"1", true}, {"0", false}, {"2", true}, {"yes", false}, {"true", false}, {"-1", true}};
    for (const Case& c : cases) {
        TiXmlElement element("e");
        element.SetAttribute("b", c.text);
        // Starting from the opposite of the expected value makes an unwritten output fail.
        bool out = !c.expected;
        EXPECT_TRUE(queryBoolAttribute(&element, "b", out)) << c.text;
        EXPECT_EQ(c.expected, out) << c.text;
    }
}

// The prefix is put in front of each of the three names, and an empty prefix leaves them plain. If
// none is present the result is an empty string.
TEST(XmlUtil, FileAttributePrefersFilerefThenFileThenFilename) {
    Xml both("<e mesh_filename='a.mesh' mesh_file='b.mesh'/>");
    EXPECT_EQ("b.mesh", fileAttribute(both.root(), "mesh_"));
    Xml all("<e filename='a' file='b' fileref='c'/>");
    EXPECT_EQ("c", fileAttribute(all.root(), ""));
    Xml one("<e texture_filename='t.png'/>");
    EXPECT_EQ("t.png", fileAttribute(one.root(), "texture_"));
    EXPECT_EQ("", fileAttribute(one.root(), "mesh_"));
}

// Each pair of hex digits is divided by 256, not 255: FF gives 255/256 = 0.99609375 and 80 gives
// 128/256 = 0.5. A missing alpha is 1 and an unreadable pair is 0. All these fractions are exact
// in binary, so plain equality works.
TEST(XmlUtil, ColoursFromHexAndComponents) {
    struct Case {
        const char* text;
        Ogre::ColourValue expected;
    };
    const Case cases[] = {
        {"#FF0000", Ogre::ColourValue(0.99609375f, 0, 0, 1)},
        {"#00000080", Ogre::ColourValue(0, 0, 0, 0.5f)},
        {"0.5 0.5 0.5 1", Ogre::ColourValue(0.5f, 0.5f, 0.5f, 1)},
        {"", Ogre::ColourValue(1, 1, 1, 1)},
        {"#", Ogre::ColourValue(0, 1, 1, 1)},
        {"#zz8000", Ogre::ColourValue(0, 0.5f, 0, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, parseColour(c.text)) << c.text;
}

// A cell is given as column, row, number of columns and number of rows: "1 0 4 2" spans 1/4 to 2/4
// across and 0 to 1/2 down. A fifth number insets all sides, and a sixth replaces it vertically,
// so "1 1 2 2 0.1 0" runs from 0.6 to 0.9 across but 0.5 to 1 down. Any other number of parts, or
// zero columns, gives the whole texture.
TEST(XmlUtil, AtlasCellsAndTextureRects) {
    struct Case {
        const char* text;
        Ogre::FloatRect expected;
    };
    const Case cases[] = {
        {"1 0 4 2", Ogre::FloatRect(0.25f, 0, 0.5f, 0.5f)},
        {"0 0 2 2 0.1", Ogre::FloatRect(0.1f, 0.1f, 0.4f, 0.4f)},
        {"1 1 2 2 0.1 0", Ogre::FloatRect(0.6f, 0.5f, 0.9f, 1.0f)},
        {"1 2 3", Ogre::FloatRect(0, 0, 1, 1)},
        {"1 2 3 4 5 6 7", Ogre::FloatRect(0, 0, 1, 1)},
        {"0 0 0 2", Ogre::FloatRect(0, 0, 1, 1)},
    };
    for (const Case& c : cases)
        expectRect(c.expected, atlasCellRect(c.text), c.text);

    Xml xml("<e a_atlas_cell='1 0 4 2' a_rect='0 0 9 9' b_rect='0.1 0.2 0.3 0.4' c_rect=''/>");
    // With both attributes present the cell decides, and the rect 0 0 9 9 is ignored.
    expectRect(Ogre::FloatRect(0.25f, 0, 0.5f, 0.5f), textureRect(xml.root(), "a_"), "atlas cell wins");
    expectRect(Ogre::FloatRect(0.1f, 0.2f, 0.3f, 0.4f), textureRect(xml.root(), "b_"), "rect");
    expectRect(Ogre::FloatRect(0, 0, 1, 1), textureRect(xml.root(), "c_"), "empty rect");
}

TEST(XmlUtil, ChildReadersLeaveOutputsUntouchedWhenAbsentOrUnreadable) {
    Xml xml("<r><n value='abc'/><t/><i value='12'/><f value='0.25'/><b value='0'/></r>");
    std::string text = "keep";
    int32_t number = 5;
    float real = 1.5f;
    bool flag = true;
    readChildText(xml.root(), "missing", text);
    readChildInt(xml.root(), "missing", number);
    readChildInt(xml.root(), "n", number);
    // The child exists but has no value attribute, which is treated like a missing child.
    readChildInt(xml.root(), "t", number);
    readChildFloat(xml.root(), "n", real);
    readChildBool(xml.root(), "missing", flag);
    // A null parent is accepted and leaves the text as it was.
    readChildText(nullptr, "t", text);
    EXPECT_EQ("keep", text);
    EXPECT_EQ(5, number);
    EXPECT_EQ(1.5f, real);
    EXPECT_TRUE(flag);

    // For texts, an existing but empty child does count: it replaces "keep" with an empty string,
    // where a missing child left it alone.
    readChildText(xml.root(), "t", text);
    EXPECT_EQ("", text);
    readChildInt(xml.root(), "i", number);
    EXPECT_EQ(12, number);
    readChildFloat(xml.root(), "f", real);
    EXPECT_EQ(0.25f, real);
    readChildBool(xml.root(), "b", flag);
    EXPECT_FALSE(flag);
}

TEST(XmlUtil, ChildTextsAndWriters) {
    Xml xml("<r><s>a</s><s/><s><![CDATA[b]]></s><o>x</o></r>");
    std::vector<std::string> texts = {"first"};
    // Texts are appended behind what the list already holds. The empty element adds nothing, and
    // CDATA is read like ordinary text.
    readChildTexts(xml.root(), "s", texts);
    EXPECT_EQ((std::vector<std::string>{"first", "a", "b"}), texts);

    TiXmlElement root("settings");
    setChildInt(&root, "count", 1);
    // Setting the same name again must replace the child, not add a second one; the loop below
    // counts the elements to prove it.
    setChildInt(&root, "count", 2);
    setChildFloat(&root, "speed", 0.5f);
    setChildBool(&root, "on", true);
    int32_t count = 0;
    float speed = 0;
    bool on = false;
    readChildInt(&root, "count", count);
    readChildFloat(&root, "speed", speed);
    readChildBool(&root, "on", on);
    EXPECT_EQ(2, count);
    EXPECT_EQ(0.5f, speed);
    EXPECT_TRUE(on);
    int32_t counts = 0;
    for (TiXmlElement* e = root.FirstChildElement("count"); e; e = e->NextSiblingElement("count"))
        ++counts;
    EXPECT_EQ(1, counts);

    setChildTexts(&root, "line", {"a<b", "c"}, true);
    // Two lines were written, and after this call the list reads back as c and d: the first line
    // has made way and the new one stands last.
    setChildText(&root, "line", "d", false, true);
    std::vector<std::string> lines;
    readChildTexts(&root, "line", lines);
    EXPECT_EQ((std::vector<std::string>{"c", "d"}), lines);
    TiXmlPrinter printer;
    // Stream printing leaves out indentation and line breaks, so the element can be searched for
    // as one unbroken piece of text.
    printer.SetStreamPrinting();
    root.Accept(&printer);
    EXPECT_NE(std::string::npos, std::string(printer.CStr()).find("<line><![CDATA[c]]></line>"));

    removeChild(&root, "count");
    // The second removal finds no such child and must simply return.
    removeChild(&root, "count");
    EXPECT_EQ(nullptr, root.FirstChildElement("count"));

    TiXmlElement point("point");
    writeXYZAttributes(&point, Ogre::Vector3(1.5f, -2, 0));
    Ogre::Vector3 read;
    readXYZAttributes(&point, read);
    EXPECT_EQ(Ogre::Vector3(1.5f, -2, 0), read);
    setIntAttribute(&point, "id", -3);
    setAttribute(&point, "name", "n");
    EXPECT_EQ("-3", getAttribute(&point, "id"));
    EXPECT_EQ("n", getAttribute(&point, "name"));
}

TEST(XmlUtil, SavingReplacesTheFileWithoutLeavingATemporaryOne) {
    TestSupport::TempFolder folder;
    folder.write("kept.xml", "<old/>");
    Xml xml("<new value='1'/>");
    EXPECT_TRUE(saveDocumentReplacing(xml.document, folder.file("kept.xml")));
    EXPECT_NE(TestSupport::readFileText(folder.file("kept.xml")).find("<new value=\"1\" />"), std::string::npos);
    std::vector<std::string> names;
    DIR* listing = opendir(folder.path().c_str());
    // ASSERT stops the test here, since readdir must not be given a null listing.
    ASSERT_NE(listing, nullptr);
    // Entries that start with a dot, "." and ".." among them, are passed over; the saved name must
    // be the only one left.
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    }
    closedir(listing);
    EXPECT_EQ(names, std::vector<std::string>{"kept.xml"});
    // A missing folder is reported as a failure; it is not created.
    EXPECT_FALSE(saveDocumentReplacing(xml.document, folder.file("missing/kept.xml")));
}

TEST(XmlUtil, DocumentsNestedTooDeeplyAreRefusedBeforeParsing) {
    // Repeats the given piece depth times. An opening tag alone gives text nested that deep, while
    // a closed pair gives siblings on one level.
    auto nested = [](int depth, const std::string& open) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        return text;
    };
    struct Case {
        std::string text;
        bool within;
    };
    const Case cases[] = {
        {nested(256, "<a>"), true},
        {nested(257, "<a>"), false},
        {nested(100000, "<a x='1'>"), false},
        // Closed, self-closed and skipped constructs do not deepen.
        {nested(1000, "<a></a>"), true},
        {nested(1000, "<a/>") + nested(1000, "<b x='/'/>"), true},
        {"<r>" + nested(1000, "<!-- <a> -->") + nested(1000, "<![CDATA[<a>]]>") + nested(1000, "<?p <a>?>") + "</r>",
         true},
        {nested(1000, "<a x='>'/>"), true},
        {nested(1000, "<a x=\"/\">"), false},
    };
    // Only the first 40 characters go into the failure message, as some texts repeat their tag
    // 100000 times. Quoted attribute values must not mislead the scan: a '>' in quotes does not
    // close the tag, and a '/' in quotes does not make it self-closed, so the last case really is
    // 1000 deep.
    for (const Case& c : cases)
        EXPECT_EQ(c.within, withinXmlDepth(c.text.data(), c.text.size())) << c.text.substr(0, 40);

    TestSupport::LogCapture capture;
    TestSupport::TempFolder folder;
    const std::string deep = nested(100000, "<a>");
    folder.write("deep.xml", deep);
    folder.write("fine.xml", "<root><a value='1'/></root>");
    TiXmlDocument document;
    // TinyXML goes down into nested elements by recursion, so depth costs stack. That is why the
    // text has to be refused before the library sees it.
    EXPECT_FALSE(loadDocument(document, folder.file("deep.xml")));
    EXPECT_TRUE(capture.contains("ERROR, " + folder.file("deep.xml") + " is nested deeper than 256 elements"));
    // The same document object loads a good file after the refusal, so a refused text leaves it
    // usable.
    EXPECT_TRUE(loadDocument(document, folder.file("fine.xml")));
    EXPECT_EQ("1", getAttribute(document.RootElement()->FirstChildElement("a"), "value"));

    TiXmlDocument received;
    // Text from memory has no path, so the label passed in stands in the log message instead.
    EXPECT_FALSE(parseDocument(received, deep, "reply"));
    EXPECT_TRUE(capture.contains("ERROR, reply is nested deeper than 256 elements"));
    EXPECT_TRUE(parseDocument(received, "<ok/>", "reply"));
    // Text within the depth limit can still fail, here in the parser itself.
    EXPECT_FALSE(parseDocument(received, "<broken", "reply"));
}

TEST(XmlUtil, TextsEndingMidCharacterAreNeverReadPastTheirEnd) {
    TestSupport::LogCapture capture;
    // No parse result is compared. What counts is that the three ways of parsing each return
    // without reading beyond the text, even when its last character is cut off.
    for (const std::string& text : TestSupport::textsEndingMidCharacter()) {
        SCOPED_TRACE(text);
        const TestSupport::GuardedText guarded(text);
        TiXmlDocument parsed;
        parseDocument(parsed, guarded.view(), "text");
        TiXmlDocument direct;
        parseXmlText(direct, guarded.view());
        // The padded copy itself, placed at the edge: the library stops within it.
        const TestSupport::GuardedText padded(text + std::string(XML_PARSE_PADDING + 1, '\0'));
        TiXmlDocument library;
        // The library takes only a pointer and looks for a zero byte; the XML_PARSE_PADDING + 1
        // zeros behind the text give it one before the end of the buffer.
        library.Parse(padded.data());
    }
}

TEST(XmlUtil, FilesLoadAsTheLibraryLoadsThemItself) {
    TestSupport::TempFolder folder;
    const std::string texts[] = {
        "<a>x\r\ny\rz\n</a>",
        "<?xml version=\"1.0\"?>\r\n<a b='1\r2'><c/>\r</a>\r\n",
        "<a><![CDATA[p\r\nq\r]]></a>",
        "",
        "<a>x</a>\0<b/>",
        "<broken",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Both loaders read the same file, so differences in line ends or in error handling can
        // only come from the loaders.
        folder.write("file.xml", text);
        TiXmlDocument ours;
        const bool loaded = loadDocument(ours, folder.file("file.xml"));
        TiXmlDocument library(folder.file("file.xml"));
        const bool libraryLoaded = library.LoadFile();
        EXPECT_EQ(libraryLoaded, loaded);
        EXPECT_EQ(library.ErrorId(), ours.ErrorId());
        // The two trees are compared through their printed form, which covers elements, attributes
        // and texts together.
        TiXmlPrinter ourText;
        ours.Accept(&ourText);
        TiXmlPrinter libraryText;
        library.Accept(&libraryText);
        EXPECT_EQ(std::string(libraryText.CStr()), std::string(ourText.CStr()));
    }
}

// A document is whole only if parsing reaches the end of the text with nothing but white space
// behind the last node. Text without any element is not whole either.
TEST(XmlUtil, AWholeDocumentIsNodesAndWhiteSpaceOnly) {
    TestSupport::TempFolder folder;
    struct Case {
        // Held as std::string so that a zero byte inside a case survives; that case states its
        // length, 11.
        std::string text;
        bool whole;
    };
    const Case cases[] = {
        {"<a />\n", true},
        {"<a/>", true},
        {"  <a x='1'>\r\n text \r\n</a>\n\n", true},
        {"<?xml version=\"1.0\" ?>\n<a />\n<!-- c -->", true},
        // The library stops quietly at the first text between nodes.
        {"<br/>\nthe rest of a text file\n", false},
        {"<a/>text<b/>", false},
        {"<a/><!-- c -->j", false},
        {std::string("<a />\n\0<b/>", 11), false},
        {"<broken", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TiXmlDocument parsed;
        // Parsing from memory and loading from a file must judge each text alike.
        EXPECT_EQ(parseXmlText(parsed, c.text), c.whole);
        folder.write("file.xml", c.text);
        TiXmlDocument loaded;
        EXPECT_EQ(loadWholeDocument(loaded, folder.file("file.xml")), c.whole);
    }
}

// What queues of documents count against their bounds in bytes is what the
// documents take from the heap, whatever their shape.
TEST(XmlUtil, DocumentBytesAreWhatCopiesOfTheDocumentTakeFromTheHeap) {
    struct Case {
        std::string what;
        std::function<void(TiXmlElement&)> fill;
    };
    const Case cases[] = {
        {"an event",
         [](TiXmlElement& root) {
             root.SetAttribute("class", "chat");
             root.SetAttribute("player_id", 3);
             root.SetAttribute("message", std::string(100, 'm'));
         }},
        {"empty children",
         [](TiXmlElement& root) {
             for (int i = 0; i < 500; ++i)
                 root.InsertEndChild(TiXmlElement("a"));
         }},
        {"short attributes",
         [](TiXmlElement& root) {
             // The names carry a number because setting the same attribute again would only
             // replace its value.
             for (int i = 0; i < 500; ++i)
                 root.SetAttribute("a" + std::to_string(i), "");
         }},
        {"texts and comments",
         [](TiXmlElement& root) {
             for (int i = 0; i < 250; ++i) {
                 root.InsertEndChild(TiXmlText("t"));
                 root.InsertEndChild(TiXmlComment("c"));
             }
         }},
        {"a long text", [](TiXmlElement& root) { root.SetAttribute("text", std::string(100000, 'x')); }},
    };
    // Averaging over many copies evens out blocks that the allocator rounds up or hands out
    // unevenly.
    const size_t COPIES = 40;
    for (const Case& c : cases) {
        TiXmlDocument document;
        TiXmlElement root("r");
        // The root is filled before it is inserted, because InsertEndChild stores a copy and later
        // changes to root would not reach the document.
        c.fill(root);
        document.InsertEndChild(root);
        std::vector<std::unique_ptr<TiXmlDocument>> copies;
        // Reserved before the first reading, so the vector's own storage does not count as part of
        // the copies.
        copies.reserve(COPIES);
        const size_t before = heapBytesInUse();
        for (size_t i = 0; i < COPIES; ++i)
            copies.push_back(std::make_unique<TiXmlDocument>(document));
        const size_t taken = (heapBytesInUse() - before) / COPIES;
        const size_t counted = documentBytes(*copies.front());
        // The count may fall short of the real use by about two percent and may exceed it by at
        // most double. For 1000 bytes taken, 981 passes since 981 + 19 = 1000, 980 fails, and 2000
        // is the upper end.
        EXPECT_GE(counted + counted / 50, taken) << c.what;
        EXPECT_LE(counted, 2 * taken) << c.what;
    }
}

// Without the two environment variables this runs 2000 rounds from the fixed seed 36. The
// generator's sequence is set by the C++ standard, so a failure comes back with the same seed and
// count; other values widen the search.
TEST(XmlUtil, FuzzedTextNeverUpsetsTheDepthCheckOrTheParser) {
    const char* iterations = std::getenv("ZKT_FUZZ_ITERATIONS");
    const char* seed = std::getenv("ZKT_FUZZ_SEED");
    const long count = iterations ? std::atol(iterations) : 2000;
    std::mt19937 random(seed ? static_cast<uint32_t>(std::atol(seed)) : 36u);
    // Pieces that steer the scanner into its every state.
    const std::vector<std::string> pieces = {"<", ">", "/", "<a>", "</a>", "<a/>", "'", "\"", "<!--", "-->",
                                             "<![CDATA[", "]]>", "<?", "?>", "<!", " x='1'", "=", "a", " ", "\n"};
    TestSupport::LogCapture capture;
    for (long i = 0; i < count; ++i) {
        std::string text;
        // Between 0 and 399 pieces, so empty text is tried as well.
        const size_t length = random() % 400;
        for (size_t j = 0; j < length; ++j)
            text += pieces[random() % pieces.size()];
        TiXmlDocument document;
        // Refused text only has to be handled without trouble. Text that was accepted must also
        // pass the depth check, or the parser would have been given something too deep.
        if (parseDocument(document, text, "fuzz")) {
            EXPECT_TRUE(withinXmlDepth(text.data(), text.size()));
        }
    }
}
