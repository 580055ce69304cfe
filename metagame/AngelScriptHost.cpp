/*
 * Runs one metagame script in its own AngelScript engine and exchanges XML documents with the rest
 * of the program through two channels. The constructor creates the engine, registers the script
 * API and builds the module; run then finds the script's main and executes it until it returns,
 * throws or is stopped. Documents from outside become script dictionaries in commsRead, and the
 * script's dictionaries or raw text become documents in commsWrite and commsWriteString, which
 * drop them when the queue is full. A stop request ends the script from the line callback and also
 * wakes it from a sleep. The thread function at the end ties these steps together and owns what
 * the host only points to.
 */
#include "metagame/AngelScriptHost.h"

#include "app/Packages.h"
#include "app/ShellHelpers.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/XmlUtil.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/scriptdictionary.h>
#include <angelscript/scriptmath.h>
#include <angelscript/scriptstdstring.h>

#include <OgreString.h>
#include <OgreStringConverter.h>

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

using namespace AngelScript;

namespace fs = std::filesystem;

const char* const AngelScriptHost::MODULE_NAME = "ZKTModule";

namespace {

const char* const PATH_INCLUDE_PREFIX = "path://";
const char* const TAG_NAME_KEY = "TagName";
const char* const CHILDREN_KEY = "Children";
// A sleep longer than this runs a whole collection cycle, a shorter one a step.
const float FULL_COLLECTION_SLEEP = 0.4f;

// The API is fixed: a registration that fails is a fault of this file.
void requireRegistered(int result, const char* what) {
    // AngelScript reports failure with negative codes; zero and positive results can be the ids of
    // what was registered.
    if (result >= 0)
        return;
    log(std::string("CHECK: registering the script API failed at ") + what);
    std::abort();
}

// The engine keeps script strings at 4-byte offsets of its stack, where the
// string type expects 8: functions that take script strings use the generic
// convention and read them through an aligned copy of the object, and hand
// strings back for the engine to copy.
std::string scriptString(const void* address) {
    alignas(std::string) unsigned char copy[sizeof(std::string)];
    std::memcpy(copy, address, sizeof(std::string));
    // The copy stays raw bytes and is never destroyed as a string, so the script's own buffer is
    // not freed here. The result is built from pointer and length, which gives the caller a string
    // that shares nothing with the engine's.
    const auto* aligned = reinterpret_cast<const std::string*>(copy);
    return std::string(aligned->data(), aligned->size());
}
std::string argumentString(asIScriptGeneric* call, asUINT index) { return scriptString(call->GetArgAddress(index)); }
std::string objectString(asIScriptGeneric* call) { return scriptString(call->GetObject()); }
void returnString(asIScriptGeneric* call, std::string text) { call->SetReturnObject(&text); }

// The string add-on as packaged lacks the standard-library method names.
void stringSize(asIScriptGeneric* call) { call->SetReturnDWord(static_cast<asDWORD>(objectString(call).size())); }
void stringEmpty(asIScriptGeneric* call) { call->SetReturnByte(objectString(call).empty() ? 1 : 0); }
void stringFind(asIScriptGeneric* call) {
    const size_t found = objectString(call).find(argumentString(call, 0), call->GetArgDWord(1));
    // A miss is npos, which the cast to int turns into -1, the value a script compares with.
    call->SetReturnDWord(static_cast<asDWORD>(static_cast<int>(found)));
}
void stringRfind(asIScriptGeneric* call) {
    const int start = static_cast<int>(call->GetArgDWord(1));
    // The script's default start of -1 becomes the largest size_t, which is npos, so the search
    // begins at the end of the string.
    const size_t found = objectString(call).rfind(argumentString(call, 0), static_cast<size_t>(start));
    call->SetReturnDWord(static_cast<asDWORD>(static_cast<int>(found)));
}
void stringToLowerCase(asIScriptGeneric* call) {
    std::string lower = objectString(call);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 have where char is signed.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    returnString(call, lower);
}
void stringTrim(asIScriptGeneric* call) {
    std::string trimmed = objectString(call);
    Ogre::StringUtil::trim(trimmed);
    returnString(call, trimmed);
}
int minInt(int a, int b) { return std::min(a, b); }
int maxInt(int a, int b) { return std::max(a, b); }
// A comparison with a value that is not a number gives the first argument.
float minFloat(float a, float b) { return a > b ? b : a; }
float maxFloat(float a, float b) { return b > a ? b : a; }

void print(asIScriptGeneric* call) { log("SCRIPT:" + argumentString(call, 0)); }
// The second argument is the pattern, in which * stands for any run of characters; upper and lower
// case are treated alike.
void matchString(asIScriptGeneric* call) {
    call->SetReturnByte(Ogre::StringUtil::match(argumentString(call, 0), argumentString(call, 1), false) ? 1 : 0);
}
void commsWriteString(asIScriptGeneric* call) {
    // The auxiliary pointer is the host given at registration; the generic convention has no other
    // way to carry it, since the call's object is null for a global function.
    static_cast<AngelScriptHost*>(call->GetAuxiliary())->commsWriteString(argumentString(call, 0));
}

// Files named like the path's last part, below the folder joined with the
// path's leading folders; the shallowest first, then in byte order.
std::string findBelow(const std::string& folder, const std::string& name) {
    // The name may carry folders of its own: with the folder "a" and the name "sub/x.as" the
    // search starts in "a/sub" and accepts an x.as at any depth below it.
    const fs::path relative(name);
    const fs::path root = fs::path(folder) / relative.parent_path();
    const fs::path fileName = relative.filename();
    std::error_code error;
    if (fileName.empty() || !fs::is_directory(root, error))
        return std::string();
    std::string best;
    size_t bestDepth = 0;
    // The order of a directory walk is unspecified, so the whole tree is visited and the best
    // match kept; stopping at the first hit could give different files on different machines. An
    // error ends the walk with the best match so far.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (it->path().filename() != fileName || !it->is_regular_file(error))
            continue;
        const std::string path = it->path().string();
        const size_t depth = static_cast<size_t>(it.depth());
        if (best.empty() || depth < bestDepth || (depth == bestDepth && path < best)) {
            best = path;
            bestDepth = depth;
        }
    }
    return best;
}

}  // namespace

