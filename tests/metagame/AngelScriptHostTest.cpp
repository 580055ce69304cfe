/*
 * Tests the bridge between the server's XML documents and AngelScript dictionaries, and the thread
 * function that runs a metagame script. The Conversion tests call the host directly: XML goes into
 * a dictionary, a dictionary is written back, and the one-line text is compared. The ScriptRun
 * tests write a script to a temporary folder, run it to its end on the test's thread, and then
 * look at the log, the standard output and the documents left in the outgoing channel. Incoming
 * documents must be queued before the script runs, since nothing else is active while it does.
 */
#include "metagame/AngelScriptHost.h"

#include "core/Log.h"
#include "core/XmlUtil.h"
#include "tests/support/Fuzz.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace AngelScript;

namespace {

using Lines = std::vector<std::string>;

// Stream printing leaves out indentation and line breaks, so a whole document compares as one
// string. A document with nothing in it gives an empty string.
std::string compact(const TiXmlNode& node) {
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    node.Accept(&printer);
    return printer.Str();
}

// Scripts written to a temporary folder and run on the test's own thread, as
// the script thread runs them; the log and standard output are collected.
struct ScriptRun : ::testing::Test {
    // The verbose setting is global and one test turns it on. Resetting it here also covers a test
    // that stopped early at a failed ASSERT.
    ~ScriptRun() override { setVerbose(false); }

    std::string write(const std::string& name, const std::string& text) {
        folder.write(name, text);
        return folder.file(name);
    }
    // Returns only when the script has ended, so results can be checked straight away. The record
    // is handed over, but the channels belong to the fixture and keep their content from one run
    // to the next. The log piles up as well until it is cleared, whereas output holds the latest
    // run alone. Each run overwrites main.as.
    void run(const std::string& text, const std::vector<std::string>& parameters = {}) {
        auto record = std::make_unique<ScriptThreadRecord>();
        record->scriptPath = write("main.as", text);
        record->parameters = parameters;
        record->toScript = &toScript;
        record->fromScript = &fromScript;
        testing::internal::CaptureStdout();
        angelScriptMetagameThread(std::move(record));
        output = testing::internal::GetCapturedStdout();
    }
    // The script's own lines, without their "SCRIPT:".
    Lines printed() const {
        Lines lines;
        for (const std::string& line : capture.lines())
            if (line.rfind("SCRIPT:", 0) == 0)
                lines.push_back(line.substr(7));
        return lines;
    }
    Lines written() {
        Lines documents;
        // Takes documents until the channel has none left, so a second call returns only what was
        // written since the first.
        while (std::unique_ptr<TiXmlDocument> document = fromScript.take())
            documents.push_back(compact(*document));
        return documents;
    }
    // Whether the lines appear in the log in this order, and each also on
    // standard output.
    void expectReported(const Lines& lines) const {
        auto at = capture.lines().begin();
        for (const std::string& line : lines) {
            // The search goes on from the previous match, which is what enforces the order. After
            // a line that is not found, the position stays at the end, so the lines after it fail
            // too.
            at = std::find(at, capture.lines().end(), line);
            EXPECT_NE(at, capture.lines().end()) << line;
            EXPECT_NE(output.find(line + "\n"), std::string::npos) << line << "\n" << output;
        }
    }

    TestSupport::LogCapture capture;
    TestSupport::TempFolder folder;
    Channel<TiXmlDocument> toScript;
    Channel<TiXmlDocument> fromScript;
    std::string output;
};

// A host with a script that does nothing, for the conversions.
struct Conversion : ::testing::Test {
    Conversion() {
        folder.write("empty.as", "void main() {}");
        // The dictionary is made with this host's engine, so the host has to exist first. A script
        // with an empty main is enough, as these tests use the engine and never run the script.
        host = std::make_unique<AngelScriptHost>(folder.file("empty.as"), &toScript, &fromScript, nullptr);
        dictionary = CScriptDictionary::Create(host->getEngine());
    }
    // Gives back the reference that Create returned. This happens in the destructor body, before
    // the host member and its engine go away.
    ~Conversion() override { dictionary->Release(); }

