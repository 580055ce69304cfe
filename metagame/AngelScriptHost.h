#pragma once

#include "core/RandomGenerator.h"
#include "metagame/Channel.h"

#include <OgreTimer.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace AngelScript {
class asIScriptContext;
class asIScriptEngine;
class CScriptBuilder;
class CScriptDictionary;
struct asSMessageInfo;
}  // namespace AngelScript

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

// How the launcher ends a script: a running script is aborted at its next
// line, a sleeping one wakes at once. No channel lock is held at either
// point, so the main thread never waits for ever.
class ScriptStopSignal {
public:
    void request();
    bool isRequested() const { return requested.load(); }
    // Blocks for the time, or less when a stop is requested meanwhile.
    void sleepMicroseconds(int64_t microseconds);

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> requested{false};
};

// Handed whole by the launcher to the script thread, which frees it.
struct ScriptThreadRecord {
    std::string scriptPath;
    std::vector<std::string> parameters;
    Channel<TiXmlDocument>* toScript = nullptr;
    Channel<TiXmlDocument>* fromScript = nullptr;
    // Owned by the launcher, which outlives the thread.
    ScriptStopSignal* stop = nullptr;
    uint32_t randomSeed = 0;
};

// Runs one metagame script on the script thread: an engine with the script
// API, the script built into one module with its includes, and the script's
// documents in dictionary form on the two channels. Everything here lives
// and runs on the script thread.
class AngelScriptHost {
public:
    static const char* const MODULE_NAME;
    // What the script may have queued for the main thread; documents beyond
    // either bound are dropped, so a script writing in a loop cannot take
    // the server's memory.
    static constexpr size_t MAX_QUEUED_FROM_SCRIPT = 10000;
    static constexpr size_t MAX_QUEUED_BYTES_FROM_SCRIPT = 64u * 1024u * 1024u;

    // Builds the module; isScriptOk tells whether it can run. The stop
    // signal, when given, ends the script early.
    AngelScriptHost(const std::string& scriptPath, Channel<TiXmlDocument>* toScript,
                    Channel<TiXmlDocument>* fromScript, TiXmlElement* parameters,
                    ScriptStopSignal* stop = nullptr, uint32_t randomSeed = 0);
    ~AngelScriptHost();
    AngelScriptHost(const AngelScriptHost&) = delete;
    AngelScriptHost& operator=(const AngelScriptHost&) = delete;

    bool isScriptOk() const { return scriptOk; }
    AngelScript::asIScriptEngine* getEngine() const { return engine; }
    // Builds the module "ZKTModule"; clears the script's ok flag on failure.
    void buildModule(const std::string& scriptPath);
    // Calls the script's entry point until it returns, throws or is stopped.
    void run();
    // Appends a notify command with the text for the main thread.
    void notify(const std::string& text);

    // The script API.
    void commsWrite(const AngelScript::CScriptDictionary& dictionary);
    void commsWriteString(const std::string& text);
    // Leaves the dictionary as it is when nothing is waiting.
    void commsRead(AngelScript::CScriptDictionary& dictionary);
    // Seconds since the previous call, or since construction.
    float now();
    void sleep(float seconds);
    int randomInRange(int a, int b);
    float randomInRange(float a, float b);

    // The dictionary form of documents.
    void xmlToDictionary(const TiXmlElement& element, AngelScript::CScriptDictionary& dictionary);
    void dictionaryToXml(const AngelScript::CScriptDictionary& dictionary, TiXmlNode& parent);
    void dictionaryValueToAttribute(TiXmlElement& element, const std::string& key, int typeId, const void* value);

    // Writes the text to the log and to standard output.
    static void report(const std::string& text);

private:
    void registerScriptApi();
    // 1 when the include is resolved, -1 when it fails.
    int resolveInclude(const std::string& name, const std::string& fromSection, AngelScript::CScriptBuilder& builder);
    std::string findInclude(const std::string& name) const;
    void scriptMessageCallback(const AngelScript::asSMessageInfo* message);
    void lineCallback(AngelScript::asIScriptContext* context);
    void reportException();
    // Queues the document for the main thread, or drops it when the channel
    // is full: one warning for each run of drops.
    void queueFromScript(std::unique_ptr<TiXmlDocument> document, size_t bytes);
    // True, with the drop reported, when nothing more fits: the document is
    // then not even built.
    bool dropWhenFull();
    void reportDrop();
    static int scriptIncludeCallback(const char* include, const char* from, AngelScript::CScriptBuilder* builder,
                               void* host);

    AngelScript::asIScriptEngine* engine = nullptr;
    AngelScript::asIScriptContext* context = nullptr;
    Channel<TiXmlDocument>* toScript;
    Channel<TiXmlDocument>* fromScript;
    Ogre::Timer timer;
    bool scriptOk = true;
    int stringTypeId = 0;
    int childrenTypeId = 0;
    TiXmlElement* parameters;
    ScriptStopSignal* stop;
    // A run of dropped documents is going on; it ends when one fits again.
    bool dropping = false;
    RandomGenerator generator;
    // The folders of the "path://" includes met so far, searched by the
    // plain includes after them; the last one holding a name wins.
    std::vector<std::string> includeFolders;
};

// The script thread's body: builds and runs the script, then frees the record.
void angelScriptMetagameThread(std::unique_ptr<ScriptThreadRecord> record);