void ScriptStopSignal::request() {
    {
        // The flag changes under the mutex so that a sleeper cannot test it, find it unset and
        // then miss the wake-up before it starts to wait.
        std::lock_guard<std::mutex> lock(mutex);
        requested = true;
    }
    wake.notify_all();
}

void ScriptStopSignal::sleepMicroseconds(int64_t microseconds) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested before waiting, so a request made earlier returns at once, and a
    // spurious wake-up goes back to waiting for the rest of the time.
    wake.wait_for(lock, std::chrono::microseconds(microseconds), [this]() { return requested.load(); });
}

// The order matters. The message callback comes first so that later engine messages are reported,
// the API must exist before the type ids can be looked up, and it must be complete before the
// script is compiled against it. The include folders serve only the build and are cleared after
// it. A script that fails to build leaves the host usable for notify, with scriptOk false.
AngelScriptHost::AngelScriptHost(const std::string& scriptPath, Channel<TiXmlDocument>* toScript,
                                 Channel<TiXmlDocument>* fromScript, TiXmlElement* parameters,
                                 ScriptStopSignal* stop, uint32_t randomSeed)
    : toScript(toScript), fromScript(fromScript), parameters(parameters), stop(stop) {
    generator.seed(randomSeed);
    timer.reset();
    engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (!engine) {
        log("CHECK: the script engine could not be created");
        std::abort();
    }
    requireRegistered(
        engine->SetMessageCallback(asMETHOD(AngelScriptHost, scriptMessageCallback), this, asCALL_THISCALL),
        "message callback");
    registerScriptApi();
    stringTypeId = engine->GetTypeIdByDecl("string");
    childrenTypeId = engine->GetTypeIdByDecl("array<dictionary>");
    buildModule(scriptPath);
    includeFolders.clear();
}