    // Ids of registered types such as string or array<dictionary> are given out by the engine, so
    // they are looked up by declaration and not written as constants.
    int typeIdOf(const char* declaration) const { return host->getEngine()->GetTypeIdByDecl(declaration); }
    // The value is taken as a copy because Set wants the address of a string object; the
    // dictionary then makes its own copy from it.
    void setString(CScriptDictionary& target, const std::string& key, std::string value) {
        target.Set(key, &value, typeIdOf("string"));
    }
    // The element written for the dictionary, with what was reported.
    std::string toXml(const CScriptDictionary& source) {
        TiXmlDocument document;
        // Clearing the log first means that afterwards it holds just the reports of this
        // conversion. Standard output is captured for the same span, so toXml must not be called
        // while another capture is open.
        capture.clear();
        testing::internal::CaptureStdout();
        host->dictionaryToXml(source, document);
        output = testing::internal::GetCapturedStdout();
        return compact(document);
    }

    TestSupport::LogCapture capture;
    TestSupport::TempFolder folder;
    Channel<TiXmlDocument> toScript;
    Channel<TiXmlDocument> fromScript;
    std::unique_ptr<AngelScriptHost> host;
    CScriptDictionary* dictionary = nullptr;
    std::string output;
};

TEST_F(Conversion, AttributesAreTypedIntegerRealOrString) {
    struct Case {
        const char* text;
        int typeId;
        double value;
    };
    // A type id of 0 stands for string, whose real id is known only at run time. "5" and "-7"
    // become integers, but "05" becomes a real, and so do -2147483648, the lowest 32-bit integer,
    // and 2147483648, one above the highest. Reals pass through float, so "0.1" is expected as
    // 0.1f widened to double, not as 0.1. A leading space, as in " 7", keeps the text a string.
    const Case cases[] = {
        {"5", asTYPEID_INT64, 5.0},        {"05", asTYPEID_DOUBLE, 5.0},          {"5.0", asTYPEID_DOUBLE, 5.0},
        {"1e3", asTYPEID_DOUBLE, 1000.0},  {"-2147483648", asTYPEID_DOUBLE, -2147483648.0},
        {"2147483648", asTYPEID_DOUBLE, 2147483648.0},
        {"0.1", asTYPEID_DOUBLE, static_cast<double>(0.1f)}, {"-7", asTYPEID_INT64, -7.0},
        {"", 0, 0.0},                      {"abc", 0, 0.0},                       {" 7", 0, 0.0},
        {"1.1754944e-38", 0, 0.0},
    };
    const int stringTypeId = typeIdOf("string");
    for (const Case& c : cases) {
        TiXmlElement element("e");
        element.SetAttribute("v", c.text);
        // Every case uses the same key, so the value from the case before is removed first.
        dictionary->DeleteAll();
        host->xmlToDictionary(element, *dictionary);
        const int expectedTypeId = c.typeId ? c.typeId : stringTypeId;
        ASSERT_EQ(dictionary->GetTypeId("v"), expectedTypeId) << c.text;
        if (expectedTypeId == asTYPEID_INT64) {
            asINT64 value = 0;
            dictionary->Get("v", value);
            EXPECT_EQ(value, static_cast<asINT64>(c.value)) << c.text;
        } else if (expectedTypeId == asTYPEID_DOUBLE) {
            double value = 0.0;
            dictionary->Get("v", value);
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            std::string value;
            dictionary->Get("v", &value, stringTypeId);
            EXPECT_EQ(value, c.text);
        }
    }
}

TEST_F(Conversion, ElementsBecomeDictionariesWithTheirChildElementsInOrder) {
    TiXmlDocument document;
    document.Parse("<a x='1'><b /> text <!-- note --><c y='z'><d /></c></a>");
    host->xmlToDictionary(*document.RootElement(), *dictionary);
    // The three keys are TagName, x and Children. The text and the XML comment between the child
    // elements add nothing.
    EXPECT_EQ(dictionary->GetSize(), 3u);
    ASSERT_EQ(dictionary->GetTypeId("Children"), typeIdOf("array<dictionary>"));
    // The pointer leads to the array inside the dictionary and carries no reference of its own, so
    // it is not released and holds only while the entry is unchanged.
    const auto* children = static_cast<const CScriptArray*>(dictionary->find("Children").GetAddressOfValue());
    ASSERT_EQ(children->GetSize(), 2u);
    const auto* b = static_cast<const CScriptDictionary*>(children->At(0));
    const auto* c = static_cast<const CScriptDictionary*>(children->At(1));
    std::string name;
    b->Get("TagName", &name, typeIdOf("string"));
    EXPECT_EQ(name, "b");
    // An element without attributes or children holds only its name.
    EXPECT_EQ(b->GetSize(), 1u);
    c->Get("TagName", &name, typeIdOf("string"));
    EXPECT_EQ(name, "c");
    EXPECT_TRUE(c->Exists("Children"));

    // Written back, attributes in byte order and children in array order.
    EXPECT_EQ(toXml(*dictionary), "<a x=\"1\"><b /><c y=\"z\"><d /></c></a>");
}

TEST_F(Conversion, DictionariesAreWrittenWithTheirKeysInByteOrder) {
    setString(*dictionary, "TagName", "command");
    setString(*dictionary, "text", "hi");
    setString(*dictionary, "class", "chat");
    // The keys go in unsorted. Upper case comes before lower case in byte order, so Zeta is
    // written first. TagName becomes the element's name and not an attribute.
    dictionary->Set("faction_id", asINT64(0));
    dictionary->Set("Zeta", 1.5);
    dictionary->Set("r", static_cast<double>(0.1f));
    // Integers are written from their low 32 bits: 4294967297 is 2^32 + 1, which leaves 1. Reals
    // get six decimals, so 1.5 becomes 1.500000.
    dictionary->Set("big", asINT64(4294967297));
    dictionary->Set("negative", asINT64(-5));
    EXPECT_EQ(toXml(*dictionary), "<command Zeta=\"1.500000\" big=\"1\" class=\"chat\" faction_id=\"0\" "
                                  "negative=\"-5\" r=\"0.100000\" text=\"hi\" />");
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(Conversion, ValuesWithoutAnAttributeFormAreReportedAndLeftOut) {
    setString(*dictionary, "TagName", "d");
    bool flag = true;
    dictionary->Set("b", &flag, asTYPEID_BOOL);
    CScriptDictionary* nested = CScriptDictionary::Create(host->getEngine());
    dictionary->Set("n", nested, typeIdOf("dictionary"));
    // The dictionary stores its own copy for a type id that is not a handle, so the reference from
    // Create can be given back at once.
    nested->Release();
    dictionary->Set("s", asINT64(2));
    EXPECT_EQ(toXml(*dictionary), "<d s=\"2\" />");
    // The reports follow the key order, b before n. The 1 is the engine's id for bool; an object
    // type is reported by its name instead.
    EXPECT_EQ(capture.lines(),
              (Lines{"ERROR, unhandled type id: 1", "ERROR, unhandled object type: dictionary"}));
    EXPECT_EQ(output, "ERROR, unhandled type id: 1\nERROR, unhandled object type: dictionary\n");
}

TEST_F(Conversion, AChildWithoutTagNameIsLeftOutAndItsSiblingsKept) {
    setString(*dictionary, "TagName", "a");
    // Creates three empty dictionaries inside the array, which At then lends out to be filled in
    // place.
    CScriptArray* children = CScriptArray::Create(host->getEngine()->GetTypeInfoByDecl("array<dictionary>"), 3);
    setString(*static_cast<CScriptDictionary*>(children->At(0)), "TagName", "b");
    // The key is there but holds an integer. Only a string counts as a name, so this child is
    // reported in the same words as one without the key.
    static_cast<CScriptDictionary*>(children->At(1))->Set("TagName", asINT64(3));
    setString(*static_cast<CScriptDictionary*>(children->At(2)), "TagName", "c");
    dictionary->Set("Children", children, typeIdOf("array<dictionary>"));
    children->Release();
    EXPECT_EQ(toXml(*dictionary), "<a><b /><c /></a>");
    EXPECT_EQ(capture.lines(), Lines{"ERROR, no TagName in dictionary"});

    // Without a name nothing at all is written.
    dictionary->Delete("TagName");
    EXPECT_EQ(toXml(*dictionary), "");
    // Exactly one report: the conversion stops at the nameless parent and does not go on to the
    // children, or the middle child would have added a second line.
    EXPECT_EQ(output, "ERROR, no TagName in dictionary\n");
}

TEST_F(Conversion, CommsReadTakesTheOldestDocumentOrLeavesTheDictionary) {
    setString(*dictionary, "TagName", "kept");
    // The channel is still empty here. The read returns without waiting and leaves the dictionary
    // as it was.
    host->commsRead(*dictionary);
    EXPECT_EQ(toXml(*dictionary), "<kept />");

    for (const char* text : {"<first a='1' />", "<second />"}) {
        auto document = std::make_unique<TiXmlDocument>();
        document->Parse(text);
        toScript.append(std::move(document));
    }
    host->commsRead(*dictionary);
    // The read replaces the former content, so the name "kept" is gone, and the second document
    // stays queued for a later read.
    EXPECT_EQ(toXml(*dictionary), "<first a=\"1\" />");
    EXPECT_EQ(toScript.size(), 1u);
}

// The parameter text comes from the operator's console: any text must come
// through the dictionary form and back without harm.
TEST_F(Conversion, FuzzedDocumentsSurviveTheDictionaryFormAndBack) {
    // The last seed uses TagName and Children as attribute names, the very keys under which the
    // conversion stores an element's name and its child elements.
    const std::vector<std::string> seeds = {
        "<settings continue='1' log_level='verbose' />",
        "<query_result query_id='3'><character id='1' position='1 2 3' /><character id='2' dead='0' /></query_result>",
        "<a TagName='x' Children='y'><b c='-2147483648' d='1e3' e='05'/>t<c/></a>",
    };
    // One capture spans the whole loop, to keep the error reports off the console. Captures cannot
    // be nested, so the loop calls dictionaryToXml itself and not the toXml helper.
    testing::internal::CaptureStdout();
    TestSupport::fuzzBytes(seeds, 11, 2000, [&](const std::string& text) {
        TiXmlDocument document;
        parseDocument(document, text, "fuzzed text");
        const TiXmlElement* root = document.RootElement();
        // Many changed texts no longer have a root element, and without one there is nothing to
        // convert.
        if (!root)
            return;
        dictionary->DeleteAll();
        host->xmlToDictionary(*root, *dictionary);
        TiXmlDocument written;
        host->dictionaryToXml(*dictionary, written);
    });
    testing::internal::GetCapturedStdout();
}

TEST_F(ScriptRun, TheScriptApiIsThere) {
    run(R"(
        void main() {
            string s = "  Hello World\t";
            string t = s.trim();
            array<string> parts = t.split(" ");
            dictionary d;
            d["k"] = t.size();
            print(t.toLowerCase() + " " + t.size() + " " + t.empty() + " " + t.find("o") + " " + t.rfind("o") + " "
                  + parts.length() + " " + min(2, 3) + " " + max(2, 3) + " " + min(2.5f, 1.5f) + " " + max(2.5f, 1.5f)
                  + " " + sqrt(16.0f) + " " + d.exists("k"));
            print("" + rand(3, 3) + " " + rand(5, 4));
            int highest = 0;
            for (int i = 0; i < 2000; ++i)
                highest = max(highest, rand(0, 100000));
            float r = rand(1.0f, 2.0f);
            print("" + (highest <= 32767) + " " + (r >= 1.0f && r < 2.0f));
            print("" + matchString("Hello World", "h*WORLD") + " " + matchString("abc", "ab"));
            float first = now();
            sleep(0.0015f);
            sleep(-1.0f);
            print("" + (first >= 0.0f) + " " + (now() < 1.0f));
            commsWriteString("<command class='x' />");
            commsWriteString("not xml");
            dictionary event;
            commsRead(event);
            print("" + event.isEmpty());
        })");
    // The trimmed text "Hello World" has 11 characters, with its first o at 4 and its last at 7.
    // rand(5, 4) gives 4, so reversed bounds yield the upper argument, and no draw from 0 to
    // 100000 exceeds 32767. matchString ignores case and knows *, but the pattern has to cover the
    // whole text, so "ab" does not match "abc". A negative sleep returns at once.
    EXPECT_EQ(printed(), (Lines{"hello world 11 false 4 7 2 2 3 1.5 2.5 4 true", "3 5", "true true", "true false",
                                "true true", "true"}))
        << output;
    // Text that is not XML still puts a document in the channel, one without any content.
    EXPECT_EQ(written(), (Lines{"<command class=\"x\" />", ""}));
    EXPECT_TRUE(capture.contains("metagame launcher ending"));
}

TEST_F(ScriptRun, EventsArriveAsDictionariesAndCommandsLeaveAsDocuments) {
    // The event has to be in the channel before run, because commsRead does not wait for one.
    auto event = std::make_unique<TiXmlDocument>();
    event->Parse("<pause_event state='0'><x /></pause_event>");
    toScript.append(std::move(event));
    run(R"(
        void main() {
            dictionary event;
            commsRead(event);
            string tag;
            int64 state = -1;
            event.get("TagName", tag);
            event.get("state", state);
            print(tag + " " + state + " " + event.exists("Children"));
            dictionary command = {{"TagName", "command"}, {"class", "save_data"}};
            dictionary child = {{"TagName", "d"}, {"i", 5}, {"r", 0.1}, {"big", 4294967297}, {"s", "05"}, {"b", true}};
            array<dictionary> children = {child};
            command["Children"] = children;
            commsWrite(command);
            dictionary nameless;
            commsWrite(nameless);
        })");
    EXPECT_EQ(printed(), Lines{"pause_event 0 true"});
    // The string "05" leaves as it is, because only the way from XML into a dictionary sorts text
    // into types. The bool b is reported and left out, and the nameless dictionary still sends an
    // empty document.
    EXPECT_EQ(written(), (Lines{"<command class=\"save_data\"><d big=\"1\" i=\"5\" r=\"0.100000\" s=\"05\" /></command>",
                                ""}));
    expectReported({"ERROR, unhandled type id: 1", "ERROR, no TagName in dictionary"});
}

TEST_F(ScriptRun, TheFirstParameterReachesMainAsADictionary) {
    // Both forms of main are present, and the one taking a dictionary is called when there are
    // parameters. The size of 2 counts TagName and continue.
    run(R"(
        void main() { print("without parameters"); }
        void main(dictionary@ parameters) {
            string tag;
            int64 value = -1;
            parameters.get("TagName", tag);
            parameters.get("continue", value);
            print(tag + " " + value + " " + parameters.getSize());
        })",
        {"<settings continue='1' />", "second", "third"});
    EXPECT_EQ(printed(), Lines{"settings 1 2"});
    const Lines& lines = capture.lines();
    auto warning = std::find(lines.begin(), lines.end(), "WARNING, only first parameter is handled");
    // Must stop the test when the warning is missing, because the next line steps forward from
    // this position.
    ASSERT_NE(warning, lines.end());
    EXPECT_EQ(Lines(warning + 1, warning + 3), (Lines{"  skipping second", "  skipping third"}));

    // A first parameter that is not XML leaves the dictionary empty.
    capture.clear();
    // The parse failure is logged, yet main is still called.
    run("void main(dictionary@ parameters) { print(\"\" + parameters.isEmpty()); }", {"not xml"});
    EXPECT_EQ(printed(), Lines{"true"});
    EXPECT_TRUE(capture.contains("XML parameter parsing failed: not xml"));
}

TEST_F(ScriptRun, IncludesAreFoundInThePathFoldersNamedBeforeThem) {
    const std::string lib = folder.file("lib");
    write("lib/common.as", "int common() { return 1; }");
    write("lib/a.as", "#include \"common.as\"\nint a() { return common(); }");
    // common.as is included here and by a.as. It has to be taken in only once, since a second copy
    // would define common() twice and fail the build.
    write("lib/deeper/b.as", "#include \"common.as\"\nint b() { return common() + 1; }");
    // Puts a file in the folder so that it exists. It is named first and holds none of the
    // includes, so the search has to go on to the next folder.
    write("empty/.keep", "");
    // The "Including file" line checked below belongs to the verbose log. The fixture's destructor
    // turns this off again.
    setVerbose(true);
    run("#include \"path://" + folder.file("empty") + "\"\n#include \"path://" + lib +
        "\"\n#include \"a.as\"\n#include \"b.as\"\nvoid main() { print(\"\" + (a() + b())); }");
    // a() gives 1 and b() gives 1 + 1, together 3. b.as lies one level below the named folder, so
    // subfolders are searched as well.
    EXPECT_EQ(printed(), Lines{"3"}) << output;
    EXPECT_TRUE(capture.contains("Including file " + lib + "/deeper/b.as"));

    // A plain include before any folder is named is not found.
    capture.clear();
    run("#include \"a.as\"\n#include \"path://" + lib + "\"\nvoid main() { print(\"ran\"); }");
    EXPECT_TRUE(printed().empty());
    const std::string section = folder.file("main.as");
    expectReported({section + " (0, 0) : ERR  : File a.as not found", section + " (0, 0) : ERR  : Included here",
                    "Please correct the errors in the script and try again.", "script build failed"});
    // Besides the log, a failed build sends this command through the same channel as the script's
    // own commands.
    EXPECT_EQ(written(), Lines{"<command class=\"notify\" text=\"script build failed\" />"});
}

TEST_F(ScriptRun, FailuresAreReportedAndTheMainThreadIsTold) {
    struct Case {
        std::string script;
        Lines reports;
        Lines written;
    };
    const std::string section = folder.file("main.as");
    const Case cases[] = {
        {"void other() {}",
         {"The script must have the function 'void main(dictionary@)' or 'void main()'. Please add it and try again."},
         {}},
        {"void main() { int x = ; }",
         {"Please correct the errors in the script and try again.", "script build failed"},
         {"<command class=\"notify\" text=\"script build failed\" />"}},
        {"void main() {\n    array<int> a;\n    a[1] = 2;\n}",
         {"An exception Index out of bounds occurred.", "function: void main()", "  module: ZKTModule",
          " section: " + section, "    line: 3"},
         {"<command class=\"notify\" text=\"error with script\" />"}},
    };
    for (const Case& c : cases) {
        capture.clear();
        run(c.script);
        expectReported(c.reports);
        // Reading the channel also empties it, so each case sees only its own documents.
        EXPECT_EQ(written(), c.written) << c.script;
        EXPECT_TRUE(capture.contains("metagame launcher ending"));
    }
    // The compiler's own message comes first, in the engine's form.
    run("void main() { int x = ; }");
    EXPECT_NE(output.find(section + " (1, "), std::string::npos) << output;
    EXPECT_NE(output.find(" : ERR  : "), std::string::npos) << output;
}

TEST_F(ScriptRun, DocumentsBeyondTheChannelsBoundsAreDroppedWithOneWarningPerRun) {
    // Compared as a whole line, so the numbers in it have to follow any change to the host's
    // limits.
    const std::string warning = "WARNING, the metagame script writes faster than the server reads, documents "
                                "beyond 10000 or 64 MiB queued are dropped";
    // Counts within the captured log, so clearing the capture starts the count again.
    auto warnings = [&] { return std::count(capture.lines().begin(), capture.lines().end(), warning); };
    run(R"(
        void main() {
            dictionary command = {{"TagName", "command"}, {"class", "x"}};
            for (int i = 0; i < 12000; ++i)
                commsWrite(command);
            for (int i = 0; i < 10; ++i)
                commsWriteString("<command class='y' />");
        })");
    // 12000 + 10 documents are written and the first 10000 kept. Both ways of writing run into the
    // same bound, and the 2010 drops bring one warning between them.
    EXPECT_EQ(fromScript.size(), AngelScriptHost::MAX_QUEUED_FROM_SCRIPT);
    EXPECT_EQ(warnings(), 1);
    // With one document taken, the next script gets its first of three documents in and loses the
    // other two.
    fromScript.take();
    capture.clear();
    // Room for one: then a new run of drops, warned of again.
    run(R"(
        void main() {
            commsWriteString("<command class='z' />");
            commsWriteString("<command class='z' />");
            commsWriteString("<command class='z' />");
        })");
    EXPECT_EQ(fromScript.size(), AngelScriptHost::MAX_QUEUED_FROM_SCRIPT);
    EXPECT_EQ(warnings(), 1);
    fromScript.clear();
    capture.clear();

    // Large documents meet the bound on bytes first.
    run(R"(
        void main() {
            string big = "x";
            while (big.length() < 4194304)
                big += big;
            for (int i = 0; i < 40; ++i)
                commsWriteString("<command class='big' text='" + big + "' />");
        })");
    // 4 MiB and a little each: the sixteenth passes the 64 MiB.
    EXPECT_EQ(fromScript.size(), 16u);
    // Doubling "x" 22 times gives exactly 4194304 characters. Fifteen documents stay below 64 MiB,
    // so the sixteenth is still accepted, and the remaining 24 are dropped with one warning.
    EXPECT_EQ(warnings(), 1);
}

}  // namespace