AngelScriptHost::~AngelScriptHost() {
    // The context holds references into the engine and has to go first. There may be none, since
    // run creates it only after it has found an entry function and seen no stop request.
    if (context)
        context->Release();
    engine->ShutDownAndRelease();
}

void AngelScriptHost::registerScriptApi() {
    RegisterStdString(engine);
    requireRegistered(engine->RegisterObjectMethod("string", "uint size() const", asFUNCTION(stringSize),
                                                   asCALL_GENERIC),
                      "size");
    requireRegistered(engine->RegisterObjectMethod("string", "bool empty() const", asFUNCTION(stringEmpty),
                                                   asCALL_GENERIC),
                      "empty");
    requireRegistered(engine->RegisterObjectMethod("string", "int find(const string &in, uint start = 0) const",
                                                   asFUNCTION(stringFind), asCALL_GENERIC),
                      "find");
    requireRegistered(engine->RegisterObjectMethod("string", "int rfind(const string &in, int start = -1) const",
                                                   asFUNCTION(stringRfind), asCALL_GENERIC),
                      "rfind");
    // Arrays come after the string type and before the next add-ons: the string utilities and the
    // dictionary both register functions that use array<string>. The second argument makes T[] in
    // scripts mean this array type.
    RegisterScriptArray(engine, true);
    RegisterStdStringUtils(engine);
    requireRegistered(engine->RegisterObjectMethod("string", "string toLowerCase() const",
                                                   asFUNCTION(stringToLowerCase), asCALL_GENERIC),
                      "toLowerCase");
    requireRegistered(engine->RegisterObjectMethod("string", "string trim() const", asFUNCTION(stringTrim),
                                                   asCALL_GENERIC),
                      "trim");
    RegisterScriptDictionary(engine);
    RegisterScriptMath(engine);
    requireRegistered(engine->RegisterGlobalFunction("int min(int, int)", asFUNCTION(minInt), asCALL_CDECL), "min");
    requireRegistered(engine->RegisterGlobalFunction("int max(int, int)", asFUNCTION(maxInt), asCALL_CDECL), "max");
    requireRegistered(engine->RegisterGlobalFunction("float min(float, float)", asFUNCTION(minFloat), asCALL_CDECL),
                      "min");
    requireRegistered(engine->RegisterGlobalFunction("float max(float, float)", asFUNCTION(maxFloat), asCALL_CDECL),
                      "max");

    requireRegistered(
        engine->RegisterGlobalFunction("void print(const string& in)", asFUNCTION(print), asCALL_GENERIC), "print");
    requireRegistered(engine->RegisterGlobalFunction("void commsWrite(const dictionary& in)",
                                                     asMETHOD(AngelScriptHost, commsWrite),
                                                     asCALL_THISCALL_ASGLOBAL, this),
                      "commsWrite");
    // The leading :: picks the free function above; inside the class the plain name would mean the
    // member. The last argument is what that function gets back as its auxiliary pointer.
    requireRegistered(engine->RegisterGlobalFunction("void commsWriteString(const string& in)",
                                                     asFUNCTION(::commsWriteString), asCALL_GENERIC, this),
                      "commsWriteString");
    requireRegistered(engine->RegisterGlobalFunction("void commsRead(dictionary& out)",
                                                     asMETHOD(AngelScriptHost, commsRead), asCALL_THISCALL_ASGLOBAL,
                                                     this),
                      "commsRead");
    requireRegistered(engine->RegisterGlobalFunction("float now()", asMETHOD(AngelScriptHost, now),
                                                     asCALL_THISCALL_ASGLOBAL, this),
                      "now");
    requireRegistered(engine->RegisterGlobalFunction("void sleep(float)", asMETHOD(AngelScriptHost, sleep),
                                                     asCALL_THISCALL_ASGLOBAL, this),
                      "sleep");
    // randomInRange is overloaded, so asMETHODPR names the full signature to choose between the
    // int and the float version; a script picks one by the types of its arguments.
    requireRegistered(engine->RegisterGlobalFunction("int rand(int, int)",
                                                     asMETHODPR(AngelScriptHost, randomInRange, (int, int), int),
                                                     asCALL_THISCALL_ASGLOBAL, this),
                      "rand");
    requireRegistered(engine->RegisterGlobalFunction("float rand(float, float)",
                                                     asMETHODPR(AngelScriptHost, randomInRange, (float, float), float),
                                                     asCALL_THISCALL_ASGLOBAL, this),
                      "rand");
    requireRegistered(engine->RegisterGlobalFunction("bool matchString(const string& in, const string& in)",
                                                     asFUNCTION(matchString), asCALL_GENERIC),
                      "matchString");
}

void AngelScriptHost::buildModule(const std::string& scriptPath) {
    CScriptBuilder builder;
    // Must be set before the first section is added, because includes are resolved while a section
    // is being read.
    builder.SetIncludeCallback(scriptIncludeCallback, this);
    if (builder.StartNewModule(engine, MODULE_NAME) < 0) {
        report("Unrecoverable error while starting a new module");
        scriptOk = false;
        return;
    }
    if (builder.AddSectionFromFile(scriptPath.c_str()) < 0 || builder.BuildModule() < 0) {
        report("Please correct the errors in the script and try again.");
        scriptOk = false;
    }
}

int AngelScriptHost::scriptIncludeCallback(const char* include, const char* from, CScriptBuilder* builder,
                                           void* host) {
    return static_cast<AngelScriptHost*>(host)->resolveInclude(include, from ? from : "", *builder);
}

int AngelScriptHost::resolveInclude(const std::string& name, const std::string& fromSection, CScriptBuilder& builder) {
    bool resolved = false;
    if (startsWith(name, PATH_INCLUDE_PREFIX)) {
        std::vector<uint64_t> items;
        const std::string folder = resolvePackagePath(name.substr(std::char_traits<char>::length(PATH_INCLUDE_PREFIX)),
                                                      items);
        if (!folder.empty()) {
            includeFolders.push_back(folder);
            resolved = true;
        }
    } else {
        const std::string path = findInclude(name);
        if (path.empty()) {
            engine->WriteMessage(fromSection.c_str(), 0, 0, asMSGTYPE_ERROR, ("File " + name + " not found").c_str());
        } else if (builder.AddSectionFromFile(path.c_str()) >= 0) {
            logVerbose("Including file " + path);
            resolved = true;
        }
    }
    if (resolved)
        return 1;
    // Follows the specific error with the section that asked for the file, so a failure in nested
    // includes can be traced back.
    engine->WriteMessage(fromSection.c_str(), 0, 0, asMSGTYPE_ERROR, "Included here");
    return -1;
}

std::string AngelScriptHost::findInclude(const std::string& name) const {
    // Goes from the newest folder to the oldest, so a folder named later overrides earlier ones,
    // even when an earlier folder holds the file at a shallower depth.
    for (auto folder = includeFolders.rbegin(); folder != includeFolders.rend(); ++folder) {
        const std::string path = findBelow(*folder, name);
        if (!path.empty())
            return path;
    }
    return std::string();
}

void AngelScriptHost::scriptMessageCallback(const asSMessageInfo* message) {
    // Errors are the default, and the names are padded to four characters to keep the output
    // aligned, as in "main.as (12, 5) : WARN : text".
    const char* kind = "ERR ";
    if (message->type == asMSGTYPE_WARNING)
        kind = "WARN";
    else if (message->type == asMSGTYPE_INFORMATION)
        kind = "INFO";
    report(std::string(message->section ? message->section : "") + " (" + std::to_string(message->row) + ", " +
           std::to_string(message->col) + ") : " + kind + " : " + (message->message ? message->message : ""));
}

// The engine calls this between script statements, which lets a stop request end even an endless
// loop. It cannot interrupt a native function that is still running; sleep therefore waits on the
// same stop signal.
void AngelScriptHost::lineCallback(asIScriptContext* running) {
    if (stop && stop->isRequested())
        running->Abort();
}

// Prefers a main that takes the parameter dictionary and falls back to one without arguments. A
// missing entry counts as a script error, whereas a stop request made before the start simply
// returns.
void AngelScriptHost::run() {
    asIScriptModule* module = engine->GetModule(MODULE_NAME, asGM_ONLY_IF_EXISTS);
    asIScriptFunction* entry = nullptr;
    if (module) {
        entry = module->GetFunctionByDecl("void main(dictionary@)");
        if (!entry)
            entry = module->GetFunctionByDecl("void main()");
    }
    if (!entry) {
        report("The script must have the function 'void main(dictionary@)' or 'void main()'. Please add it and try "
               "again.");
        scriptOk = false;
        return;
    }
    if (stop && stop->isRequested())
        return;
    context = engine->CreateContext();
    if (stop)
        context->SetLineCallback(asMETHOD(AngelScriptHost, lineCallback), this, asCALL_THISCALL);
    // Arguments can only be set on a prepared context, so this comes before SetArgObject.
    context->Prepare(entry);
    // Made and filled for both forms of main; without an XML parameter it is passed on empty, so
    // main(dictionary@) does not receive a null handle.
    CScriptDictionary* dictionary = CScriptDictionary::Create(engine);
    if (parameters)
        xmlToDictionary(*parameters, *dictionary);
    if (entry->GetParamCount() > 0)
        context->SetArgObject(0, dictionary);
    // For a handle parameter the context takes a reference of its own, so the one from Create is
    // given up here; without that argument this frees the dictionary.
    dictionary->Release();

    // Only an exception is treated as a failure. An abort through the line callback gives a
    // different result and leaves quietly, like a normal return.
    if (context->Execute() == asEXECUTION_EXCEPTION) {
        reportException();
        scriptOk = false;
        notify("error with script");
    }
}

// Reads the details from the context, which keeps them after Execute returns until it is prepared
// again or released. The function, module and section can each be missing, so they are replaced by
// empty text.
void AngelScriptHost::reportException() {
    const asIScriptFunction* function = context->GetExceptionFunction();
    report(std::string("An exception ") + context->GetExceptionString() + " occurred.");
    report(std::string("function: ") + (function ? function->GetDeclaration(true, false, false) : ""));
    report(std::string("  module: ") + (function && function->GetModuleName() ? function->GetModuleName() : ""));
    report(std::string(" section: ") +
           (function && function->GetScriptSectionName() ? function->GetScriptSectionName() : ""));
    report("    line: " + std::to_string(context->GetExceptionLineNumber()));
}

// Uses append and gives no limits, unlike the script's own documents, which go through offer, so a
// full queue is not checked here before the failure is sent.
void AngelScriptHost::notify(const std::string& text) {
    auto document = std::make_unique<TiXmlDocument>();
    TiXmlElement command("command");
    command.SetAttribute("class", "notify");
    command.SetAttribute("text", text);
    document->InsertEndChild(command);
    fromScript->append(std::move(document));
}

void AngelScriptHost::commsWrite(const CScriptDictionary& dictionary) {
    // Tested before the conversion so that a script writing in a tight loop does not pay for
    // documents that would be dropped anyway.
    if (dropWhenFull())
        return;
    auto document = std::make_unique<TiXmlDocument>();
    dictionaryToXml(dictionary, *document);
    // Measured in a statement of its own: as an argument beside the move it could be evaluated
    // after the pointer had been emptied.
    const size_t bytes = documentBytes(*document);
    queueFromScript(std::move(document), bytes);
}

void AngelScriptHost::commsWriteString(const std::string& text) {
    if (dropWhenFull())
        return;
    auto document = std::make_unique<TiXmlDocument>();
    // The script's text is taken as it is; a text that does not parse
    // arrives as an empty document, which the main thread reports.
    parseDocument(*document, text, "a metagame script's message");
    // A short text can stand for many nodes: what counts is what it became.
    const size_t bytes = documentBytes(*document);
    queueFromScript(std::move(document), bytes);
}

bool AngelScriptHost::dropWhenFull() {
    if (!fromScript->isFull(MAX_QUEUED_FROM_SCRIPT, MAX_QUEUED_BYTES_FROM_SCRIPT))
        return false;
    reportDrop();
    return true;
}

// The queue's limits are checked again here, now with the document's real size, which the earlier
// test could not know. An accepted document clears the dropping flag, so the next drop is logged
// again.
void AngelScriptHost::queueFromScript(std::unique_ptr<TiXmlDocument> document, size_t bytes) {
    if (fromScript->offer(std::move(document), bytes, MAX_QUEUED_FROM_SCRIPT, MAX_QUEUED_BYTES_FROM_SCRIPT))
        dropping = false;
    else
        reportDrop();
}

// Warns once for each run of drops; the flag stays set until a document gets through, which keeps
// a fast script from flooding the log.
void AngelScriptHost::reportDrop() {
    if (dropping)
        return;
    dropping = true;
    // The shift by 20 turns bytes into MiB: 8388608 bytes print as 8.
    log("WARNING, the metagame script writes faster than the server reads, documents beyond " +
        std::to_string(MAX_QUEUED_FROM_SCRIPT) + " or " + std::to_string(MAX_QUEUED_BYTES_FROM_SCRIPT >> 20) +
        " MiB queued are dropped");
}

// Leaves the dictionary alone when no document is waiting. Otherwise it is emptied first so that
// no key of earlier content survives, and a document without a root element gives an empty
// dictionary.
void AngelScriptHost::commsRead(CScriptDictionary& dictionary) {
    std::unique_ptr<TiXmlDocument> document = toScript->take();
    if (!document)
        return;
    dictionary.DeleteAll();
    if (const TiXmlElement* root = document->RootElement())
        xmlToDictionary(*root, dictionary);
}

// Gives the seconds since the previous call, or since construction for the first one, because each
// call restarts the timer: 1500 milliseconds give 1.5, and a second call right after gives about
// 0. A script that needs the total has to add the results up.
float AngelScriptHost::now() {
    const float seconds = static_cast<float>(timer.getMilliseconds()) / 1000.0f;
    timer.reset();
    return seconds;
}

// Garbage is collected here, where the script is idle anyway, and also when the time is zero or
// negative and no waiting follows. With a stop signal the wait ends early on a request; the line
// callback then aborts the script.
void AngelScriptHost::sleep(float seconds) {
    engine->GarbageCollect(seconds > FULL_COLLECTION_SLEEP ? asGC_FULL_CYCLE : asGC_ONE_STEP);
    const int64_t microseconds = ::sleepMicroseconds(seconds);
    if (microseconds <= 0)
        return;
    if (stop)
        stop->sleepMicroseconds(microseconds);
    else
        sleepSeconds(seconds);
}

// Both ends are included, and a reversed range gives the first argument. With 1 and 6 the count is
// 6, so a draw of 13 leaves 1 and returns 2. The arithmetic is 64-bit because the full int range
// has 4294967296 values, more than an int can hold.
int AngelScriptHost::randomInRange(int a, int b) {
    if (b < a)
        return a;
    const int64_t count = int64_t(b) - int64_t(a) + 1;
    return static_cast<int>(int64_t(a) + int64_t(generator.randomInt()) % count);
}

float AngelScriptHost::randomInRange(float a, float b) { return generator.range(a, b); }

// Writes to the log and to standard output, flushed at once so the text is visible even if the
// program ends soon after.
void AngelScriptHost::report(const std::string& text) {
    log(text);
    std::cout << text + "\n" << std::flush;
}

// Turns an element into a dictionary: the tag name under TagName, each attribute under its own
// name, and the child elements as an array of dictionaries under Children, built by recursion. An
// element without children gets no Children key, so scripts have to test for it. The addresses of
// local strings can be passed because Set copies the value for a type id that is not a handle.
void AngelScriptHost::xmlToDictionary(const TiXmlElement& element, CScriptDictionary& dictionary) {
    std::string tagName = element.Value();
    dictionary.Set(TAG_NAME_KEY, &tagName, stringTypeId);
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string name = attribute->Name();
        std::string text = attribute->Value();
        int32_t integer = 0;
        float real = 0.0f;
        // The integer test comes first so that "12" is stored as a whole number and not as a real.
        // The values are widened to int64 and double, the two number types
        // dictionaryValueToAttribute can write back.
        if (parseIntStrict(text, integer)) {
            dictionary.Set(name, static_cast<asINT64>(integer));
            logVerbose("name=" + name + " int value=" + std::to_string(integer));
        } else if (parseRealStrict(text, real)) {
            dictionary.Set(name, static_cast<double>(real));
            logVerbose("name=" + name + " real value=" + Ogre::StringConverter::toString(real));
        } else {
            dictionary.Set(name, &text, stringTypeId);
            logVerbose("name=" + name + " string value=" + text);
        }
    }
    const TiXmlElement* child = element.FirstChildElement();
    if (!child)
        return;
    CScriptArray* children = CScriptArray::Create(engine->GetTypeInfoById(childrenTypeId));
    for (; child; child = child->NextSiblingElement()) {
        // Filled in place: appending a dictionary would copy it whole.
        children->Resize(children->GetSize() + 1);
        auto* childDictionary = static_cast<CScriptDictionary*>(children->At(children->GetSize() - 1));
        xmlToDictionary(*child, *childDictionary);
    }
    dictionary.Set(CHILDREN_KEY, children, childrenTypeId);
    // The dictionary holds its own copy of the array, so the one made here is released.
    children->Release();
}

// The reverse of xmlToDictionary: adds one element under the parent, which is the document for the
// outermost dictionary and an element for nested ones. A dictionary whose TagName is absent or not
// a string is reported and skipped with everything in it, while its siblings are still written.
void AngelScriptHost::dictionaryToXml(const CScriptDictionary& dictionary, TiXmlNode& parent) {
    const int tagNameTypeId = dictionary.GetTypeId(TAG_NAME_KEY);
    if (tagNameTypeId != stringTypeId) {
        report("ERROR, no TagName in dictionary");
        return;
    }
    std::string tagName;
    dictionary.Get(TAG_NAME_KEY, &tagName, stringTypeId);
    // TinyXML inserts a copy of the element, so attributes and children have to be added to the
    // node returned here, not to the temporary.
    TiXmlNode* added = parent.InsertEndChild(TiXmlElement(tagName));
    if (!added)
        return;
    TiXmlElement& element = *added->ToElement();

    // The dictionary is a hash map: its keys are written in byte order.
    struct Entry {
        const std::string* key;
        int typeId;
        const void* value;
    };
    // The entries point into the dictionary instead of copying it, which holds because nothing
    // changes the dictionary during this loop.
    std::vector<Entry> entries;
    entries.reserve(dictionary.GetSize());
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
        entries.push_back({&it.GetKey(), it.GetTypeId(), it.GetAddressOfValue()});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return *a.key < *b.key; });
    for (const Entry& entry : entries) {
        if (*entry.key == TAG_NAME_KEY)
            continue;
        // Only a value of exactly the type array<dictionary> becomes child elements. Under the
        // same key a string is written as a plain attribute, and a handle to an array has another
        // type id and is reported as unhandled.
        if (*entry.key == CHILDREN_KEY && entry.typeId == childrenTypeId) {
            const auto* children = static_cast<const CScriptArray*>(entry.value);
            for (asUINT i = 0; children && i < children->GetSize(); ++i)
                if (const auto* child = static_cast<const CScriptDictionary*>(children->At(i)))
                    dictionaryToXml(*child, element);
            continue;
        }
        dictionaryValueToAttribute(element, *entry.key, entry.typeId, entry.value);
    }
}

// Writes doubles, 64-bit integers and strings; a value of any other type is reported and left out,
// and the rest of the element is still written.
void AngelScriptHost::dictionaryValueToAttribute(TiXmlElement& element, const std::string& key, int typeId,
                                                 const void* value) {
    if (typeId == asTYPEID_DOUBLE) {
        // Large enough for any double: the longest takes a sign, 309 digits, the point and 6
        // decimals, 317 characters in all. The fixed format means 0.1 is written as 0.100000.
        char text[512];
        std::snprintf(text, sizeof(text), "%f", *static_cast<const double*>(value));
        element.SetAttribute(key, text);
    } else if (typeId == asTYPEID_INT64) {
        // Keeps only the low 32 bits, as the attribute is set from an int: 4294967297 is written
        // as 1 and 4294967295 as -1.
        const auto low = static_cast<uint32_t>(*static_cast<const asINT64*>(value));
        element.SetAttribute(key, static_cast<int>(static_cast<int32_t>(low)));
    } else if (typeId == stringTypeId) {
        element.SetAttribute(key, *static_cast<const std::string*>(value));
    } else if ((typeId & asTYPEID_MASK_OBJECT) && !(typeId & asTYPEID_SCRIPTOBJECT)) {
        const asITypeInfo* type = engine->GetTypeInfoById(typeId);
        report(std::string("ERROR, unhandled object type: ") + (type ? type->GetName() : ""));
    } else {
        report("ERROR, unhandled type id: " + std::to_string(typeId));
    }
}

// Body of the script's thread. It owns the record for the whole run, because the host keeps bare
// pointers to the stop signal and the channels taken from it.
void angelScriptMetagameThread(std::unique_ptr<ScriptThreadRecord> record) {
    const std::vector<std::string>& parameters = record->parameters;
    if (parameters.size() > 1) {
        log("WARNING, only first parameter is handled");
        for (size_t i = 1; i < parameters.size(); ++i)
            log("  skipping " + parameters[i]);
    }
    // Declared outside the host's block because the host points into this document and must be
    // destroyed before it.
    TiXmlDocument parameterDocument;
    TiXmlElement* parameterElement = nullptr;
    if (!parameters.empty()) {
        parseDocument(parameterDocument, parameters[0], "the metagame parameter");
        parameterElement = parameterDocument.RootElement();
        // A parameter that does not parse is only logged; the element stays null and the script
        // still runs, with an empty dictionary.
        if (!parameterElement)
            log("XML parameter parsing failed: " + parameters[0]);
    }
    {
        // The block ends the host, and with it the engine, before the closing line is logged. A
        // build failure is both reported and sent out as a notify command, since run is then never
        // called.
        AngelScriptHost host(record->scriptPath, record->toScript, record->fromScript, parameterElement,
                             record->stop, record->randomSeed);
        if (host.isScriptOk()) {
            host.run();
        } else {
            AngelScriptHost::report("script build failed");
            host.notify("script build failed");
        }
    }
    // A script ended from outside leaves without the closing line.
    if (!record->stop || !record->stop->isRequested())
        log("metagame launcher ending");
}
